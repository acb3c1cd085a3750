// corvex-cli run: test programs loaded, run against corvex-board, with their report files, exit
// statuses and JUnit reports; the example programs end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each subfolder holds a program and an "expected" folder with the report files it must produce.
const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "programs";
const fs::path kJUnitSchema = fs::path(CORVEX_SOURCE_DIR) / "tests" / "e2e" / "data" / "junit.xsd";

// These report files are compared byte for byte after each example run, as found in the test's
// directory.
constexpr const char* kReportFiles[] = {"VELTA-report.txt", "VELTA-errors.csv",
                                        "VELTA-sample-no.txt"};

// Shared fixture for "run" tests. `dir` holds the port, the program, rfid-reader.log, the report
// files and the trace.
class RunCommandTest : public ::testing::Test {
 protected:
  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }

  // Writes the program into the test's directory and runs it on the board at COM3.
  testing::ProcessResult Run(const std::string& program, std::vector<std::string> options = {}) {
    // Rewrites program.tp on every call, so one test can call Run several times with the same or a
    // different program.
    std::ofstream(dir.Path() / "program.tp") << program;
    // COM3 matches the port number 3 that StartBoard gives the board.
    std::vector<std::string> arguments = {"--port", "COM3", "run", "program.tp"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Cli(arguments);
  }

  // The board gets the `trace` options, so tests can prove from the trace file that no frame was
  // sent.
  void StartBoard() { board = std::make_unique<testing::BoardProcess>(dir.Path(), 3, trace); }

  [[nodiscard]] std::vector<std::string> Log() const {
    // Tests check these texts with Contains. This only works because each run's log replaces the
    // previous one, as the Cancel case relies on.
    return testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  }

  // Whether xmllint finds the file valid against the JUnit schema; its complaints otherwise.
  [[nodiscard]] std::string SchemaComplaints(const std::string& name) const {
    const auto result = testing::RunProcess(
        "xmllint", {"--noout", "--schema", kJUnitSchema.string(), (dir.Path() / name).string()});
    // An empty string means valid. EXPECT_EQ against "" then prints xmllint's complaints when the
    // file is invalid.
    return result.exitStatus == 0 ? std::string() : result.err;
  }

  testing::TempDir dir;
  std::vector<std::string> trace = {"--trace", "trace"};
  std::unique_ptr<testing::BoardProcess> board;
};

struct ExampleCase {
  const char* folder;
  const char* program;
  // When set, the whole log is searched for this text, which must not be found.
  const char* secret = nullptr;  // a password the program sets, never to be logged in the clear
};

class ExampleProgramTest : public RunCommandTest,
                           public ::testing::WithParamInterface<ExampleCase> {};

// Each example writes exactly the report files kept beside it.
TEST_P(ExampleProgramTest, WritesTheReportFilesKeptBesideIt) {
  StartBoard();
  const fs::path folder = kExamples / GetParam().folder;
  const auto result =
      Cli({"--port", "COM3", "run", (folder / GetParam().program).string(), "--junit", "run.xml"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The directory is new, so the sample counter starts from nothing and the example reports sample
  // 1 with no errors.
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: Sample 1 has 0 error  - check report\n"));
  for (const char* name : kReportFiles) {
    // Opened in binary so line endings are compared exactly as kept.
    std::ifstream expected(folder / "expected" / name, std::ios::binary);
    ASSERT_TRUE(expected.is_open()) << name;
    const std::string content{std::istreambuf_iterator<char>(expected), {}};
    EXPECT_EQ(dir.ReadFile(name), content) << name;
  }
  EXPECT_EQ(SchemaComplaints("run.xml"), "");
  EXPECT_THAT(dir.ReadFile("run.xml"), Not(HasSubstr("<failure")));
  if (GetParam().secret != nullptr) {
    EXPECT_THAT(dir.ReadFile("rfid-reader.log"), Not(HasSubstr(GetParam().secret)));
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProgramTest,
                         ::testing::Values(ExampleCase{"register-checks", "register-checks.tp"},
                                           ExampleCase{"iso15693-read-write", "read-write-loop.tp"},
                                           ExampleCase{"brisa-epc", "brisa-epc.tp", "A1B2C3"}),
                         [](const auto& info) {
                           // Test names may only hold letters, digits and underscores, so the
                           // hyphens of folder names are dropped, for example "brisa-epc" becomes
                           // "brisaepc".
                           std::string name = info.param.folder;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(RunCommandTest, RunsWithTheWindowsLogLines) {
  StartBoard();
  const auto result = Run("title Registers\nsend 1201\n? 02\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // A passing run prints nothing. Everything it has to say goes to rfid-reader.log.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const auto log = Log();
  EXPECT_THAT(log, Contains("============ Starting 'program.tp'"));
  EXPECT_THAT(log, Contains("------------------------> Registers"));
  EXPECT_THAT(log, Contains("<-- [02]"));
  EXPECT_THAT(log, Contains("End of 'program.tp'"));
}

TEST_F(RunCommandTest, AFailedCheckExits1AndTheJUnitReportNamesIt) {
  StartBoard();
  // sub.tp declares the error counter "regs". Its first check fails, because the board answers 02
  // where the program expects 03.
  std::ofstream(dir.Path() / "sub.tp") << "init_errcnt regs\nsend 1201\n? 03\n? 02\n";
  // The include prefix "s" names sub.tp's counter "s.regs" in the report. Counting the testcases
  // checked below, there are 4 tests: s.regs fails, program.tp's checks outside counters fail,
  // sub.tp's checks outside counters pass, and "run to the end" passes. That gives tests=4,
  // failures=2.
  const auto result = Run("send 1200\n? 01 & 01 00\ninclude <s> sub.tp\n", {"--junit", "r.xml"});
  EXPECT_EQ(result.exitStatus, 1);
  // Each failed check gives one stderr line, in the order the checks ran.
  EXPECT_EQ(result.err,
            "corvex-cli: ***  ('00' expected)\n"
            "corvex-cli: ***  ('02' != '03')[0]\n");
  EXPECT_EQ(SchemaComplaints("r.xml"), "");
  const std::string xml = dir.ReadFile("r.xml");
  EXPECT_THAT(xml, HasSubstr("<testsuite name=\"program.tp\" tests=\"4\" failures=\"2\" "
                             "errors=\"0\" skipped=\"0\""));
  // Failure messages are prefixed with file:line, and their quotes are escaped as &apos;.
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"s.regs\" classname=\"sub.tp\">\n"
                             "      <failure message=\"sub.tp:3: ***  (&apos;02&apos; != "
                             "&apos;03&apos;)[0]\" type=\"check\">"));
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"checks outside error counters\" "
                             "classname=\"program.tp\">\n      <failure message=\"program.tp:2: "
                             "***  (&apos;00&apos; expected)\""));
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"checks outside error counters\" "
                             "classname=\"sub.tp\"/>"));
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"run to the end\" classname=\"program.tp\"/>"));
}

TEST_F(RunCommandTest, ALoadErrorExits2BeforeAnyPortIsSearched) {
  StartBoard();
  std::ofstream(dir.Path() / "bad.tp") << "send\n";
  // Each case pairs a program with the exact stderr it must produce. Only some load errors add a
  // "Summary" line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"title\nfrobnicate\n",
       "corvex-cli: Invalid keyword 'frobnicate' (program.tp:2)\n"
       "corvex-cli: Summary: 1 errors found.\n"},
      {"include missing.tp\n", "corvex-cli: Can not open 'missing.tp' (program.tp:1)\n"},
      {"module 15693\nflag option 2\n", "corvex-cli: Invalid flag value '2' in line 2\n"},
      {"include bad.tp\n",
       "corvex-cli: Short 'send' (bad.tp:1)\ncorvex-cli: Summary: 1 errors found.\n"},
  };
  // Without --port a run would search the ports first, logging each it tries.
  for (const auto& [program, messages] : cases) {
    // The log is removed before each case, so the COM12 check reads only what this case logged.
    fs::remove(dir.Path() / "rfid-reader.log");
    std::ofstream(dir.Path() / "program.tp") << program;
    const auto result = Cli({"run", "program.tp"});
    EXPECT_EQ(result.exitStatus, 2) << program;
    EXPECT_EQ(result.err, messages) << program;
    // The search begins at COM12, as the no-board test shows, so COM12 missing from the log means
    // no search started.
    EXPECT_THAT(Log(), Not(Contains("COM12"))) << program;
  }
  const auto missing = Cli({"run", "absent.tp"});
  EXPECT_EQ(missing.exitStatus, 2);
  // A program file that cannot be opened is named without a file:line location.
  EXPECT_EQ(missing.err, "corvex-cli: Can not open absent.tp\n");
  // No case sent any frame to the board.
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

TEST_F(RunCommandTest, WarningsDoNotStopTheRun) {
  StartBoard();
  const auto result = Run("showerr nothing\ntitle ran\n");
  EXPECT_EQ(result.exitStatus, 0);
  // A warning is printed, but the run goes on with exit status 0 and still logs the title after
  // it.
  EXPECT_EQ(result.err, "corvex-cli: Undefined error counter 'nothing' (program.tp:1)\n");
  EXPECT_THAT(Log(), Contains("------------------------> ran"));
}

TEST_F(RunCommandTest, BoxesAreLinesAnsweredByTheAnswerOption) {
  StartBoard();
  // The info text spans two program lines, joined by the trailing and leading "+", and shows as
  // one stderr line. "continue skip" jumps to "label skip" when answered yes.
  const std::string program =
      "info Put the tag on the coil +\n+then press OK\ncontinue skip Skip the rest?\n"
      "title not skipped\nlabel skip\ntitle done\n";
  const auto yes = Run(program);
  // Without "--answer", both boxes are shown and the jump is taken, so "not skipped" is never
  // logged.
  EXPECT_EQ(yes.exitStatus, 0);
  EXPECT_EQ(yes.err,
            "corvex-cli: Put the tag on the coil     +then press OK\n"
            "corvex-cli: Skip the rest?\n");
  EXPECT_THAT(Log(), Not(Contains("------------------------> not skipped")));

  const auto no = Run(program, {"--answer", "no"});
  EXPECT_EQ(no.exitStatus, 0);
  // Answering no takes no jump, so the title after the box runs.
  EXPECT_THAT(Log(), Contains("------------------------> not skipped"));

  const auto cancel = Run(program, {"--answer=cancel", "--junit", "c.xml"});
  // Cancel at the first box stops the run with exit status 3 before the second box. The JUnit
  // report still validates and records the stop with its location.
  EXPECT_EQ(cancel.exitStatus, 3);
  EXPECT_EQ(cancel.err, "corvex-cli: Put the tag on the coil     +then press OK\n");
  EXPECT_THAT(Log(), Not(Contains("End of 'program.tp'")));
  EXPECT_EQ(SchemaComplaints("c.xml"), "");
  EXPECT_THAT(dir.ReadFile("c.xml"),
              HasSubstr("<error message=\"stopped by Cancel at program.tp:1\" type=\"stopped\"/>"));
}

TEST_F(RunCommandTest, ACommandThatCannotBeSentStopsTheRunWith3) {
  std::ofstream(dir.Path() / "program.tp") << "title before\nsend 1201\ntitle after\n";
  const auto result = Cli({"--port", "COM9", "run", "program.tp"});
  // COM9 has no board, so the first send cannot open the port. The run logs the title before it,
  // then stops with exit status 3 and never reaches "after".
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.err,
            "corvex-cli: Failed to open port COM9\n"
            "corvex-cli: COM9 (" +
                (dir.Path() / "COM9").string() + "): missing\n");
  EXPECT_THAT(Log(), Contains("------------------------> before"));
  EXPECT_THAT(Log(), Not(Contains("------------------------> after")));
}

TEST_F(RunCommandTest, WithoutABoardAProgramWithoutCommandsStillRuns) {
  std::ofstream(dir.Path() / "program.tp") << "title alone\n? *\n";
  const auto result = Cli({"run", "program.tp"});
  EXPECT_EQ(result.exitStatus, 0);
  // Without "--port" the search runs from COM12 down to COM0. Finding no board is only reported,
  // because the program sends nothing.
  EXPECT_EQ(result.err, "corvex-cli: no board found on COM12 to COM0\n");
  EXPECT_THAT(Log(), Contains("------------------------> alone"));
}

TEST_F(RunCommandTest, UsageErrorsExit2) {
  std::ofstream(dir.Path() / "program.tp") << "title\n";
  // Each invocation is malformed: no program, two programs, a bad or missing "--answer" value, a
  // "--junit" without a file, or an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"run"},
      {"run", "program.tp", "second.tp"},
      {"run", "program.tp", "--answer", "maybe"},
      {"run", "program.tp", "--answer"},
      {"run", "program.tp", "--junit"},
      {"run", "program.tp", "--report", "x"},
  };
  for (const auto& arguments : cases) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_THAT(result.err, HasSubstr("corvex-cli: ")) << ::testing::PrintToString(arguments);
  }
  EXPECT_THAT(Cli({"run", "program.tp", "--answer", "maybe"}).err,
              HasSubstr("'--answer' takes ok, yes, no or cancel, not 'maybe'"));
  const auto help = Cli({"run", "--help"});
  // Help is not an error. It exits with 0 and prints on stdout.
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_THAT(help.out, AllOf(HasSubstr("usage: corvex-cli [OPTION...] run PROGRAM.tp"),
                              HasSubstr("--junit FILE"), HasSubstr("3 when the run")));
}

TEST_F(RunCommandTest, TheSampleNumberGoesOnFromTheFile) {
  StartBoard();
  std::ofstream(dir.Path() / "VELTA-sample-no.txt") << "41\n";
  const std::string program = "sample new\nsample print\nsample new\nsample print\n";
  // The file holds the next number to hand out. From 41, two "sample new" take 41 and 42 and leave
  // 43. The second run then prints 43 and 44 and leaves 45.
  EXPECT_EQ(Run(program).exitStatus, 0);
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "43\n");
  EXPECT_EQ(Run(program).err,
            "corvex-cli: Sample 43 has 0 error  - check report\n"
            "corvex-cli: Sample 44 has 0 error  - check report\n");
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "45\n");
}

TEST_F(RunCommandTest, TheJUnitReportKeepsAwkwardTextValid) {
  StartBoard();
  const auto result =
      Run("error <&> \"quoted\" 'single' \xff\xfe caf\xc3\xa9\n? 01\n", {"--junit", "odd.xml"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(SchemaComplaints("odd.xml"), "");
  EXPECT_THAT(dir.ReadFile("odd.xml"),
              HasSubstr("*** &lt;&amp;&gt; &quot;quoted&quot; &apos;single&apos; ?? caf\xc3\xa9"));
}

TEST_F(RunCommandTest, AReportFileThatFailsToWriteIsToldOnceAndTheRunExits1) {
  StartBoard();
  struct FailingFile {
    const char* name;
    const char* program;
  };
  const FailingFile cases[] = {
      {"VELTA-report.txt", "report\ntitle one\ntitle two\ntitle three\n"},
      {"VELTA-errors.csv", "xcel\nxcel\n"},
  };
  for (const auto& [name, program] : cases) {
    // A symlink to /dev/full makes every write to this report file fail with "No space left on
    // device".
    fs::create_symlink("/dev/full", dir.Path() / name);
    const auto result = Run(program);
    EXPECT_EQ(result.exitStatus, 1) << name;
    // The program writes the file several times, yet stderr reports the failure once. The log
    // records it as well.
    EXPECT_EQ(result.err,
              std::string("corvex-cli: cannot write '") + name + "': No space left on device\n");
    EXPECT_THAT(Log(), Contains(std::string("*** Can not write '") + name + "' ***")) << name;
    // The symlink is removed, so the next case starts with normal files.
    fs::remove(dir.Path() / name);
  }
}

TEST_F(RunCommandTest, AReportFolderThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent) {
  StartBoard();
  // A directory in place of VELTA-errors.csv cannot be opened as a file.
  fs::create_directory(dir.Path() / "VELTA-errors.csv");
  const auto result = Run("send 1201\nxcel\n");
  // The run is refused with exit status 2 before the send, as the empty trace shows.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "corvex-cli: cannot write 'VELTA-errors.csv': Is a directory\n");
  EXPECT_EQ(dir.ReadFile("trace"), "");
  // Neither is left behind: the files a refused run took are its own to remove.
  EXPECT_FALSE(fs::exists(dir.Path() / "VELTA-report.txt"));
  // A program that writes no report file runs as before.
  EXPECT_EQ(Run("send 1201\n? 02\n").exitStatus, 0);
}

// Another writer's temporary file, or one left by a run that was killed, is none of this run's.
TEST_F(RunCommandTest, TheSampleNumberIsReplacedThroughATemporaryFileOfItsOwn) {
  StartBoard();
  // A directory already has the name "VELTA-sample-no.txt.new".
  fs::create_directory(dir.Path() / "VELTA-sample-no.txt.new");
  const auto result = Run("sample new\nsample print\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "2\n");
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("VELTA-sample-no.txt.")) beside.push_back(name);
  }
  // The run replaced the number through some other temporary name, removed it, and left the
  // existing ".new" entry alone.
  EXPECT_THAT(beside, ::testing::ElementsAre("VELTA-sample-no.txt.new"));
}

// A JUnit file cut short by a full disk would look like a report; the earlier one stays instead.
TEST_F(RunCommandTest, TheJUnitReportIsWrittenWholeOrNotAtAll) {
  std::string program = "quiet\n";
  // 150 checks make the JUnit report larger than the file-size limit below.
  for (int check = 0; check < 150; ++check) program += "? 01\n";
  std::ofstream(dir.Path() / "program.tp") << program;
  std::ofstream(dir.Path() / "r.xml") << "earlier\n";
  // Files of this process may grow to 2 KB, well below the report.
  const auto result = testing::RunProcess(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", CORVEX_CLI_EXECUTABLE, "--port-dir",
       dir.Path().string(), "--log", "/dev/null", "run", "program.tp", "--junit", "r.xml"});
  // `trap '' XFSZ` ignores SIGXFSZ, so a write past the limit fails with "File too large" instead
  // of killing the process. `exec` replaces the shell with the CLI named by $0. Sending the log to
  // /dev/null keeps the log from using up the limit.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: cannot write the JUnit report 'r.xml': File too "
                                    "large\n"));
  // The earlier r.xml is still there unchanged.
  EXPECT_EQ(dir.ReadFile("r.xml"), "earlier\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // No temporary file is left beside the report.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("program.tp", "r.xml"));
}

}  // namespace
}  // namespace corvex

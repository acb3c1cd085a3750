// corvex-cli digitest, and "digitest" lines in programs run by corvex-cli run, against
// corvex-board's digital test board: what they print, write and exit with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";

class DigitestCliTest : public ::testing::Test {
 protected:
  DigitestCliTest() {
    for (const char* file : {"logic.tpat", "late.tpat"}) {
      fs::copy_file(kExamples / file, dir.Path() / file);
    }
  }

  void StartBoard(const std::vector<std::string>& faults = {}) {
    std::vector<std::string> options{"--scenario", (kExamples / "board.json").string(), "--trace",
                                     "trace"};
    options.insert(options.end(), faults.begin(), faults.end());
    board = std::make_unique<testing::BoardProcess>(dir.Path(), 3, options);
  }

  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string(), "--port", "COM3"});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }

  testing::TempDir dir;
  std::unique_ptr<testing::BoardProcess> board;
};

struct ExitCase {
  const char* file;
  int exitStatus;
  const char* count;
};

class DigitestExitTest : public DigitestCliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(DigitestExitTest, PrintsTheCountAndTheFilesWritten) {
  StartBoard();
  const auto result = Cli({"digitest", GetParam().file});
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
  const std::string file = GetParam().file;
  EXPECT_EQ(result.out, std::string(GetParam().count) + " errors\n" + file + ".out\n" + file +
                            ".sig\n" + file + ".vcd\n");
}

INSTANTIATE_TEST_SUITE_P(Files, DigitestExitTest,
                         ::testing::Values(ExitCase{"logic.tpat", 0, "0"},
                                           ExitCase{"late.tpat", 1, "6"}));

// No count, and of the files beside the pattern file only the one this run wrote: an earlier
// run's signal table and waveform do not stay beside the new result file.
TEST_F(DigitestCliTest, ARunStoppedOnAnErrorExitsTwoAndSaysWhy) {
  StartBoard();
  std::ofstream(dir.Path() / "bad.tpat") << "#>> Speed: 3\n";
  std::ofstream(dir.Path() / "bad.tpat.sig") << "# Signal file\n";
  std::ofstream(dir.Path() / "bad.tpat.vcd") << "$version earlier $end\n";
  const auto result = Cli({"digitest", "bad.tpat"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("Invalid #>> keyword at 'Speed: 3'."));
  EXPECT_EQ(result.out, "bad.tpat.out\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "bad.tpat.sig"));
  EXPECT_FALSE(fs::exists(dir.Path() / "bad.tpat.vcd"));
}

// A file that cannot be read is no test that passed or failed: the reason, exit 2, no results.
TEST_F(DigitestCliTest, APatternFileThatCannotBeOpenedIsNamedWithTheReason) {
  StartBoard();
  fs::create_directory(dir.Path() / "folder.tpat");
  for (const auto& [file, reason] : {std::pair{"nosuch.tpat", "No such file or directory"},
                                     std::pair{"folder.tpat", "Is a directory"}}) {
    const auto result = Cli({"digitest", file});
    EXPECT_EQ(result.exitStatus, 2) << file;
    EXPECT_EQ(result.err, std::string("corvex-cli: cannot open ") + file + ": " + reason + "\n");
    EXPECT_EQ(result.out, "");
    for (const char* suffix : {".out", ".sig", ".vcd"}) {
      EXPECT_FALSE(fs::exists(dir.Path() / (std::string(file) + suffix))) << file << suffix;
    }
  }
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

// Answers a whole time-out late: each packet's patterns fail as unanswered, and no late answer
// is read as the next packet's.
TEST_F(DigitestCliTest, PatternsWhoseAnswerComesTooLateFailAsUnanswered) {
  StartBoard({"--delay", "1200"});
  const auto result = Cli({"digitest", "logic.tpat", "--lines", "8", "--timeout", "1"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(result.out, "10 errors\nlogic.tpat.out\nlogic.tpat.sig\n");
  const std::string out = dir.ReadFile("logic.tpat.out");
  for (const char* pattern :
       {"080", "A50", "D30", "6E8", "D08", "2B8", "4D8", "A40", "D20", "2B0"}) {
    EXPECT_THAT(out, HasSubstr(std::string("\n") + pattern + "\t*** No answer\n"));
  }
  EXPECT_THAT(out, Not(HasSubstr("???")));
  EXPECT_THAT(out, HasSubstr("Total of 10 errors.\n"));
}

TEST_F(DigitestCliTest, LinesAndTimeoutAreCheckedBeforeAnyPortIsSearched) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"digitest", "logic.tpat", "--lines", "65"},
        std::vector<std::string>{"digitest", "logic.tpat", "--lines", "0"},
        std::vector<std::string>{"digitest", "logic.tpat", "--lines", "4x"},
        std::vector<std::string>{"digitest", "logic.tpat", "--timeout", "0"}}) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << arguments.back();
  }
  EXPECT_THAT(Cli({"digitest", "logic.tpat", "--lines", "65"}).err,
              HasSubstr("Sending too many lines at a time (64)"));
}

TEST_F(DigitestCliTest, LinesSetsThePacketSize) {
  StartBoard();
  ASSERT_EQ(Cli({"digitest", "logic.tpat", "--lines", "11"}).exitStatus, 0);
  EXPECT_THAT(dir.ReadFile("trace"), HasSubstr(".EFC:040:C28:698:A74:684:85C:26C:C20:690:858;\n"));
}

// The program goes on; the line fails once, naming the file and why it could not be read.
TEST_F(DigitestCliTest, ADigitestLineWhoseFileCannotBeOpenedFailsOnceAndSaysWhy) {
  StartBoard();
  std::ofstream(dir.Path() / "program.tp") << "report\ndigitest nosuch.tpat\ndigitest logic.tpat\n";
  const auto result = Cli({"run", "program.tp"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "1 errors in test 'nosuch.tpat'\n");
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: Can not open "));
  EXPECT_THAT(result.err, HasSubstr("nosuch.tpat: No such file or directory\n"));
  EXPECT_FALSE(fs::exists(dir.Path() / "nosuch.tpat.sig"));
  EXPECT_FALSE(fs::exists(dir.Path() / "nosuch.tpat.vcd"));
}

// A program's "digitest" line: its failures count as the program's, in the report and the exit.
TEST_F(DigitestCliTest, DigitestLinesInAProgramCountTheirFailures) {
  StartBoard();
  std::ofstream(dir.Path() / "program.tp") << "report\ndigiset nlines 2\ndigitest logic.tpat\n"
                                              "digitest late.tpat\n";
  const auto result = Cli({"run", "program.tp"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "6 errors in test 'late.tpat'\n");
  EXPECT_THAT(dir.ReadFile("late.tpat.out"), HasSubstr("Total of 6 errors.\n"));
  // Two lines a packet: pin types and the first pattern.
  EXPECT_THAT(dir.ReadFile("trace"), HasSubstr("\n.EFC:040;\n"));
}

// "stat" keeps a digitest line's failures out of its file's count alone: the error counter and
// the sample still get them, as they get a check line's.
TEST_F(DigitestCliTest, UnderStatDigitestFailuresStillCountForTheCounterAndTheSample) {
  StartBoard();
  std::ofstream(dir.Path() / "program.tp") << "report\nstat\nsample new\ndigitest late.tpat\n"
                                              "init_errcnt gates\ndigitest late.tpat\n"
                                              "showerr gates <2 Late transitions\nsample print\n";
  const auto result = Cli({"run", "program.tp"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"),
            "==================== SAMPLE 1 =================================\n"
            "6 errors in test 'late.tpat'\n"
            "6 errors in test 'late.tpat'\n"
            "*** 6 (2) 'Late transitions'\n"
            "\t\t\t==== SAMPLE   1 =====================\n"
            "\t\t\t=\t\t\t   10 errors  =\n"
            "\t\t\t=====================================\n"
            "\n");
  const std::string log = dir.ReadFile("rfid-reader.log");
  EXPECT_THAT(log, HasSubstr("End of 'program.tp'\r\n"));
  EXPECT_THAT(log, Not(HasSubstr("ERRORS")));
}

}  // namespace
}  // namespace corvex

// Digitest against corvex-board's digital test board over the pseudo-terminal: the example
// pattern files end to end, packets, faults, tolerances, the result files and every error that
// ends a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board_process.h"
#include "core_reset.h"
#include "digitest/digitest.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Holds the pattern files, the board scenarios, and expected/ with the result files each example
// must reproduce.
const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";

// Splits on '\n'. A final newline adds no empty last element, and any '\r' stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// result is RunDigitest's return value: 0 when the run went through, including body errors, and 1
// when an error stopped it, as the tests below show. failures is filled in by that call.
struct RunOutcome {
  int result = 0;
  int failures = 0;
};

class DigitestBoardTest : public ::testing::Test {
 protected:
  // ResetCore runs both here and in the destructor, so each test starts from, and leaves, the core
  // as ResetCore sets it. The example .tpat files are copied into dir, and the results are read
  // back from there.
  DigitestBoardTest() {
    ResetCore();
    SetPortDirectory(dir.Path().string());
    for (const auto& entry : fs::directory_iterator(kExamples)) {
      if (entry.path().extension() == ".tpat")
        fs::copy_file(entry.path(), dir.Path() / entry.path().filename());
    }
  }
  ~DigitestBoardTest() override { ResetCore(); }

  // The board serves COM3 in dir with a Digitest scenario. "--trace trace" writes every line it
  // receives to dir/trace, which PacketSizes and the stop tests read. The link is then pointed at
  // COM3. This must be called before Run.
  void StartBoard(const std::string& scenario = "board.json") {
    board_ = std::make_unique<testing::BoardProcess>(
        dir.Path(), 3,
        std::vector<std::string>{"--scenario", (kExamples / scenario).string(), "--trace",
                                 "trace"});
    SetPortName("COM3");
  }

  RunOutcome Run(const std::string& file) {
    RunOutcome outcome;
    std::ofstream output;
    // RunDigitest fills outcome.failures through its last argument.
    outcome.result = RunDigitest(file, output, 0, outcome.failures);
    return outcome;
  }

  // The text is always written as test.tpat, so its results go to test.tpat.out, .sig and .vcd.
  RunOutcome RunText(const std::string& text) {
    std::ofstream(dir.Path() / "test.tpat") << text;
    return Run("test.tpat");
  }

  // The packets the board received: the number of lines in each.
  [[nodiscard]] std::vector<int> PacketSizes() const {
    // Only trace lines that start with '.' or ':' are packets. The count of '.' and ':' characters
    // in such a line is taken as its line count, and lines such as "$" are skipped. PacketSizes
    // covers the whole trace, that is, every run since StartBoard.
    std::vector<int> sizes;
    for (const std::string& line : Lines(dir.ReadFile("trace"))) {
      if (line.empty() || (line.front() != '.' && line.front() != ':')) continue;
      sizes.push_back(static_cast<int>(
          std::count_if(line.begin(), line.end(), [](char c) { return c == '.' || c == ':'; })));
    }
    return sizes;
  }

  // shell records the message boxes shown and the pattern progress. board_ stays alive until the
  // test ends, and a second StartBoard replaces it.
  testing::TempDir dir;
  testing::RecordingShell shell;
  std::unique_ptr<testing::BoardProcess> board_;
};

struct ExampleCase {
  const char* file;
  int failures;
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.file; }

class DigitestExampleTest : public DigitestBoardTest,
                            public ::testing::WithParamInterface<ExampleCase> {};

// Each example writes exactly the result files kept under expected/.
TEST_P(DigitestExampleTest, WritesTheResultFilesKeptBesideIt) {
  // Each result file must match its copy in expected/ byte for byte, and no message box may be
  // shown.
  StartBoard();
  const std::string file = GetParam().file;
  const RunOutcome outcome = Run(file);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.failures, GetParam().failures);
  for (const char* suffix : {".out", ".sig", ".vcd"}) {
    std::ifstream expected(kExamples / "expected" / (file + suffix));
    std::ostringstream text;
    text << expected.rdbuf();
    EXPECT_EQ(dir.ReadFile(file + suffix), text.str()) << file << suffix;
  }
  EXPECT_THAT(shell.BoxTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Examples, DigitestExampleTest,
                         ::testing::Values(ExampleCase{"logic.tpat", 0},
                                           ExampleCase{"late.tpat", 6},
                                           ExampleCase{"masked.tpat", 0},
                                           ExampleCase{"suite.tpat", 0}),
                         [](const auto& info) {
                           // The instance takes its name from the file name up to the first dot,
                           // so "logic.tpat" becomes "logic".
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// logic.tpat sends eleven lines, the pin types and ten patterns. At the default of four lines a
// packet they go as 4 + 4 + 3.
TEST_F(DigitestBoardTest, FourLinesAPacketSplitsPinTypesAndTenPatternsFourFourThree) {
  StartBoard();
  ASSERT_EQ(Run("logic.tpat").result, 0);
  EXPECT_THAT(PacketSizes(), ElementsAre(4, 4, 3));
  // Each pattern is counted as its answer is compared.
  std::vector<std::string> compared;
  // One progress entry is expected per pattern, "logic.tpat 1 of 10" through "logic.tpat 10 of
  // 10", in order.
  for (int count = 1; count <= 10; ++count) {
    compared.push_back("logic.tpat " + std::to_string(count) + " of 10");
  }
  EXPECT_EQ(shell.patternsCompared, compared);
}

TEST_F(DigitestBoardTest, OneLineAndSixtyFourLinesAPacketGiveTheSameResults) {
  StartBoard();
  // The line count is set as text, the way it is given on the command line. At "1", late.tpat's
  // eleven lines make eleven packets. At "64" they all go in one packet of 11, the last in the
  // trace. In both cases the .out text must be the same.
  DigitestOptions().linesText = "1";
  ASSERT_EQ(Run("late.tpat").failures, 6);
  const std::string oneByOne = dir.ReadFile("late.tpat.out");
  EXPECT_EQ(PacketSizes().size(), 11U);
  DigitestOptions().linesText = "64";
  ASSERT_EQ(Run("late.tpat").failures, 6);
  EXPECT_EQ(dir.ReadFile("late.tpat.out"), oneByOne);
  EXPECT_EQ(PacketSizes().back(), 11);
}

// The stuck output fails exactly where the file expects Y (signal 3) high, and the failure
// names that pattern's own line.
TEST_F(DigitestBoardTest, AStuckAtFaultIsFoundOnTheRightLines) {
  // The expected failing lines are worked out from the source. A line that starts with a hex digit
  // is a pattern, and bit 0 of that digit is Y. For example, "A50" (A = 1010) expects Y low and
  // passes, while "D30" (D = 1101) expects Y high and must fail. Lines are counted from 1.
  StartBoard("stuck-at.json");
  const RunOutcome outcome = Run("logic.tpat");
  std::vector<std::string> expectedLines;
  const auto source = Lines(dir.ReadFile("logic.tpat"));
  for (std::size_t n = 0; n < source.size(); ++n) {
    const char first = source[n].empty() ? ' ' : source[n][0];
    if (!std::isxdigit(static_cast<unsigned char>(first))) continue;
    const int firstDigit = std::stoi(source[n].substr(0, 1), nullptr, 16);
    if ((firstDigit & 1) != 0) expectedLines.push_back(std::to_string(n + 1));
  }
  ASSERT_FALSE(expectedLines.empty());
  std::vector<std::string> failedLines;
  for (const std::string& line : Lines(dir.ReadFile("logic.tpat.out"))) {
    const auto at = line.find("(line=");
    if (at == std::string::npos) continue;
    // Takes the text between "(line=" and the next space, so "(line=5 #1)" gives "5".
    failedLines.push_back(line.substr(at + 6, line.find(' ', at) - at - 6));
    // Y differs and fails: its marks are the fourth pair.
    EXPECT_THAT(line, HasSubstr(") *** Error 000000110000000000"));
  }
  EXPECT_EQ(failedLines, expectedLines);
  EXPECT_EQ(outcome.failures, static_cast<int>(expectedLines.size()));
}

// late.tpat fails six times. The tolerated copy fails none and shows exactly one box,
// kTolerancesWarning.
TEST_F(DigitestBoardTest, ATransitionOnePatternLatePassesWithinAToleranceOfOne) {
  StartBoard();
  EXPECT_EQ(Run("late.tpat").failures, 6);
  EXPECT_EQ(Run("late-tolerated.tpat").failures, 0);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(std::string(kTolerancesWarning)));
  // The differences are still marked; they no longer fail.
  EXPECT_THAT(dir.ReadFile("late-tolerated.tpat.out"), HasSubstr("A70 ??? A50\n"));
}

// Q follows A one pattern late; the file expects it high two patterns after A instead. Only the
// window decides which of the two differences is forgiven.
TEST_F(DigitestBoardTest, AToleranceWindowReachesAsFarAsGivenAndNoFurther) {
  StartBoard();
  const auto run = [&](const std::string& tolerances) {
    return RunText(":A,B,CLK,Y,N,X,Q,C0,C1\n" + tolerances + ".FFF8\n840\n080\n080\n0A0\n080\n$\n")
        .failures;
  };
  // With no tolerance, both of Q's differences fail. "1 Q" forgives one, "0:2 Q" forgives both,
  // and in "0:2 A B 1" Q gets a window of 1, which leaves one failure.
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run("#>> Tolerances: 1 Q\n"), 1);
  EXPECT_THAT(dir.ReadFile("test.tpat.out"), HasSubstr("080 ??? 0A0 \t(line=5 #1) *** Error"));
  EXPECT_EQ(run("#>> Tolerances: 0:2 Q\n"), 0);
  EXPECT_EQ(run("#>> Tolerances: 0:2 A B 1\n"), 1);  // the last number covers Q
}

// errorLine is the text that must make up a whole line of test.tpat.out after a tab and the quoted
// file name.
struct StructureCase {
  const char* name;
  const char* text;
  const char* errorLine;  // after "\t'test.tpat' "
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class DigitestStructureTest : public DigitestBoardTest,
                              public ::testing::WithParamInterface<StructureCase> {};

// Body errors do not stop the run. The result stays 0, the error counts as one failure, it is
// written into the .out with a "1 errors." summary, and no box is shown.
TEST_P(DigitestStructureTest, WritesTheErrorIntoTheOutputAndCountsOneFailure) {
  StartBoard();
  const RunOutcome outcome = RunText(GetParam().text);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_THAT(Lines(dir.ReadFile("test.tpat.out")),
              ::testing::Contains(std::string("\t'test.tpat' ") + GetParam().errorLine));
  EXPECT_THAT(dir.ReadFile("test.tpat.out"), HasSubstr("test.tpat: 1 errors.\n"));
  EXPECT_THAT(shell.BoxTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    BodyErrors, DigitestStructureTest,
    ::testing::Values(
        StructureCase{"PinTypesMissing", ":A,B,CLK,Y,N,X,Q,C0,C1\n080\n",
                      "Must define pin types ('.') ':' in second line."},
        StructureCase{"PatternBeforeBody", "080\n", "Body must start with a ':' line."},
        StructureCase{"PinTypesBeforeBody", ".FFF\n", "Body must start with a ':' line."},
        StructureCase{"IncludeInBody", ":A,B,CLK,Y,N,X,Q,C0,C1\n.FFF8\n>include logic.tpat\n",
                      "Invalid include inside body."},
        StructureCase{"IncludeWithoutName", ">include   # none\n", "Invalid missing file name."},
        StructureCase{"UnknownLine", "x = 1\n", "Invalid line 1: 'x = 1'"},
        StructureCase{"IncludingItself", ">include test.tpat\n", "Too many levels of include."}),
    [](const auto& info) { return std::string(info.param.name); });

// boxes lists the message boxes expected, in the order they are shown. When boardAsked is false,
// the trace must stay empty.
struct StopCase {
  const char* name;
  const char* text;
  std::vector<std::string> boxes;
  bool boardAsked;  // "CC" went out before the error
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class DigitestStopTest : public DigitestBoardTest,
                         public ::testing::WithParamInterface<StopCase> {};

// Whatever stopped the run, the board is out of its test ("$" went out once "CC" had), so the
// next run of a correct file passes; an earlier run's signal table and waveform are gone.
TEST_P(DigitestStopTest, ShowsTheErrorAndStops) {
  // Stale .sig and .vcd files are written first, so that the run being stopped is seen to delete
  // them.
  StartBoard();
  std::ofstream(dir.Path() / "test.tpat.sig") << "# Signal file\n";
  std::ofstream(dir.Path() / "test.tpat.vcd") << "$version earlier $end\n";
  const RunOutcome outcome = RunText(GetParam().text);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(shell.BoxTexts(), GetParam().boxes);
  // Whatever stopped the run, the link and the pane are themselves again.
  EXPECT_EQ(ShowFramesFlag(), 1);
  EXPECT_FALSE(fs::exists(dir.Path() / "test.tpat.sig"));
  EXPECT_FALSE(fs::exists(dir.Path() / "test.tpat.vcd"));
  const auto received = Lines(dir.ReadFile("trace"));
  // Once the board was asked, the last line it received is "$". Otherwise it received nothing at
  // all.
  if (GetParam().boardAsked) {
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "$");
  } else {
    EXPECT_THAT(received, IsEmpty());
  }
  // A correct file passing right after shows that the board and the core were left ready.
  const RunOutcome next = Run("logic.tpat");
  EXPECT_EQ(next.result, 0);
  EXPECT_EQ(next.failures, 0);
}

const char* const kBody = ":A,B,CLK,Y,N,X,Q,C0,C1\n.FFF8\n";

// Each case gives the text, the boxes in order, and whether "CC" reached the board before the
// error. A tolerance error shows several boxes in turn.
INSTANTIATE_TEST_SUITE_P(
    Errors, DigitestStopTest,
    ::testing::Values(
        StopCase{
            "InvalidDirective", "#>> Delay: 3\n", {"Invalid #>> keyword at 'Delay: 3'."}, false},
        // The counter behind the board has counted these patterns' clock edges.
        StopCase{"TimestepAfterPatterns",
                 ":A,B,CLK,Y,N,X,Q,C0,C1\n.FFF8\n080\nA50\nD30\n6E8\n#>> Timestep: 5\n",
                 {"Timestep must preceed patterns."},
                 true},
        StopCase{"TimestepTwice",
                 "#>> Timestep: 5\n#>> Timestep: 6\n",
                 {"Invalid timestep redefinition."},
                 false},
        StopCase{"TolerancesBeforeNames",
                 "#>> Tolerances: 1\n",
                 {"To ne gre z XRF.",
                  "Signal names not yet defined.\nPlace Tolerances line after the signal names "
                  "line."},
                 false},
        StopCase{"BadTolerances",
                 ":A,B,CLK,Y,N,X,Q,C0,C1\n#>> Tolerances: 1 Z\n",
                 {"To ne gre z XRF.", "Unexpected tolerance signal 'Z'", "Bad tolerances syntax."},
                 true},
        StopCase{"SignalMissingFromFile",
                 ":A,B,CLK,Y,N,X,Q,C0\n.FFF\n",
                 {"Signal 'C1' requested by PCB is not avalable in file 'test.tpat'", "Aborting"},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixty-five names, S0 to S64, are one more than the limit. That stops the run with a single box.
TEST_F(DigitestBoardTest, MoreThanSixtyFourSignalNamesEndTheRun) {
  StartBoard();
  std::string names = ":";
  for (int i = 0; i < 65; ++i) names += (i == 0 ? "S" : ",S") + std::to_string(i);
  EXPECT_EQ(RunText(names + "\n").result, 1);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Too many signal names (more than 64) in 'test.tpat' line 1"));
}

// The lines per packet are checked before anything else happens. For each value the box shows the
// limit or the value given, the trace stays empty, and no .out is written.
TEST_F(DigitestBoardTest, LinesPerPacketOutsideOneToSixtyFourAreRefusedBeforeAnythingIsSent) {
  StartBoard();
  for (const char* lines : {"65", "0", "-3"}) {
    DigitestOptions().linesText = lines;
    EXPECT_EQ(Run("logic.tpat").result, 1) << lines;
  }
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Sending too many lines at a time (64)",
                                            "Sending too few lines at a time (0)",
                                            "Sending too few lines at a time (-3)"));
  EXPECT_EQ(dir.ReadFile("trace"), "");
  EXPECT_FALSE(fs::exists(dir.Path() / "logic.tpat.out"));
}

// As its own run and as an include: one failure, the reason logged, no results for it.
TEST_F(DigitestBoardTest, AFileThatCannotBeOpenedCountsOneFailureAndSaysWhy) {
  // folder.tpat is a directory, so opening it fails with a different reason than a missing file.
  // The reason appears in the log pane after the file name.
  StartBoard();
  fs::create_directory(dir.Path() / "folder.tpat");
  for (const auto& [file, reason] : {std::pair{"missing.tpat", "No such file or directory"},
                                     std::pair{"folder.tpat", "Is a directory"}}) {
    const RunOutcome outcome = Run(file);
    EXPECT_EQ(outcome.result, 0) << file;
    EXPECT_EQ(outcome.failures, 1) << file;
    EXPECT_THAT(LogPaneText(), HasSubstr(std::string("Can not open ") + file + ": " + reason));
    // An include of the same file also counts exactly one failure. No .sig or .vcd is left for the
    // unopened file.
    EXPECT_EQ(RunText(std::string(">include ") + file + "\n").failures, 1) << file;
    for (const char* suffix : {".sig", ".vcd"}) {
      EXPECT_FALSE(fs::exists(dir.Path() / (std::string(file) + suffix))) << file << suffix;
    }
  }
  EXPECT_THAT(shell.BoxTexts(), IsEmpty());
}

// Converted as ever (the 'G' is skipped), with the typo shown under its pattern.
TEST_F(DigitestBoardTest, ACharacterThatIsNoHexDigitIsWarnedAboutUnderItsPattern) {
  StartBoard();
  const RunOutcome outcome = RunText(":A,B,CLK,Y,N,X,Q,C0,C1\n.FFF8\n080\n0G0\nA5x0\n$\n");
  EXPECT_EQ(outcome.result, 0);
  const auto out = Lines(dir.ReadFile("test.tpat.out"));
  const auto at = std::find_if(out.begin(), out.end(),
                               [](const std::string& line) { return line.starts_with("0G0"); });
  ASSERT_NE(at, out.end());
  ASSERT_NE(at + 1, out.end());
  EXPECT_EQ(*(at + 1), "\t*** Warning: 'G' is not a hex digit (line=4)");
  EXPECT_THAT(out, ::testing::Contains("\t*** Warning: 'x' is not a hex digit (line=5)"));
  EXPECT_THAT(out, ::testing::Contains("080"));
}

// masked.tpat has no Timestep line. Its .sig keeps the comment line and the column header, which
// ends with _err_, and no rows.
TEST_F(DigitestBoardTest, WithoutTimestepTheSignalFileHoldsOnlyItsHeader) {
  StartBoard();
  ASSERT_EQ(Run("masked.tpat").result, 0);
  EXPECT_EQ(dir.ReadFile("masked.tpat.sig"), "# Signal file\nTIME A B CLK Y N X Q C0 C1 _err_ \n");
}

TEST_F(DigitestBoardTest, CancelStopsTheRunBeforeItsNextLine) {
  StartBoard();
  // With the cancel flag set before the run, the run ends with result 1. Nothing reaches the board
  // and no box is shown.
  SetDigitestCancelFlag(1);
  const RunOutcome outcome = Run("logic.tpat");
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(dir.ReadFile("trace"), "");
  EXPECT_THAT(shell.BoxTexts(), IsEmpty());
}

// The waveform read back: at each pattern's time every wire has the value of its .sig column.
TEST_F(DigitestBoardTest, TheWaveformHoldsTheSignalFilesRows) {
  // sig[0] is the comment line and sig[1] the column header, whose first column is TIME. Rows
  // start at sig[2].
  StartBoard("stuck-at.json");
  ASSERT_EQ(Run("logic.tpat").result, 0);
  const auto sig = Lines(dir.ReadFile("logic.tpat.sig"));
  ASSERT_GE(sig.size(), 3U);
  std::vector<std::string> columns;
  std::istringstream header(sig[1]);
  for (std::string name; header >> name;) columns.push_back(name);

  // The VCD: identifiers to names, then the value of every wire at each time.
  std::map<std::string, std::string> nameOf;
  std::map<std::string, std::string> value;
  std::map<long long, std::map<std::string, std::string>> atTime;
  long long time = -1;
  // The VCD is read line by line. "$var" maps identifiers to names, "#t" starts a new time, "r"
  // gives a real value, and "0id" or "1id" gives a scalar. value is never cleared, so each time's
  // snapshot holds the latest value of every wire.
  for (const std::string& line : Lines(dir.ReadFile("logic.tpat.vcd"))) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "$var") {
      std::string type, width, id, name;
      words >> type >> width >> id >> name;
      nameOf[id] = name;
    } else if (first.starts_with('#')) {
      // A new time first saves the values gathered for the previous one. The last time is saved
      // after the loop.
      if (time >= 0) atTime[time] = value;
      time = std::stoll(first.substr(1));
    } else if (first.starts_with('r')) {
      std::string id;
      words >> id;
      value[nameOf.at(id)] = first.substr(1);
    } else if (!first.empty() && (first[0] == '0' || first[0] == '1') &&
               nameOf.contains(first.substr(1))) {
      value[nameOf.at(first.substr(1))] = first.substr(0, 1);
    }
  }
  atTime[time] = value;

  int rows = 0;
  for (std::size_t n = 2; n < sig.size(); ++n) {
    std::istringstream row(sig[n]);
    double seconds = 0;
    row >> seconds;
    // Seconds become picoseconds to match the VCD times. For example, 1.5e-8 s rounds to 15000,
    // and llround absorbs the error of the floating-point product.
    const long long picoseconds = std::llround(seconds * 1e12);
    const auto at = atTime.find(picoseconds);
    if (at == atTime.end()) continue;  // a step row, 0.01 steps before a change
    ++rows;
    // The cells follow the header's columns from column 1. A column that names no wire in the VCD
    // is read but not compared.
    for (std::size_t c = 1; c < columns.size(); ++c) {
      std::string cell;
      row >> cell;
      if (at->second.contains(columns[c])) {
        EXPECT_EQ(at->second.at(columns[c]), cell) << columns[c] << " at " << seconds;
      }
    }
  }
  // Exactly ten rows must land on a VCD time, one for each pattern of logic.tpat.
  EXPECT_EQ(rows, 10);
}

}  // namespace
}  // namespace corvex

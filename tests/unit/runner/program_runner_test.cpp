// Running test programs against a scripted board: every keyword, jumps and loops, the counting
// of failures, the boxes of a run and the report files.
#include "runner/program_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "digitest/digitest.h"
#include "link/link.h"
#include "program_fixture.h"
#include "recording_desktop.h"
#include "script/program_store.h"
#include "scripted_link.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test writes its program as main.tp, loads it and runs it against a scripted board. The
// shell records the boxes, the pane text and the fields the run shows.
class RunnerTest : public testing::ProgramFixture {
 protected:
  // The board is installed first, so every exchange the run makes reaches the scripted board.
  RunnerTest() { board.Install(); }

  // Loads the program (which must load cleanly) and runs it.
  RunResult LoadAndRun(const std::string& program, const RunSettings& settings = {}) {
    // A failed load prints the load's box texts. Those boxes are then cleared, so tests see only
    // the run's own boxes.
    const LoadResult load = WriteAndLoad(program);
    EXPECT_TRUE(load.kept) << ::testing::PrintToString(shell.BoxTexts());
    shell.boxes.clear();
    return RunTestProgram(settings);
  }

  // The log without the port's name, which the first exchange logs as it opens the port.
  [[nodiscard]] std::vector<std::string> RunLog() const {
    std::vector<std::string> texts = FileLog();
    // Removing the port name keeps log lists the same whether or not the run opened the port.
    std::erase(texts, "COM5");
    return texts;
  }

  // How often the log holds `text`.
  [[nodiscard]] long LogCount(const std::string& text) const {
    const auto texts = RunLog();
    return std::count(texts.begin(), texts.end(), text);
  }

  testing::ScriptedLink board;
};

TEST_F(RunnerTest, EchoesEachLineAndAnnouncesEachFile) {
  // The short payload 1201 goes out in a framed form, as the "-->" line shows. "[02]" comes back
  // and satisfies "? 02".
  board.Answer("1201", "[02]");
  Write("sub.tp", "title Inside\n");
  const RunResult result =
      LoadAndRun("# Register check\nsend 1201\n? 02\nwait 0\ninclude sub.tp\ntitle Done\n");
  EXPECT_EQ(result.end, RunEnd::kCompleted);
  EXPECT_THAT(result.failures, IsEmpty());
  EXPECT_THAT(RunLog(),
              ElementsAre("============ Starting 'main.tp'", "... # Register check",
                          "... send 1201", "--> 010900030412010000", "<-- [02]", "... ? 02",
                          "... wait 0", "============ Starting 'sub.tp'", "... title Inside",
                          "------------------------> Inside", "End of 'sub.tp'", "... title Done",
                          "------------------------> Done", "End of 'main.tp'"));
  // Lines are numbered from 1 within each file. The include line itself is not listed; the lines
  // of its file are.
  EXPECT_THAT(shell.linesStarted, ElementsAre("main.tp:1", "main.tp:2", "main.tp:3", "main.tp:4",
                                              "sub.tp:1", "main.tp:6"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(RunnerTest, FailuresAreCountedPerFileCounterAndSample) {
  // No reply is scripted, so every check fails and shows its expected byte after an empty message.
  Write("sub.tp", "? 03\ninit_errcnt own\n? 04\n");
  const RunResult result =
      LoadAndRun("? 00\ninit_errcnt c\n? 01\ninclude sub.tp\n? 02\ninit_errcnt c\n");
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("***  ('00' expected)", "***  ('01' expected)", "***  ('03' expected)",
                          "***  ('04' expected)", "***  ('02' expected)"));
  EXPECT_THAT(RunLog(), Contains("End of 'sub.tp' ***** 2 ERRORS"));
  EXPECT_THAT(RunLog(), Contains("End of 'main.tp' ***** 5 ERRORS"));
  // A counter stays current across files: "own" counts the last check of main.tp too.
  EXPECT_EQ(Program().counters[0].count, 0);  // cleared again by the last line
  // Counter c counted "? 01" and "? 03" before its second init cleared it. "own" counted "? 04"
  // and then main.tp's "? 02".
  EXPECT_EQ(Program().counters[1].count, 2);
  // This matches the single failure made outside any counter, the first check.
  EXPECT_EQ(Sample().failures, 1);
  ASSERT_EQ(result.failures.size(), 5U);
  EXPECT_EQ(result.failures[0].counterIndex, -1);
  EXPECT_EQ(result.failures[2].counterIndex, 0);
  EXPECT_EQ(result.failures[2].fileIndex, 1);
  EXPECT_EQ(result.failures[3].counterIndex, 1);
  EXPECT_EQ(result.failures[4].counterIndex, 1);
  EXPECT_EQ(result.failures[4].fileIndex, 0);
  EXPECT_EQ(result.failures[4].lineIndex, 6);
  EXPECT_THAT(result.failures[4].messages, ElementsAre("***  ('02' expected)"));
}

TEST_F(RunnerTest, QuietKeepsFailuresInTheLogAndStatStopsCountingThem) {
  // Quiet sends failure messages only to the log, with one star and no box. "error" puts its text
  // into the next failure's message.
  const RunResult result = LoadAndRun("quiet\nstat\n? 01\nstat\n? 02\nerror Reg 3:\n? 03\n");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(RunLog(), Contains("*  ('01' expected)"));
  EXPECT_THAT(RunLog(), Contains("*  ('02' expected)"));
  EXPECT_THAT(RunLog(), Contains("* Reg 3: ('03' expected)"));
  // The file's total holds two of the three failures, while the result and the sample keep all
  // three.
  EXPECT_THAT(RunLog(), Contains("End of 'main.tp' ***** 2 ERRORS"));
  EXPECT_EQ(result.failures.size(), 3U);
  EXPECT_EQ(Sample().failures, 3);
}

TEST_F(RunnerTest, QuietLinesStayOutOfThePaneButTitlesAndTheEndReachIt) {
  LoadAndRun("title Shown\nquiet\ntitle Also shown\nsend_raw 0108000304FE0000\n");
  EXPECT_THAT(shell.paneText, ::testing::HasSubstr("------------------------> Also shown"));
  // The log still has the line that the pane leaves out.
  EXPECT_THAT(shell.paneText, Not(::testing::HasSubstr("send_raw")));
  EXPECT_THAT(RunLog(), Contains("... send_raw 0108000304FE0000"));
  LogMessage("after the run");
  // Messages logged after the run reach the pane again.
  EXPECT_THAT(shell.paneText, ::testing::HasSubstr("after the run"));
}

TEST_F(RunnerTest, RepeatRunsItsBlockCountTimesInAll) {
  const std::pair<const char*, long> cases[] = {{"3", 3}, {"1", 1}, {"0", 1}, {"2", 2}};
  for (const auto& [count, passes] : cases) {
    // All four cases share one fixture, so the log and its file are cleared first and LogCount
    // sees only this case.
    ResetLog();
    std::filesystem::remove(dir.Path() / "rfid-reader.log");
    LoadAndRun(std::string("label top\ntitle pass\nrepeat top ") + count + "\n");
    // A count of 0 runs the block once, as a count of 1 does.
    EXPECT_EQ(LogCount("------------------------> pass"), passes) << count;
    // A jump back to the first line announces the file again, which ends only once.
    EXPECT_EQ(LogCount("============ Starting 'main.tp'"), passes) << count;
    EXPECT_EQ(LogCount("End of 'main.tp'"), 1) << count;
  }
}

TEST_F(RunnerTest, NestedRepeatsKeepTheirOwnCounters) {
  LoadAndRun(
      "label outer\nlabel inner\ntitle inner\nrepeat inner 3\ntitle outer\n"
      "repeat outer 2\n");
  // There are three inner passes in each of the two outer passes.
  EXPECT_EQ(LogCount("------------------------> inner"), 6);
  EXPECT_EQ(LogCount("------------------------> outer"), 2);
}

TEST_F(RunnerTest, PassCountersAreKeptFromRunToRun) {
  const std::string program = "label top\ncontinue Next pass?\nrepeat top 3\n";
  ASSERT_TRUE(WriteAndLoad(program).kept);
  shell.answers = {BoxAnswer::kOk, BoxAnswer::kOk, BoxAnswer::kCancel};
  // Two OK answers repeat the block, and the third box cancels in the third pass.
  EXPECT_EQ(RunTestProgram({}).end, RunEnd::kCancelled);
  shell.boxes.clear();
  EXPECT_EQ(RunTestProgram({}).end, RunEnd::kCompleted);
  // The loop goes on where the cancelled run left it: in its last pass.
  EXPECT_EQ(shell.boxes.size(), 1U);
}

TEST_F(RunnerTest, CancelStopsTheRunAtOnce) {
  shell.answers = {BoxAnswer::kCancel};
  const RunResult result = LoadAndRun("title before\ninfo Look\ntitle after\n");
  EXPECT_EQ(result.end, RunEnd::kCancelled);
  // The index is that of the info line, counted from 0. Nothing after it is logged, not even the
  // file's end.
  EXPECT_EQ(result.lineIndex, 1);
  EXPECT_THAT(RunLog(), ElementsAre("============ Starting 'main.tp'", "... title before",
                                    "------------------------> before", "... info Look"));
}

TEST_F(RunnerTest, InfoBoxesCloseThemselvesAfterTheirDelay) {
  // A leading <n> closes the box after n seconds, with or without a space before the text. "<1"
  // without its closing bracket still gives 1000 ms and an empty text.
  LoadAndRun("info Plain text\ninfo <3> Closes itself\ninfo <2>Tight\ninfo <1\n");
  ASSERT_EQ(shell.boxes.size(), 4U);
  EXPECT_EQ(shell.boxes[0].text, "Plain text");
  EXPECT_EQ(shell.boxes[0].caption, "Info");
  EXPECT_EQ(shell.boxes[0].buttons, BoxButtons::kOkCancel);
  EXPECT_EQ(shell.boxes[0].closeAfter, std::nullopt);
  EXPECT_EQ(shell.boxes[1].text, "Closes itself");
  EXPECT_EQ(shell.boxes[1].closeAfter, 3000);
  EXPECT_EQ(shell.boxes[2].text, "Tight");
  EXPECT_EQ(shell.boxes[2].closeAfter, 2000);
  EXPECT_EQ(shell.boxes[3].text, "");
  EXPECT_EQ(shell.boxes[3].closeAfter, 1000);
}

TEST_F(RunnerTest, ASelfPacedDemoKeepsItsBoxesOpenUnlessTheBoxIsChecked) {
  const std::string program = "demo\ninfo <3> Step one\n";
  // The second setting is the check box: unchecked, a demo keeps the box open despite its delay.
  LoadAndRun(program, {"", false});
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_EQ(shell.boxes[0].closeAfter, std::nullopt);
  LoadAndRun(program, {"", true});
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_EQ(shell.boxes[0].closeAfter, 3000);
}

TEST_F(RunnerTest, ContinueAsksAndJumpsOnYes) {
  shell.answers = {BoxAnswer::kYes, BoxAnswer::kNo};
  // Yes to the first box jumps back to the label for a second pass, and No to the next box goes
  // on.
  LoadAndRun("label again\ntitle pass\ncontinue again Once more?\ncontinue Carry on\n");
  EXPECT_EQ(LogCount("------------------------> pass"), 2);
  ASSERT_EQ(shell.boxes.size(), 3U);
  EXPECT_EQ(shell.boxes[0].text, "Once more?");
  EXPECT_EQ(shell.boxes[0].caption, "Continue?");
  EXPECT_EQ(shell.boxes[0].buttons, BoxButtons::kYesNoCancel);
  // A first word that is no label belongs to the text.
  EXPECT_EQ(shell.boxes[2].text, "Carry on");
  EXPECT_EQ(shell.boxes[2].buttons, BoxButtons::kOkCancel);
}

TEST_F(RunnerTest, ContinueToALabelWithoutTextJumpsAtOnce) {
  // Without text there is no box, and the jump skips the title in between.
  LoadAndRun("continue skip\ntitle skipped\nlabel skip\ntitle landed\n");
  EXPECT_EQ(LogCount("------------------------> skipped"), 0);
  EXPECT_EQ(LogCount("------------------------> landed"), 1);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(RunnerTest, OnerrorWithoutTextJumpsAtOnce) {
  // The failing "? 01" jumps to fix without a box. The bare onerror clears the branch, so the
  // failing "? 02" falls through to "title reached".
  LoadAndRun(
      "quiet\nonerror fix\n? 01\ntitle skipped\nlabel fix\ntitle fixed\nonerror\n? 02\n"
      "title reached\n");
  EXPECT_EQ(LogCount("------------------------> skipped"), 0);
  EXPECT_EQ(LogCount("------------------------> fixed"), 1);
  EXPECT_EQ(LogCount("------------------------> reached"), 1);
}

// One case: the check line, the box answer, the caption expected, whether the jump should happen
// and how the run should end.
struct OnerrorCase {
  const char* check;
  BoxAnswer answer;
  const char* caption;
  bool jumped;
  RunEnd end;
};

class OnerrorAskTest : public RunnerTest, public ::testing::WithParamInterface<OnerrorCase> {};

TEST_P(OnerrorAskTest, AsksBeforeJumping) {
  const OnerrorCase& test = GetParam();
  shell.answers = {test.answer};
  const RunResult result = LoadAndRun(std::string("quiet\nonerror fix Try the fix?\n") +
                                      test.check + "\ntitle next\nlabel fix\ntitle fixed\n");
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_EQ(shell.boxes[0].text, "Try the fix?");
  EXPECT_EQ(shell.boxes[0].caption, test.caption);
  EXPECT_EQ(shell.boxes[0].buttons, BoxButtons::kYesNoCancel);
  EXPECT_EQ(result.end, test.end);
  // The line after the check runs only when the run neither jumped nor stopped.
  EXPECT_EQ(LogCount("------------------------> next"),
            test.jumped || test.end != RunEnd::kCompleted ? 0 : 1);
  EXPECT_EQ(LogCount("------------------------> fixed"), test.end == RunEnd::kCompleted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OnerrorAskTest,
    ::testing::Values(
        OnerrorCase{"? 01", BoxAnswer::kYes, "Continue?", true, RunEnd::kCompleted},
        OnerrorCase{"? 01", BoxAnswer::kNo, "Continue?", false, RunEnd::kCompleted},
        OnerrorCase{"?? 01", BoxAnswer::kYes, "Go to label fix?", true, RunEnd::kCompleted},
        OnerrorCase{"?- 01", BoxAnswer::kCancel, "Go to label fix?", false, RunEnd::kCancelled}));

TEST_F(RunnerTest, AnErrorBranchToAnotherFilesLabelIsLoggedAndNotTaken) {
  // sub.tp fails a check, but the pending label belongs to main.tp.
  Write("sub.tp", "quiet\n? 01\ntitle after\n");
  LoadAndRun("onerror fix\ninclude sub.tp\nlabel fix\n");
  EXPECT_THAT(RunLog(), Contains("*** No label 'fix' in 'sub.tp' ***"));
  EXPECT_EQ(LogCount("------------------------> after"), 1);
}

TEST_F(RunnerTest, ShowerrReportsACounterOverItsLimit) {
  // Three failures bring reads to 3. The limit <2 is passed, so "3 (2)" shows; <3 is not passed;
  // <-1 and an unknown counter show nothing; a line with no limit means 0, so "3 (0)" shows.
  const RunResult result = LoadAndRun(
      "quiet\ninit_errcnt reads\n? 01\n? 02\n? 03\nquiet\nshowerr reads <2 Too many errors\n"
      "showerr reads <3 Within limits\nshowerr reads <-1 Never\nshowerr missing Zero\n"
      "showerr reads Over zero\n");
  EXPECT_EQ(result.failures.size(), 3U);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("*** 3 (2) 'Too many errors'", "*** 3 (0) 'Over zero'"));
  EXPECT_THAT(RunLog(), Contains("*** 3 (2) 'Too many errors'"));
  // The sample counts what goes beyond each limit.
  EXPECT_EQ(Sample().failures, 1 + 3);
}

TEST_F(RunnerTest, ShowerrBoxesGiveWayToTheReport) {
  LoadAndRun("report\nquiet\ninit_errcnt c\n? 01\nquiet\nshowerr c Failed\n");
  EXPECT_THAT(shell.boxes, IsEmpty());
  // With reporting on, the message is written to the report file instead of a box.
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "*** 1 (0) 'Failed'\n");
}

TEST_F(RunnerTest, SamplesAreAnnouncedReportedAndNumbered) {
  Write("VELTA-sample-no.txt", "41\n");
  const std::string program =
      "report\nsample new\ntitle First\n? 01\nsample print\nsample new\n? 01\n? 02\n"
      "sample print\n";
  ASSERT_TRUE(WriteAndLoad(program).kept);
  shell.boxes.clear();
  // The field is given the number that the load read from the file, 41.
  RunTestProgram({std::to_string(Sample().number), false});

  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"),
            "==================== SAMPLE 41 =================================\n"
            "------------------------> First\n"
            "\t\t\t==== SAMPLE  41 =====================\n"
            "\t\t\t=\t\t\t    1 errors  =\n"
            "\t\t\t=====================================\n"
            "\n"
            "==================== SAMPLE 42 =================================\n"
            "\t\t\t==== SAMPLE  42 =====================\n"
            "\t\t\t=\t\t\t    2 errors  =\n"
            "\t\t\t=====================================\n"
            "\n");
  // Each sample print moves the stored number on: 41, then 42, leaving 43.
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "43\n");
  EXPECT_THAT(shell.BoxTexts(), Contains("Sample 41 has 1 error  - check report"));
  EXPECT_THAT(shell.BoxTexts(), Contains("Sample 42 has 2 errors - check report"));
  // The load shows the number for each "sample new" line; the run for each sample line.
  EXPECT_THAT(shell.sampleNumbers, ElementsAre(41, 41, 41, 42, 42, 43));
  EXPECT_THAT(RunLog(),
              Contains("==================== SAMPLE 42 ================================="));
}

TEST_F(RunnerTest, TheSampleNumberComesFromTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", "12"}, {"", "1"}, {"0", "1"}, {"-4", "1"}, {"7x", "7"}};
  // An empty, zero or negative field gives sample 1, and "7x" reads as 7. The stored number is the
  // sample plus one.
  for (const auto& [field, number] : cases) {
    LoadAndRun("sample print\n", {field, false});
    EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), std::to_string(std::stoi(number) + 1) + "\n")
        << field;
  }
}

TEST_F(RunnerTest, ReportingStartsWithTheReportLine) {
  LoadAndRun("title Before\nsample new\nreport\ntitle After\n");
  // The title and the sample before "report" leave nothing in the file.
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "------------------------> After\n");
  // Once on, it stays on for later runs.
  LoadAndRun("title Again\n");
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"),
            "------------------------> After\n------------------------> Again\n");
}

TEST_F(RunnerTest, XcelWritesTheCountersOfTheFilesThatEnded) {
  Write("regs.tp", "init_errcnt a\nquiet\n? 01\nquiet\nshowerr a <5 A failed\n");
  // The include prefix r names the included file's counter r.a, and its limit 5 comes from the
  // showerr line.
  const std::string program = "sample new\ninclude <r> regs.tp\ninit_errcnt m\nxcel\n";
  ASSERT_TRUE(WriteAndLoad(program).kept);
  RunTestProgram({"7", false});
  RunTestProgram({"8", false});
  // m is in the legend but gets no column, because main.tp has not ended when xcel runs. The
  // second run adds only its row, "8, 1".
  EXPECT_EQ(dir.ReadFile("VELTA-errors.csv"),
            "r.a - A failed\n"
            "m - \n"
            "\n"
            "sample, r.a\n"
            "limit, 5\n"
            "7, 1\n"
            "8, 1\n");
}

TEST_F(RunnerTest, SendUsesTheMathValue) {
  board.Answer("1201", "[34]");
  // 0x34 & 0x0F is 0x04, and 0x04 | 0x50 is 0x54. Command 15 sends it as three bytes, low byte
  // first; command 20 sends it as one byte.
  LoadAndRun("send 1201\nmath ! & 0F\nmath ! | 50\nsend 15!\nsend 20!\n");
  EXPECT_THAT(board.Payloads(), ElementsAre("1201", "15540000", "2054"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(RunnerTest, MathWithoutDataSaysSoEachTime) {
  // No reply has been received, so both math lines fail and say so.
  LoadAndRun("math ! & 0F\nmath ! | 01\n");
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("No data in the last reply", "No data in the last reply"));
  EXPECT_EQ(LogCount("No data in the last reply"), 2);
}

TEST_F(RunnerTest, CommandsThatAnswerNothingAreNotAwaited) {
  LoadAndRun("send 0b\nsend_raw 0C\n");
  // No "<--" line follows either send. send frames "0b", while send_raw sends "0C" as written.
  EXPECT_THAT(RunLog(),
              ElementsAre("============ Starting 'main.tp'", "... send 0b", "--> 01080003040b0000",
                          "... send_raw 0C", "--> 0C", "End of 'main.tp'"));
}

TEST_F(RunnerTest, ASendThatFailsStopsTheRun) {
  // With the flag at zero the send fails, shows one box and ends the run before its end line.
  SetChipEnabledFlag(0);
  const RunResult result = LoadAndRun("title before\nsend 1201\ntitle after\n");
  EXPECT_EQ(result.end, RunEnd::kSendFailed);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Enable MXD5230"));
  EXPECT_EQ(LogCount("------------------------> after"), 0);
  EXPECT_EQ(LogCount("End of 'main.tp'"), 0);
}

TEST_F(RunnerTest, DemoModeEmptiesTheReplyBeforeAnOrderedCheck) {
  board.Answer("1201", "[02]");
  // Of three checks against the same reply, only one fails.
  const RunResult result = LoadAndRun("demo\nquiet\nsend 1201\n?? 02\n?- 02\n? 02\n");
  ASSERT_EQ(result.failures.size(), 1U);
  EXPECT_EQ(result.failures[0].lineIndex, 5);
}

TEST_F(RunnerTest, MovetoClicksIntoTheSiblingWindowInDemoModeOnly) {
  testing::RecordingDesktop desktop;
  // moveto points are offsets from this window's corner: 5,5 lands at 105,55 and 20,30 lands at
  // 120,80.
  desktop.windows["QOR EVM Control"] = {100, 50};
  desktop.pointer = ScreenPoint{110, 60};
  shell.desktop = &desktop;
  LoadAndRun("moveto 5 5\n");
  // Outside demo mode nothing is clicked.
  EXPECT_THAT(desktop.clicks, IsEmpty());
  LoadAndRun("demo\nmoveto 5 5\nmoveto 20 30\n");
  EXPECT_THAT(desktop.clicks, ElementsAre(ScreenPoint{105, 55}, ScreenPoint{120, 80}));
}

TEST_F(RunnerTest, MovetoWithoutADesktopSaysWhyOncePerRun) {
  const std::string program = "demo\nmoveto 1 1\nmoveto 2 2\n";
  LoadAndRun(program);
  RunTestProgram({});
  // Two runs of the same program log the reason once each, though each run has two moveto lines.
  EXPECT_EQ(LogCount("*** moveto does nothing: no desktop in this test ***"), 2);
}

TEST_F(RunnerTest, ModuleLinesFollowTheModuleChosenAtRunTime) {
  // The goto skips the second module line, so inventory runs under the first module and sends
  // nothing.
  LoadAndRun("module SR176\ngoto check\nmodule 15693\nlabel check\ninventory\n");
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_THAT(RunLog(), Contains("... inventory"));

  LoadAndRun("module 15693\ninventory\n");
  // Without a Set Protocol the module refuses, and logs why.
  EXPECT_THAT(RunLog(), Contains("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

TEST_F(RunnerTest, ReconnectSearchesForTheBoardAgain) {
  // The board answers the probe with its identity, so the search finds the port COM5.
  board.Answer("FF", "MXD5230 V1.0");
  LoadAndRun("reconnect\n");
  EXPECT_THAT(RunLog(), Contains("**** COM Port found! ****"));
  EXPECT_EQ(PortName(), "COM5");
}

TEST_F(RunnerTest, AFileWithoutLinesIsNotAnnounced) {
  Write("empty.tp", "label nothing\n");
  Write("blank.tp", "\n\n");
  // A file with only a label or only blank lines is neither started nor ended in the log.
  LoadAndRun("include empty.tp\ninclude blank.tp\ntitle x\n");
  EXPECT_THAT(RunLog(), ElementsAre("============ Starting 'main.tp'", "... title x",
                                    "------------------------> x", "End of 'main.tp'"));
}

TEST_F(RunnerTest, DigisetLinesSetTheDigitestOptionsAndThePagesFields) {
  // Both the options and the page's two fields take the texts.
  LoadAndRun("digiset timeout 3\ndigiset nlines 16\n");
  EXPECT_EQ(DigitestOptions().timeoutText, "3");
  EXPECT_EQ(DigitestOptions().linesText, "16");
  EXPECT_EQ(shell.digitestSettings, std::make_pair(std::string("3"), std::string("16")));
}

// A pattern file that cannot be opened counts one failure: the run reports it as any
// failing pattern file, and counts it where a failed check would go.
TEST_F(RunnerTest, ADigitestLinesFailuresAreReportedAndCounted) {
  // The first missing file fails outside any counter and reaches the sample, and the second is
  // counted by c. Both are in the result, and both are written to the report.
  const RunResult result =
      LoadAndRun("report\ndigitest missing.tpat\ninit_errcnt c\ndigitest missing.tpat\n");
  EXPECT_EQ(Sample().failures, 1);
  EXPECT_EQ(Program().counters[0].count, 1);
  EXPECT_EQ(result.failures.size(), 2U);
  EXPECT_THAT(RunLog(), Contains("1 errors in test 'missing.tpat'"));
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"),
            "1 errors in test 'missing.tpat'\n1 errors in test 'missing.tpat'\n");
  EXPECT_THAT(shell.boxes, IsEmpty());  // reporting is on: no box
}

// A pattern file whose run stops on an error shows it and fails the test: the board behind it was
// never tested, so the sample must not pass.
TEST_F(RunnerTest, ADigitestRunThatStopsOnAnErrorCountsOneFailure) {
  // An unknown #>> keyword stops the pattern run with an error box, even with reporting on.
  std::ofstream(dir.Path() / "bad.tpat") << "#>> Nonsense: 1\n:A\n.8\n0\n$\n";
  LoadAndRun("report\ndigitest bad.tpat\n");
  EXPECT_EQ(Sample().failures, 1);
  EXPECT_THAT(RunLog(), Contains("1 errors in test 'bad.tpat'"));
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "1 errors in test 'bad.tpat'\n");
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_THAT(shell.boxes[0].text, ::testing::StartsWith("Invalid #>> keyword at '"));
}

TEST_F(RunnerTest, ADigitestLinesFailuresShowAnInfoBoxThatClosesItselfAndCanCancel) {
  // Cancel on the failure box ends the run.
  shell.answers = {BoxAnswer::kCancel};
  const RunResult result = LoadAndRun("digitest missing.tpat\ntitle after\n");
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_EQ(shell.boxes[0].text, "1 errors in test 'missing.tpat'");
  EXPECT_EQ(shell.boxes[0].closeAfter, 5000);
  EXPECT_EQ(result.end, RunEnd::kCancelled);
  EXPECT_THAT(RunLog(), Not(Contains("------------------------> after")));
}

TEST_F(RunnerTest, AProgramThatDidNotLoadRunsNothing) {
  // An unknown keyword makes the load fail. The run then logs nothing and still reports
  // completion.
  WriteAndLoad("frobnicate\n");
  const RunResult result = RunTestProgram({});
  EXPECT_EQ(result.end, RunEnd::kCompleted);
  EXPECT_THAT(FileLog(), IsEmpty());
}

}  // namespace
}  // namespace corvex

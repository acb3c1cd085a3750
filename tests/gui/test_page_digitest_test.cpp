// The Test page's Digitest controls against corvex-board's digital test board: "Select pattern"
// runs the chosen file and shows its failure count, "Timeout" and "Send lines" feed the run,
// "Cancel" stops runs, and "digiset" lines fill the fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "digitest/digitest.h"
#include "main_window_fixture.h"
#include "pages/tabtest.h"
#include "program/program_loader.h"
#include "reports/reports.h"
#include "runner/program_runner.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using gui::CTabTest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";

class TestPageDigitestTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    for (const char* file : {"logic.tpat", "late.tpat"}) {
      fs::copy_file(kExamples / file, dir.Path() / file);
    }
    StartBoard(3, {"--scenario", (kExamples / "board.json").string()});
    OpenMainWindow();
    ClickTab(gui::PageIndex(gui::PageKind::kTest));
    // The page keeps the group hidden; a user who reaches it sees all of it.
    for (const int id : {gui::kDigitestGroupId, gui::kSelectPatternId, gui::kDigitestCancelId,
                         gui::kErrorCountId, gui::kTimeoutId, gui::kLinesPerSendId}) {
      Page().ShowControl(id);
    }
  }

  [[nodiscard]] CTabTest& Page() const {
    return static_cast<CTabTest&>(PageAt(gui::PageIndex(gui::PageKind::kTest)));
  }
};

TEST_F(TestPageDigitestTest, SelectPatternRunsTheChosenFileAndShowsItsErrorCount) {
  EnableReport();
  boxes.chosenFile = (dir.Path() / "late.tpat").string();
  Click(Page(), gui::kSelectPatternId);
  EXPECT_THAT(boxes.fileFilters, ElementsAre("Test Program (*.tpat)|*.tpat|All Files (*.*)|*.*||"));
  EXPECT_EQ(Page().ItemText(gui::kErrorCountId), "6");
  const std::string line = "6 errors in " + boxes.chosenFile;
  EXPECT_THAT(FileLog(), Contains(line));
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), line + "\n");
  EXPECT_TRUE(fs::exists(boxes.chosenFile + ".out"));
  EXPECT_THAT(boxes.Texts(), IsEmpty());
}

// A file that cannot be opened fails once, and the log says which file and why.
TEST_F(TestPageDigitestTest, AFileThatCannotBeOpenedShowsOneErrorAndTheReason) {
  boxes.chosenFile = (dir.Path() / "nosuch.tpat").string();
  Click(Page(), gui::kSelectPatternId);
  EXPECT_EQ(Page().ItemText(gui::kErrorCountId), "1");
  EXPECT_THAT(FileLog(),
              Contains("Can not open " + boxes.chosenFile + ": No such file or directory"));
  EXPECT_FALSE(fs::exists(boxes.chosenFile + ".sig"));
  EXPECT_FALSE(fs::exists(boxes.chosenFile + ".vcd"));
}

TEST_F(TestPageDigitestTest, SendLinesAboveSixtyFourIsRefusedBeforeAnyFileIsAskedFor) {
  Page().SetItemText(gui::kLinesPerSendId, "65");
  Click(Page(), gui::kSelectPatternId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sending too many lines at a time (64)"));
  EXPECT_THAT(boxes.fileFilters, IsEmpty());
  EXPECT_EQ(Page().ItemText(gui::kErrorCountId), "");
}

TEST_F(TestPageDigitestTest, TheFieldsFeedTheRun) {
  Page().SetItemText(gui::kLinesPerSendId, "11");
  boxes.chosenFile = (dir.Path() / "logic.tpat").string();
  Click(Page(), gui::kSelectPatternId);
  EXPECT_EQ(Page().ItemText(gui::kErrorCountId), "0");
  // Pin types and ten patterns in one packet.
  EXPECT_THAT(BoardTrace(),
              ::testing::HasSubstr(".EFC:040:C28:698:A74:684:85C:26C:C20:690:858;\n"));
}

TEST_F(TestPageDigitestTest, CancelStopsProgramRunsUntilSelectPatternStartsAfresh) {
  Click(Page(), gui::kDigitestCancelId);
  EXPECT_THAT(FileLog(), Contains("Digitest canceled"));
  // A program's "digitest" line leaves the flag as it is: the run stops before its first line.
  std::ofstream(dir.Path() / "run.tp") << "digitest logic.tpat\n";
  LoadTestProgram((dir.Path() / "run.tp").string());
  RunTestProgram({});
  EXPECT_THAT(BoardTrace(), ::testing::Not(::testing::HasSubstr(".EFC")));

  boxes.chosenFile = (dir.Path() / "logic.tpat").string();
  Click(Page(), gui::kSelectPatternId);
  EXPECT_EQ(Page().ItemText(gui::kErrorCountId), "0");
  EXPECT_THAT(BoardTrace(), ::testing::HasSubstr(".EFC"));
}

TEST_F(TestPageDigitestTest, DigisetLinesFillTheFields) {
  std::ofstream(dir.Path() / "set.tp") << "digiset timeout 3\ndigiset nlines 16\n";
  LoadTestProgram((dir.Path() / "set.tp").string());
  RunTestProgram({});
  EXPECT_EQ(Page().ItemText(gui::kTimeoutId), "3");
  EXPECT_EQ(Page().ItemText(gui::kLinesPerSendId), "16");
  EXPECT_EQ(DigitestOptions().linesText, "16");
}

}  // namespace
}  // namespace corvex

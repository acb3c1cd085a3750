// The report, the errors table and the sample number file, read back as written.
#include "reports/reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

#include "lock_probe.h"
#include "program_fixture.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds one helper that builds error counters in a bare ProgramStore, so the tests need no program
// file.
class ReportsTest : public testing::ProgramFixture {
 protected:
  static void AddCounter(ProgramStore& program, const std::string& prefix, const std::string& name,
                         int fileIndex, int limit, int count, const std::string& message) {
    // Fields go in brace order: name, a zero, file index, limit, current count, prefix, message.
    // The legend line is the prefix and name, then " - " and the message.
    program.counters.push_back({name, 0, fileIndex, limit, count, prefix, message});
  }
};

TEST_F(ReportsTest, ReportLinesAreAppendedOnlyOnceReportingIsOn) {
  // The earlier run's text stays, because report lines are appended and never replace the file.
  Write("VELTA-report.txt", "earlier run\n");
  // This is written before EnableReport, so it must not appear. The empty line below still gives
  // its own newline.
  WriteReportLine("not yet");
  EXPECT_FALSE(ReportEnabled());
  EnableReport();
  WriteReportLine("first");
  WriteReportLine("");
  WriteReportLine("third");
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "earlier run\nfirst\n\nthird\n");
}

TEST_F(ReportsTest, ErrorsTableGetsItsHeaderOnlyInANewFile) {
  ProgramStore program;
  AddCounter(program, "", "reads", 0, 2, 3, "Reads failed");
  AddCounter(program, "rd.", "writes", 1, 0, 1, "");
  AddCounter(program, "", "later", 0, 0, 0, "Never ended");

  // Trace: file 1's counter is appended before file 0's, so the columns run rd.writes, reads,
  // later, while the legend keeps the program's counter order. A new file gets the legend, a blank
  // line, the header and the limit row once, and each sample then adds one row, here 5, 1, 3, 0.
  StartErrorsTableSample(5);
  AppendErrorCounters(program, 1);
  AppendErrorCounters(program, 0);
  WriteErrorsTable(program);
  // The second sample appends only file 0, so its row has two values, taken from the counts as
  // they are now.
  StartErrorsTableSample(6);
  program.counters[0].count = 0;
  AppendErrorCounters(program, 0);
  WriteErrorsTable(program);
  EXPECT_EQ(dir.ReadFile("VELTA-errors.csv"),
            "reads - Reads failed\n"
            "rd.writes - \n"
            "later - Never ended\n"
            "\n"
            "sample, rd.writes, reads, later\n"
            "limit, 0, 2, 0\n"
            "5, 1, 3, 0\n"
            "6, 0, 0\n");
}

TEST_F(ReportsTest, AnErrorsTableFromAnEarlierRunGetsNoSecondHeader) {
  // An existing file gets neither legend nor header: only the row "1, 2" is appended to it.
  Write("VELTA-errors.csv", "kept\n");
  ProgramStore program;
  AddCounter(program, "", "reads", 0, 0, 2, "");
  StartErrorsTableSample(1);
  AppendErrorCounters(program, 0);
  WriteErrorsTable(program);
  EXPECT_EQ(dir.ReadFile("VELTA-errors.csv"), "kept\n1, 2\n");
}

TEST_F(ReportsTest, AFullErrorsTableStopsGrowingAndSaysSoOnce) {
  ProgramStore program;
  const std::string name(40, 'n');
  // Names are 41 or 42 characters long, so each column takes 43 or 44 characters with its
  // separator.
  for (int counter = 0; counter < 20; ++counter) {
    AddCounter(program, "", name + std::to_string(counter), 0, 0, counter, "");
  }
  StartErrorsTableSample(1);
  AppendErrorCounters(program, 0);
  // The second append adds no columns and logs nothing more, since FileLog holds a single line.
  AppendErrorCounters(program, 0);
  WriteErrorsTable(program);
  const std::string table = dir.ReadFile("VELTA-errors.csv");
  const auto lines = [&] {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
      result.push_back(table.substr(start, end - start));
    }
    return result;
  }();
  // That is twenty legend lines, a blank line, the header, the limit row and one sample row.
  ASSERT_EQ(lines.size(), 24U);
  const std::string& names = lines[21];
  EXPECT_LE(names.size(), kErrorsTableLineCapacity);
  // Eleven columns of 44 characters fit after "sample"; every line has as many columns.
  EXPECT_EQ(std::count(names.begin(), names.end(), ','), 11);
  EXPECT_EQ(std::count(lines[22].begin(), lines[22].end(), ','), 11);
  EXPECT_EQ(std::count(lines[23].begin(), lines[23].end(), ','), 11);
  // Counters 0 to 10 fill the eleven columns, so counter 11 is the first one left out.
  EXPECT_THAT(FileLog(), ElementsAre("*** Errors table full: '" + name +
                                     "11' and the counters after it are left out ***"));
}

TEST_F(ReportsTest, SampleNumberFileIsReplacedWhole) {
  Write("VELTA-sample-no.txt", "123456789\n");
  // The new file must keep nothing of the longer old number.
  WriteSampleNumberFile(8);
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "8\n");
  EXPECT_EQ(ReadSampleNumberFile(), 8);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ReportsTest, SampleNumberFileIsReadAsADecimalNumber) {
  // With no file the read gives no value, not zero.
  EXPECT_EQ(ReadSampleNumberFile(), std::nullopt);
  const std::pair<std::string, int> cases[] = {
      {"42\n", 42},
      {"  7 apples\n", 7},
      {"-3\n", -3},
      {"none\n", 0},
      {"", 0},
      {"99999999999\n", 2147483647},
      // Only the first 63 characters count.
      {std::string(62, ' ').append("12\n"), 1},
  };
  // Leading spaces are skipped and trailing text is ignored. Text that is no number, and an empty
  // file, give 0, and a number too large gives the largest int. In the last case the 63 characters
  // are 62 spaces and "1", so the result is 1.
  for (const auto& [content, number] : cases) {
    Write("VELTA-sample-no.txt", content);
    EXPECT_EQ(ReadSampleNumberFile(), number) << content;
  }
}

// A run reads the number again once it holds the files: another station may have moved it on
// since the program was loaded. Reading must not end the hold.
TEST_F(ReportsTest, TheSampleNumberIsReadThroughTheHeldFileAndTheFilesStayHeld) {
  // With no number file the hold still succeeds, and a read through it gives no value.
  ASSERT_EQ(HoldReportFiles(), std::nullopt);
  EXPECT_EQ(ReadSampleNumberFile(), std::nullopt);
  ReleaseReportFiles();

  Write("VELTA-sample-no.txt", "41\n");
  ASSERT_EQ(HoldReportFiles(), std::nullopt);
  EXPECT_EQ(ReadSampleNumberFile(), 41);
  WriteSampleNumberFile(42);
  EXPECT_EQ(ReadSampleNumberFile(), 42);
  // Reading and writing through the hold keep other processes out until the release.
  EXPECT_EQ(testing::TakeInAnotherProcess("VELTA-sample-no.txt"),
            testing::OtherProcessTake::kRefusedByUs);
  ReleaseReportFiles();
  // The release leaves the written number in place.
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "42\n");
}

TEST_F(ReportsTest, ARunHoldsTheFilesOnlyWhenItsProgramCanWriteThemAndGivesThemUpAfter) {
  ProgramStore quiet;
  // A program with only a title line has nothing to report.
  quiet.lines.push_back({"title quiet", 0, 1, kTitleKeyword, 5});
  {
    const auto hold = ReportFilesHold::Take(quiet);
    ASSERT_TRUE(std::holds_alternative<ReportFilesHold>(hold));
    // No hold is taken, and no report file is made.
    EXPECT_FALSE(std::get<ReportFilesHold>(hold).Holds());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "VELTA-report.txt"));
  }

  ProgramStore reporting;
  // A report line means the run may write the file, so the hold is taken.
  reporting.lines.push_back({"report on", 0, 1, kReportKeyword, 6});
  {
    const auto hold = ReportFilesHold::Take(reporting);
    ASSERT_TRUE(std::holds_alternative<ReportFilesHold>(hold));
    EXPECT_TRUE(std::get<ReportFilesHold>(hold).Holds());
    EXPECT_EQ(testing::TakeInAnotherProcess("VELTA-report.txt"),
              testing::OtherProcessTake::kRefusedByUs);
  }
  // Made by the hold and left empty by the run: gone again.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "VELTA-report.txt"));
}

TEST_F(ReportsTest, AFileThatCannotBeWrittenIsLogged) {
  // A directory at the file's path makes the write fail, and the same is done for the number file
  // below.
  std::filesystem::create_directory(dir.Path() / "VELTA-report.txt");
  EnableReport();
  WriteReportLine("lost");
  std::filesystem::create_directory(dir.Path() / "VELTA-sample-no.txt");
  WriteSampleNumberFile(3);
  // Each failing file is logged once, by name.
  EXPECT_THAT(FileLog(), ElementsAre("*** Can not write 'VELTA-report.txt' ***",
                                     "*** Can not write 'VELTA-sample-no.txt' ***"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "VELTA-sample-no.txt.new"));
}

}  // namespace
}  // namespace corvex

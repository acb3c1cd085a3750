/*
 * Tests the logging module. Each message becomes a time-stamped line ending in CR LF, which goes
 * to a log file and, unless it is file-only or the pane is suspended, to a pane shown through the
 * installed shell. A log file opens with a heading line that names it by its full path, and the
 * close marker ends it so that the next message starts a new file. The fixture calls ResetLog and
 * ResetWriteFailures both before and after every test, so a file path, a suspension, pane lines or
 * recorded failures never pass from one test to the next. EventShell installs itself over the
 * current shell for its lifetime and records, in order, every box, pane update and logged entry
 * the log produces.
 */
#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "files/write_failures.h"
#include "recording_shell.h"
#include "shell/shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Log text with the time stamps taken off, after checking that every line has one.
std::string Unstamped(const std::string& text) {
  // The pattern matches a two-digit hh:mm:ss, a dot, three digits and a tab, at the start of the
  // text or just after a newline, and the "$1" puts that newline back. For example
  // "09:05:03.042\tfirst\r\n09:05:03.050\tsecond\r\n" becomes "first\r\nsecond\r\n". A line inside
  // one message that follows its own CR LF has no stamp and passes unchanged.
  static const std::regex kStamp("(^|\n)[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t");
  return std::regex_replace(text, kStamp, "$1");
}

class LogTest : public ::testing::Test {
 protected:
  // Resetting here as well as in TearDown means a test starts from the default file name, an open
  // pane and no recorded write failures, whatever ran before it.
  void SetUp() override {
    ResetLog();
    ResetWriteFailures();
  }
  void TearDown() override {
    ResetLog();
    ResetWriteFailures();
  }

  // Reads the default log file out of the temporary directory, so the tests depend on the log's
  // relative file name resolving inside dir_.
  [[nodiscard]] std::string LogFile() const { return dir_.ReadFile(std::string(kLogFileName)); }
  // A file's first line, which names it by its full path.
  [[nodiscard]] std::string HeadingLine(const std::string& name = std::string(kLogFileName)) const {
    // The path is built from dir_ and the given name, so "logs/run.log" gives <dir_>/logs/run.log,
    // which is also the heading the log must write for "logs/../logs/run.log".
    return std::string(kLogFileHeading) + (dir_.Path() / name).string() + "\r\n";
  }
  // The file's lines after that heading, which must be there.
  [[nodiscard]] std::string WithoutHeading(const std::string& file) const {
    // end is the index just past the first CR LF. The heading is unstamped before it is compared,
    // so it matches whether or not the log stamps it.
    const std::size_t end = file.find("\r\n") + 2;
    // A missing heading comes back as a marked string rather than failing here, so the mismatch
    // shows in the caller's expected-versus-actual output.
    if (Unstamped(file.substr(0, end)) != HeadingLine()) return "<no heading> " + file;
    return file.substr(end);
  }

  testing::TempDir dir_;
  // The tests read paneText, paneUpdates and BoxTexts from this shell to see what reached the pane
  // and which boxes were shown.
  testing::RecordingShell shell_;
};

TEST_F(LogTest, MessageGoesToFileAndPaneAsTheSameStampedLine) {
  LogMessage("Port COM12");

  // Read while the file is still open: every line is flushed as it is written.
  EXPECT_THAT(WithoutHeading(LogFile()),
              MatchesRegex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9]{3}\tPort COM12\r\n"));
  // The pane holds exactly the file's body, stamp included, so both must use the same stamp for
  // the line.
  EXPECT_EQ(LogPaneText(), WithoutHeading(LogFile()));
  EXPECT_EQ(shell_.paneText, WithoutHeading(LogFile()));
  // One message causes exactly one pane update.
  EXPECT_EQ(shell_.paneUpdates, 1);
}

TEST_F(LogTest, FirstMessageOfARunReplacesTheEarlierFile) {
  // Leaves a file from an earlier run; the first message must truncate it rather than append to
  // it.
  std::ofstream(std::string(kLogFileName)) << "last run\r\n";
  LogMessage("this run");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "this run\r\n");
}

// A window started from the desktop menu works in the home folder; the file says where it is.
TEST_F(LogTest, TheFilesFirstLineNamesItByItsFullPathAndStaysOutOfThePane) {
  std::filesystem::create_directory(dir_.Path() / "logs");
  SetLogFilePath("logs/../logs/run.log");
  LogMessage("first");
  EXPECT_EQ(Unstamped(dir_.ReadFile("logs/run.log")), HeadingLine("logs/run.log") + "first\r\n");
  EXPECT_EQ(Unstamped(LogPaneText()), "first\r\n");
  // Opening a file at a new path shows no box when it succeeds.
  EXPECT_THAT(shell_.BoxTexts(), IsEmpty());
}

TEST_F(LogTest, FileOnlyMessageLeavesThePaneAlone) {
  LogMessage("shown");
  // A second argument of 1 makes the message file-only: it is written to the file, but the pane
  // text and the update count stay as they were.
  LogMessage("--> 0108000304FF0000", 1);
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "shown\r\n--> 0108000304FF0000\r\n");
  EXPECT_EQ(Unstamped(LogPaneText()), "shown\r\n");
  EXPECT_EQ(shell_.paneUpdates, 1);
}

TEST_F(LogTest, MessagesWhileSuspendedReachTheFileOnlyAndStayOutOfThePane) {
  LogMessage("before");
  SuspendLogPane();
  LogMessage("during");
  ResumeLogPane();
  // Resuming does not by itself refresh the pane, so the count is still the one update from
  // "before".
  EXPECT_EQ(shell_.paneUpdates, 1);
  LogMessage("after");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "before\r\nduring\r\nafter\r\n");
  // "during" is in the file but never reaches the pane, even after the pane is resumed.
  EXPECT_EQ(Unstamped(shell_.paneText), "before\r\nafter\r\n");
}

TEST_F(LogTest, CloseMarkerIsWrittenNowhereAndTheNextMessageStartsAFreshFile) {
  LogMessage("first");
  // The marker closes the file and is written neither to the file nor to the pane.
  LogMessage(kLogCloseMarker);
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "first\r\n");
  EXPECT_EQ(Unstamped(LogPaneText()), "first\r\n");
  EXPECT_EQ(shell_.paneUpdates, 1);

  LogMessage("second");
  // The reopened file is truncated, so it holds only "second", while the pane keeps the lines of
  // both files.
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "second\r\n");
  EXPECT_EQ(Unstamped(LogPaneText()), "first\r\nsecond\r\n");
}

TEST_F(LogTest, FileThatCannotBeCreatedIsToldOnceAndLosesItsLinesUntilTheNextReopen) {
  // A directory in the file's place defeats the open even for a privileged user.
  std::filesystem::create_directory(dir_.Path() / kLogFileName);
  // The open fails here, and the single box is shown on this first attempt.
  LogMessage("lost");
  std::filesystem::remove(dir_.Path() / kLogFileName);
  LogMessage("lost too");  // no new attempt before the close marker
  // The directory has been removed, but no new open is tried, so no file appears.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / kLogFileName));
  // The box shows the file name followed by the system's description of the failure.
  EXPECT_THAT(shell_.BoxTexts(), ElementsAre("cannot write 'rfid-reader.log': Is a directory"));
  // Lines that cannot be written to the file still reach the pane.
  EXPECT_EQ(Unstamped(LogPaneText()), "lost\r\nlost too\r\n");

  // After the close marker the next message tries the open again, and it now succeeds.
  LogMessage(kLogCloseMarker);
  LogMessage("kept");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "kept\r\n");
}

TEST_F(LogTest, TextWithItsOwnLineBreaksIsWrittenUnchanged) {
  // The embedded CR LF is copied as is; only one stamp goes in front and one CR LF is added at the
  // end.
  LogMessage("Reply:\r\n[E0070000FFFFFFFF]");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "Reply:\r\n[E0070000FFFFFFFF]\r\n");
  EXPECT_EQ(LogPaneText(), WithoutHeading(LogFile()));
}

TEST_F(LogTest, HundredAndFirstMessageDropsTheThirteenOldestPaneLines) {
  // After the 101st message the pane drops its 13 oldest lines, leaving 88 lines: messages 14 to
  // 101.
  for (int number = 1; number <= 101; ++number) {
    LogMessage("message " + std::to_string(number));
  }

  // The pane lines are the file's lines; it keeps everything after the 13th CR LF.
  const std::string file = WithoutHeading(LogFile());
  std::size_t cut = 0;
  for (int line = 0; line < 13; ++line) {
    // Each pass moves past one more CR LF, so after 13 passes cut is where message 14 starts in
    // the file body.
    cut = file.find("\r\n", cut) + 2;
  }
  EXPECT_EQ(LogPaneText(), file.substr(cut));
  EXPECT_TRUE(Unstamped(LogPaneText()).starts_with("message 14\r\n"));
}

TEST_F(LogTest, ClearLogShowsOneBlankAndTheNextMessageAlone) {
  LogMessage("old");
  // Clearing leaves one blank rather than an empty pane, and that counts as a second pane update.
  ClearLog();
  EXPECT_EQ(shell_.paneText, " ");
  EXPECT_EQ(LogPaneText(), " ");
  EXPECT_EQ(shell_.paneUpdates, 2);

  // The next message replaces the blank. The file is not touched by ClearLog and still holds
  // "old".
  LogMessage("new");
  EXPECT_EQ(Unstamped(shell_.paneText), "new\r\n");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "old\r\nnew\r\n");
}

TEST_F(LogTest, FileGoesWhereItsPathSaysUntilTheLogIsReset) {
  // An absolute path is used as given, and the default file is never created.
  SetLogFilePath((dir_.Path() / "elsewhere.log").string());
  LogMessage("here");
  EXPECT_EQ(Unstamped(dir_.ReadFile("elsewhere.log")), HeadingLine("elsewhere.log") + "here\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / kLogFileName));
}

TEST_F(LogTest, ResetLogReturnsToTheStartState) {
  LogMessage("earlier test");
  SuspendLogPane();
  SetLogFilePath("earlier.log");
  // ResetLog drops the suspension, the pane lines and the earlier.log path, so "fresh" goes to a
  // new default file and shows alone in the pane.
  ResetLog();

  LogMessage("fresh");
  EXPECT_EQ(Unstamped(LogPaneText()), "fresh\r\n");
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "fresh\r\n");
}

// Records boxes and pane updates in the order they happen.
class EventShell final : public Shell {
 public:
  // Saves the shell that is current and installs this one. The destructor puts the saved shell
  // back, so nested shells must be destroyed in the reverse order of their creation. Copying is
  // deleted so that only one object restores each saved shell.
  EventShell() : previous_(&CurrentShell()) { InstallShell(this); }
  EventShell(const EventShell&) = delete;
  EventShell& operator=(const EventShell&) = delete;
  ~EventShell() override { InstallShell(previous_); }

  // The log uses this name as the caption of its boxes, as the "box corvex-probe:" event shows.
  [[nodiscard]] std::string ApplicationName() const override { return "corvex-probe"; }
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override {
    // Records the caption, the text and whether only an OK button was asked for, then answers OK
    // at once as if the box were dismissed.
    events.push_back("box " + caption + ": " + text +
                     (buttons == BoxButtons::kOk ? " [OK]" : " [other buttons]"));
    return BoxAnswer::kOk;
  }
  void ShowLogPane(const std::string& text) override {
    events.push_back("pane " + Unstamped(text));
  }
  void PortListChanged() override {}
  void MessageLogged(const LogEntry& entry) override {
    // Maps LogEntry kinds 0 to 3 to names; at() throws for a kind outside that range. An empty
    // paneLine marks a message that did not reach the pane.
    static constexpr std::array<const char*, 4> kKinds = {"trace", "failure", "notice", "error"};
    events.push_back(
        "logged " + std::string(kKinds.at(static_cast<std::size_t>(entry.kind))) + " " +
        std::string(entry.text) +
        (entry.paneLine.empty() ? " (file only)" : " = " + Unstamped(std::string(entry.paneLine))));
  }

  // The events of one kind ("box", "pane", "logged").
  [[nodiscard]] std::vector<std::string> Events(const std::string& kind) const {
    std::vector<std::string> chosen;
    for (const auto& event : events) {
      // The trailing blank keeps a kind from matching a longer word that begins with it.
      if (event.starts_with(kind + " ")) chosen.push_back(event);
    }
    return chosen;
  }

  std::vector<std::string> events;

 private:
  // The shell that was current when this one was built; the destructor reinstalls it.
  Shell* previous_;
};

TEST_F(LogTest, ShowErrorLogsItsTextOnlyAfterTheBoxIsDismissed) {
  EventShell shell;
  ShowError("Please, set Protocol");
  // The box comes first and the pane line and logged entry come after it, so the error enters the
  // log only once ShowMessageBox has returned.
  EXPECT_THAT(
      shell.events,
      ElementsAre("box corvex-probe: Please, set Protocol [OK]", "pane Please, set Protocol\r\n",
                  "logged error Please, set Protocol = Please, set Protocol\r\n"));
  EXPECT_EQ(Unstamped(LogFile()), HeadingLine() + "Please, set Protocol\r\n");
}

TEST_F(LogTest, EveryMessageReachesTheShellOnceWithItsKindAndItsPaneLine) {
  EventShell shell;
  LogMessage("COM3");
  LogMessage("--> 0108000304FF0000", 1);
  LogFailure("Please, set Protocol");
  LogFailure("*** Read TIMEOUT ***", 1);
  LogNotice("COM3 (/dev/ttyUSB3): missing");
  SuspendLogPane();
  LogNotice("while suspended");
  ResumeLogPane();
  LogMessage(kLogCloseMarker);
  // Seven calls give six events. File-only messages and messages sent while the pane is suspended
  // both arrive with an empty pane line, and the close marker produces no event at all.
  EXPECT_THAT(
      shell.Events("logged"),
      ElementsAre("logged trace COM3 = COM3\r\n", "logged trace --> 0108000304FF0000 (file only)",
                  "logged failure Please, set Protocol = Please, set Protocol\r\n",
                  "logged failure *** Read TIMEOUT *** (file only)",
                  "logged notice COM3 (/dev/ttyUSB3): missing = COM3 (/dev/ttyUSB3): "
                  "missing\r\n",
                  "logged notice while suspended (file only)"));
}

}  // namespace
}  // namespace corvex

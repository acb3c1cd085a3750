// The "NFC-PP" page against two linked boards of one corvex-board, with corvex-cli at the other
// end of the link: the page as initiator sends a file to nfc-target, and as target receives one
// from nfc-send into "Save in", each with its indicators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interactive_process.h"
#include "main_window_fixture.h"
#include "pages/tabnfc.h"
#include "tabs/page_kind.h"
#include "text/sha256.h"

namespace corvex {
namespace {

using namespace gui::tabnfc;
using ::testing::HasSubstr;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

class NfcPageBoardTest : public testing::MainWindowFixture {
 protected:
  // The window's board is COM3, corvex-cli's COM4.
  void SetUp() override {
    StartBoard(3, {"--com", "4", "--trace", (dir.Path() / "com4.trace").string()});
    OpenMainWindow("COM3");
    ClickTab(gui::PageIndex(gui::PageKind::kNfc));
  }

  [[nodiscard]] gui::Dialog& Page() const { return PageAt(gui::PageIndex(gui::PageKind::kNfc)); }

  [[nodiscard]] QColor Colour(int id) const {
    const QImage image = Page().Control(id)->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  void StartCli(const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"--port-dir", dir.Path().string(),
                                          "--port",     "COM4",
                                          "--log",      (dir.Path() / "cli.log").string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    cli_.emplace(CORVEX_CLI_EXECUTABLE, arguments);
  }

  // Target mode, receiving into `folder`.
  void StartTarget(const std::filesystem::path& folder) {
    Click(Page(), kTarget);
    QTest::keyClicks(Page().ControlAs<QLineEdit>(kSaveIn), QString::fromStdString(folder.string()));
    Click(Page(), kSetProtocol);
  }

  // nfc-target on COM4, ready once its board has been told its identifier.
  void StartTargetProgram() {
    std::filesystem::create_directory(dir.Path() / "in");
    StartCli({"nfc-target", "--save-in", (dir.Path() / "in").string()});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dir.ReadFile("com4.trace").find("D40DD40C") != std::string::npos; }, 5000));
  }

  // Sends `path` from nfc-send and waits for its end, while the page's receiver runs on this
  // thread's events; nfc-send's result.
  testing::ProcessResult SendFromCli(const std::string& path) {
    StartCli({"nfc-send", path});
    testing::ProcessResult result;
    std::atomic<bool> done = false;
    std::thread waiter([&] {
      result = cli_->Finish();
      done = true;
    });
    while (!done) QTest::qWait(20);
    waiter.join();
    return result;
  }

  std::optional<testing::InteractiveProcess> cli_;
};

TEST_F(NfcPageBoardTest, InitiatorConnectsAndSendsAFileToATargetProgram) {
  std::filesystem::create_directory(dir.Path() / "in");
  StartCli({"nfc-target", "--save-in", (dir.Path() / "in").string()});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return dir.ReadFile("com4.trace").find("D40DD40C") != std::string::npos; }, 5000));

  Click(Page(), kConnect);
  EXPECT_EQ(Page().ItemText(kConnect), "Disconnect");
  EXPECT_EQ(Colour(kConnectedIndicator), kGreen);
  EXPECT_TRUE(Page().IsControlEnabled(kSend));

  const std::string path = dir.WriteBinaryFile("page.bin", 500);
  Page().SetItemText(kFileToSend, path);
  Click(Page(), kSend);
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  const std::string digest = Sha256OfFile(path).value();
  EXPECT_EQ(cli_->ReadLine(), "file\tpage.bin\t500\t500\t" + digest);
  EXPECT_THAT(FileLog(), ::testing::Contains("    No retries."));

  Click(Page(), kConnect);
  EXPECT_EQ(Page().ItemText(kConnect), "Connect");
  EXPECT_EQ(Colour(kConnectedIndicator), kRed);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NfcPageBoardTest, TargetReceivesAFileFromASenderProgramIntoSaveIn) {
  const auto folder = dir.Path() / "received";
  std::filesystem::create_directory(folder);
  Click(Page(), kTarget);
  QTest::keyClicks(Page().ControlAs<QLineEdit>(kSaveIn), QString::fromStdString(folder.string()));
  Click(Page(), kSetProtocol);
  ASSERT_TRUE(Page().IsTimerRunning(kReceiveTimer));

  const std::string path = dir.WriteBinaryFile("sent.bin", 1000);
  StartCli({"nfc-send", path});
  // The link comes up, the file arrives, the link goes down: both indicators go green on the
  // way and are red at the end.
  bool connectedSeen = false;
  bool transmittingSeen = false;
  const bool ended = QTest::qWaitFor(
      [&] {
        connectedSeen = connectedSeen || Colour(kConnectedIndicator) == kGreen;
        transmittingSeen = transmittingSeen || Colour(kTransmittingIndicator) == kGreen;
        return std::filesystem::exists(folder / "sent.bin") && connectedSeen &&
               Colour(kConnectedIndicator) == kRed;
      },
      10000);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(transmittingSeen);
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  const auto sent = cli_->Finish();
  EXPECT_EQ(sent.exitStatus, 0) << sent.err;
  EXPECT_THAT(sent.out, HasSubstr("DONE; 1000 bytes transfered in "));
  EXPECT_EQ(Sha256OfFile(folder / "sent.bin"), Sha256OfFile(path));
  EXPECT_TRUE(boxes.shown.empty());
}

// Leaving NFC ("00F") ends the link on the board, so the page shows it ended, however it left.
TEST_F(NfcPageBoardTest, LeavingNfcShowsTheLinkEnded) {
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"Set Protocol", [&] { Click(Page(), kSetProtocol); }},
      {"another protocol's page",
       [&] {
         ClickTab(gui::PageIndex(gui::PageKind::k15693));
         ClickTab(gui::PageIndex(gui::PageKind::kNfc));
       }},
  };
  StartTargetProgram();
  for (const auto& [way, leave] : ways) {
    Click(Page(), kConnect);
    ASSERT_EQ(Page().ItemText(kConnect), "Disconnect") << way;
    ASSERT_EQ(Colour(kConnectedIndicator), kGreen) << way;
    leave();
    EXPECT_EQ(Page().ItemText(kConnect), "Connect") << way;
    EXPECT_EQ(Colour(kConnectedIndicator), kRed) << way;
    EXPECT_FALSE(Page().IsControlEnabled(kSend)) << way;
  }
  EXPECT_THAT(boxes.Texts(), ::testing::IsEmpty());
}

// The target's page shows each file as it was written and says when a transfer is over, and the
// log stays text whatever the files hold.
TEST_F(NfcPageBoardTest, TargetShowsEachFileAsWrittenAndKeepsTheLogText) {
  const auto folder = dir.Path() / "received";
  std::filesystem::create_directory(folder);
  StartTarget(folder);
  const std::string path = dir.WriteBinaryFile("sent.bin", 300);
  for (const std::string written : {"sent.bin", "sent (1).bin"}) {
    const auto sent = SendFromCli(path);
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Page().ItemText(kReceiveStatus) == written + ": 300 bytes, complete"; }, 5000))
        << Page().ItemText(kReceiveStatus);
    EXPECT_EQ(Sha256OfFile(folder / written), Sha256OfFile(path));
    EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  }
  const std::string log = dir.ReadFile("rfid-reader.log");
  EXPECT_THAT(log, HasSubstr("..002+ len=74, data='"));
  EXPECT_TRUE(std::ranges::all_of(log, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7F) || c == '\t' || c == '\r' || c == '\n';
  }));
  EXPECT_TRUE(boxes.shown.empty());
}

// A "Save in" that cannot take files is named as the target starts, and a transfer refused for
// it ends on the page as on the sender's side.
TEST_F(NfcPageBoardTest, ASaveInFolderThatIsMissingIsNamedAsTheTargetStarts) {
  const auto folder = dir.Path() / "missing";
  StartTarget(folder);
  EXPECT_THAT(boxes.Texts(),
              ::testing::ElementsAre("Can not save received files in " + folder.string() +
                                     ": No such file or directory"));
  const auto sent = SendFromCli(dir.WriteBinaryFile("sent.bin", 100));
  EXPECT_EQ(sent.exitStatus, 1);
  EXPECT_THAT(sent.out, HasSubstr("INCOMPLETE"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Colour(kTransmittingIndicator) == kRed; }, 2000));
}

// Only something that sets the chip up anew ends the target's listening: showing another page
// does not, entering a page that takes the chip out of NFC does.
TEST_F(NfcPageBoardTest, TheTargetListensUntilTheChipIsSetUpAnew) {
  const auto folder = dir.Path() / "received";
  std::filesystem::create_directory(folder);
  StartTarget(folder);
  ClickTab(gui::PageIndex(gui::PageKind::kRegisters));
  const std::string path = dir.WriteBinaryFile("sent.bin", 500);
  const auto sent = SendFromCli(path);
  EXPECT_EQ(sent.exitStatus, 0) << sent.err;
  EXPECT_EQ(Sha256OfFile(folder / "sent.bin"), Sha256OfFile(path));
  EXPECT_TRUE(Page().IsTimerRunning(kReceiveTimer));
  ClickTab(gui::PageIndex(gui::PageKind::k15693));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Page().IsTimerRunning(kReceiveTimer); }, 2000));
}

}  // namespace
}  // namespace corvex

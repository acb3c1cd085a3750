// The "NFC-PP" page against two linked boards of one corvex-board, with corvex-cli at the other
// end of the link: the page as initiator sends a file to nfc-target, and as target receives one
// from nfc-send into "Save in", each with its indicators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

}  // namespace
}  // namespace corvex

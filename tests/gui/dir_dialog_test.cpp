// The folder chooser, answered from inside its own event loop as a user would answer it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dirdialog/dirdialog2.h"
#include "dirdialog/folder_chooser.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using gui::CDirDialog2;
using gui::FolderChooser;
using ::testing::ElementsAre;

// What the chooser's OK button does, clicked as the user clicks it.
void Choose(FolderChooser& shown) {
  auto* ok = shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  // ASSERT_TRUE in a void function returns from it alone, so a disabled OK button fails the test
  // and skips the click.
  ASSERT_TRUE(ok->isEnabled()) << "nothing is chosen";
  ok->click();
}

// Every file and folder below `folder`, relative to it.
std::vector<std::string> Contents(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  // recursive_directory_iterator throws on a missing folder, so a folder that was never made
  // counts as empty.
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    found.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  return found;
}

class DirDialogTest : public ::testing::Test {
 protected:
  DirDialogTest() {
    // Every test gets `root/inner/deeper` and a sibling `outside`, both under the temp dir, so
    // root and non-root folders sit side by side.
    std::filesystem::create_directories(dir.Path() / "root" / "inner" / "deeper");
    std::filesystem::create_directories(dir.Path() / "outside");
  }

  [[nodiscard]] std::string PathOf(const std::string& relative) const {
    // cleanPath drops the trailing separator that `/ ""` adds, so PathOf("") is the temp dir
    // itself and matches the chooser's path strings.
    return QDir::cleanPath(QString::fromStdString((dir.Path() / relative).string())).toStdString();
  }

  // Runs `answer` on the chooser once it is up (from inside its event loop, as DoBrowse blocks);
  // shownTitle gets its title and openedAt the folder chosen as it opened.
  void WhenShown(std::function<void(FolderChooser&)> answer) {
    // A fresh timer replaces any earlier one, which is destroyed; both runs in the settings test
    // rely on this.
    poll_ = std::make_unique<QTimer>();
    QObject::connect(poll_.get(), &QTimer::timeout, [this, answer = std::move(answer)] {
      auto* chooser = qobject_cast<FolderChooser*>(QApplication::activeModalWidget());
      // The timer keeps polling every 5 ms until the modal widget on top is a FolderChooser.
      if (chooser == nullptr) return;
      // The timer is stopped before `answer` runs, so the chooser is answered only once even if
      // `answer` spins the event loop.
      poll_->stop();
      shownTitle = chooser->windowTitle().toStdString();
      openedAt = chooser->ChosenFolder().toStdString();
      answer(*chooser);
    });
    poll_->start(5);
  }

  testing::TempDir dir;
  CDirDialog2 chooser;
  std::string shownTitle;
  std::string openedAt;

 private:
  std::unique_ptr<QTimer> poll_;
};

TEST_F(DirDialogTest, CancelReturnsZeroAndKeepsTheSelectedPath) {
  chooser.selectedPath = "/earlier/choice";
  WhenShown([](FolderChooser& shown) { shown.reject(); });
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "/earlier/choice");
  // No title was set, so the chooser shows "Open".
  EXPECT_EQ(shownTitle, "Open");
}

TEST_F(DirDialogTest, ChoosingAFolderReturnsItsFullPath) {
  chooser.title = "Save in";
  WhenShown([this](FolderChooser& shown) {
    EXPECT_TRUE(shown.SelectFolder(QString::fromStdString(PathOf("root/inner"))));
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root/inner"));
  EXPECT_EQ(chooser.imageIndex, CDirDialog2::kNoImageIndex);
  EXPECT_EQ(shownTitle, "Save in");
}

TEST_F(DirDialogTest, WithoutARootOrInitialFolderItOpensOnTheCurrentFolder) {
  WhenShown([](FolderChooser& shown) { Choose(shown); });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  // With neither root nor initial folder set, the chooser opens on the temp dir and OK returns it
  // unchanged.
  EXPECT_EQ(openedAt, PathOf(""));
  EXPECT_EQ(chooser.selectedPath, PathOf(""));
}

TEST_F(DirDialogTest, InitialFolderIsSelectedAsTheChooserOpens) {
  chooser.initialFolder = PathOf("root/inner/deeper");
  WhenShown([](FolderChooser& shown) { Choose(shown); });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(openedAt, PathOf("root/inner/deeper"));
  EXPECT_EQ(chooser.selectedPath, PathOf("root/inner/deeper"));
}

TEST_F(DirDialogTest, TheRootIsTheTreesOneTopFolderAndWhereTheChooserOpens) {
  chooser.rootFolder = PathOf("root");
  std::vector<std::string> topFolders;
  WhenShown([&topFolders](FolderChooser& shown) {
    const auto* tree = shown.findChild<QTreeView*>();
    const QAbstractItemModel* model = tree->model();
    // Only rows directly under the tree's root index are read, so this sees the top level the user
    // sees.
    for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
      topFolders.push_back(model->index(row, 0, tree->rootIndex()).data().toString().toStdString());
    }
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_THAT(topFolders, ElementsAre("root"));
  EXPECT_EQ(openedAt, PathOf("root"));
  EXPECT_EQ(chooser.selectedPath, PathOf("root"));
}

TEST_F(DirDialogTest, NoFolderOutsideTheRootCanBeChosen) {
  chooser.rootFolder = PathOf("root");
  WhenShown([this](FolderChooser& shown) {
    // The sibling, the root's parent and the filesystem root are all refused.
    for (const std::string& outside : {PathOf("outside"), PathOf(""), std::string("/")}) {
      EXPECT_FALSE(shown.SelectFolder(QString::fromStdString(outside))) << outside;
    }
    EXPECT_TRUE(shown.SelectFolder(QString::fromStdString(PathOf("root/inner"))));
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root/inner"));
}

TEST_F(DirDialogTest, InitialFolderOutsideTheRootIsIgnored) {
  chooser.rootFolder = PathOf("root");
  chooser.initialFolder = PathOf("outside");
  WhenShown([](FolderChooser& shown) { Choose(shown); });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  // The initial folder lies outside the root, so the chooser opens on the root and that is what OK
  // returns.
  EXPECT_EQ(chooser.selectedPath, PathOf("root"));
}

TEST_F(DirDialogTest, ARootThatIsNoFolderFailsWithoutAChooser) {
  chooser.rootFolder = PathOf("missing");
  // No WhenShown is set up here: if a chooser did open, nothing would answer it and DoBrowse would
  // block.
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "");
}

TEST_F(DirDialogTest, AFolderThatVanishedBeforeTheChoiceIsNotChosen) {
  WhenShown([this](FolderChooser& shown) {
    EXPECT_TRUE(shown.SelectFolder(QString::fromStdString(PathOf("outside"))));
    // The folder is deleted after it was selected, and done(Accepted) accepts without the OK
    // button's enabled check.
    std::filesystem::remove(PathOf("outside"));
    shown.done(QDialog::Accepted);
  });
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "");
}

// What the toolkit's own file dialog leaves behind in a user's settings after a run.
constexpr const char* kEarlierRunState = R"([FileDialog]
history=file:///earlier/run
lastVisited=file://%1
shortcuts=file:///earlier/run
)";

TEST_F(DirDialogTest, KeepsNothingBetweenRunsAndReadsNothingAnEarlierRunLeft) {
  // TempDir points XDG_CONFIG_HOME below the test's home, as TempDirTest checks, so this file
  // cannot touch a real user's settings.
  const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::create_directories(config);
  const std::string earlier =
      QString(kEarlierRunState).arg(QString::fromStdString(PathOf("outside"))).toStdString();
  // The planted settings name `outside` as the last visited folder, so a chooser that read them
  // would open there.
  std::ofstream(config / "QtProject.conf") << earlier;

  // Two runs: the second would see anything the first run saved.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    WhenShown([this](FolderChooser& shown) {
      EXPECT_TRUE(shown.SelectFolder(QString::fromStdString(PathOf("root/inner"))));
      Choose(shown);
    });
    EXPECT_EQ(chooser.DoBrowse(), 1);
    // Both runs open on the temp dir, not the planted last-visited folder.
    EXPECT_EQ(openedAt, PathOf(""));
  }
  // Afterwards the config folder holds only the planted file, byte for byte, and no cache or local
  // data was written.
  EXPECT_THAT(Contents(config), ElementsAre("QtProject.conf"));
  std::ifstream kept(config / "QtProject.conf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), earlier);
  EXPECT_THAT(Contents(dir.Path() / ".cache"), ::testing::IsEmpty());
  EXPECT_THAT(Contents(dir.Path() / ".local"), ::testing::IsEmpty());
}

TEST(TempDirTest, IsTheHomeOfTheTestThatMadeItUntilItGoes) {
  // An optional keeps an unset HOME apart from an empty one, so restoring an unset HOME is checked
  // too.
  const auto Home = [] {
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::optional<std::string>(home) : std::nullopt;
  };
  const auto before = Home();
  {
    testing::TempDir dir;
    const std::string home = dir.Path().string();
    EXPECT_EQ(Home(), home);
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), home + "/.config");
    EXPECT_EQ(QDir::homePath().toStdString(), home);
  }
  EXPECT_EQ(Home(), before);
}

}  // namespace
}  // namespace corvex

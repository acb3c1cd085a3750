// The folder chooser, answered from inside its own event loop as a user would answer it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "dirdialog/dirdialog2.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using gui::CDirDialog2;

// What the chooser's Choose button does: takes the selected (or typed) folder after checking it.
void Choose(QFileDialog& shown) { static_cast<QDialog&>(shown).accept(); }

class DirDialogTest : public ::testing::Test {
 protected:
  DirDialogTest() {
    std::filesystem::create_directories(dir.Path() / "root" / "inner" / "deeper");
    std::filesystem::create_directories(dir.Path() / "outside");
  }

  [[nodiscard]] std::string PathOf(const std::string& relative) const {
    return QDir::cleanPath(QString::fromStdString((dir.Path() / relative).string())).toStdString();
  }

  // Runs `answer` on the chooser once it is up (from inside its event loop, as DoBrowse blocks);
  // shownTitle gets its title.
  void WhenShown(std::function<void(QFileDialog&)> answer) {
    poll_ = std::make_unique<QTimer>();
    QObject::connect(poll_.get(), &QTimer::timeout, [this, answer = std::move(answer)] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr) return;
      poll_->stop();
      shownTitle = chooser->windowTitle().toStdString();
      answer(*chooser);
    });
    poll_->start(5);
  }

  testing::TempDir dir;
  CDirDialog2 chooser;
  std::string shownTitle;

 private:
  std::unique_ptr<QTimer> poll_;
};

TEST_F(DirDialogTest, CancelReturnsZeroAndKeepsTheSelectedPath) {
  chooser.selectedPath = "/earlier/choice";
  WhenShown([](QFileDialog& shown) { shown.reject(); });
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "/earlier/choice");
  EXPECT_EQ(shownTitle, "Open");
}

TEST_F(DirDialogTest, ChoosingAFolderReturnsItsFullPath) {
  chooser.title = "Save in";
  WhenShown([this](QFileDialog& shown) {
    shown.selectFile(QString::fromStdString(PathOf("root/inner")));
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root/inner"));
  EXPECT_EQ(chooser.imageIndex, CDirDialog2::kNoImageIndex);
  EXPECT_EQ(shownTitle, "Save in");
}

TEST_F(DirDialogTest, InitialFolderIsSelectedAsTheChooserOpens) {
  chooser.initialFolder = PathOf("root/inner/deeper");
  WhenShown([](QFileDialog& shown) { Choose(shown); });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root/inner/deeper"));
}

TEST_F(DirDialogTest, RootIsWhereTheChooserOpens) {
  chooser.rootFolder = PathOf("root");
  std::string opened;
  WhenShown([&opened](QFileDialog& shown) {
    opened = QDir::cleanPath(shown.directory().absolutePath()).toStdString();
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(opened, PathOf("root"));
  EXPECT_EQ(chooser.selectedPath, PathOf("root"));
}

TEST_F(DirDialogTest, GoingUpFromTheRootStaysInIt) {
  chooser.rootFolder = PathOf("root");
  WhenShown([](QFileDialog& shown) {
    if (auto* up = shown.findChild<QToolButton*>("toParentButton")) {
      up->click();
    } else {
      ADD_FAILURE() << "the chooser has no button that goes up";
    }
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root"));
}

TEST_F(DirDialogTest, AFolderOutsideTheRootIsNotChosen) {
  chooser.rootFolder = PathOf("root");
  chooser.selectedPath = "/earlier/choice";
  WhenShown([this](QFileDialog& shown) {
    shown.selectFile(QString::fromStdString(PathOf("outside")));
    Choose(shown);
  });
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "/earlier/choice");
}

TEST_F(DirDialogTest, InitialFolderOutsideTheRootIsIgnored) {
  chooser.rootFolder = PathOf("root");
  chooser.initialFolder = PathOf("outside");
  WhenShown([](QFileDialog& shown) { Choose(shown); });
  EXPECT_EQ(chooser.DoBrowse(), 1);
  EXPECT_EQ(chooser.selectedPath, PathOf("root"));
}

TEST_F(DirDialogTest, ARootThatIsNoFolderFailsWithoutAChooser) {
  chooser.rootFolder = PathOf("missing");
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "");
}

TEST_F(DirDialogTest, AFolderThatVanishedBeforeTheChoiceIsNotChosen) {
  WhenShown([this](QFileDialog& shown) {
    shown.selectFile(QString::fromStdString(PathOf("outside")));
    std::filesystem::remove(PathOf("outside"));
    static_cast<QDialog&>(shown).done(QDialog::Accepted);
  });
  EXPECT_EQ(chooser.DoBrowse(), 0);
  EXPECT_EQ(chooser.selectedPath, "");
}

}  // namespace
}  // namespace corvex

// "Explain this line" in the log pane's menu: the frame or reply under the mouse, with its
// partner, decoded in a box of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <ostream>
#include <string>
#include <vector>

#include "app/corvexdlg.h"
#include "app/explain_line_box.h"
#include "log/log.h"
#include "main_window_fixture.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kExplainEntry = "Explain this line";

// What the menu offered, and the box the entry opened, if any.
struct MenuVisit {
  bool entryEnabled = false;
  std::vector<QString> actionNames;
  QPointer<gui::ExplainLineBox> box;
};

class ExplainLineTest : public testing::MainWindowFixture {
 protected:
  // The window as it opens without a board (its port search fills the pane, which scrolls to its
  // end), then a register read with its two-line reply, and a message.
  void SetUp() override {
    OpenMainWindow();
    LogMessage("--> 010900030412000000");
    LogMessage("<-- [21]\r\n");
    LogMessage("Ready");
  }

  [[nodiscard]] QPlainTextEdit& Pane() const {
    return *Window().ControlAs<QPlainTextEdit>(gui::kLogPaneId);
  }

  // The pane line (from 0) that reads `text` after its time stamp; -1 when there is none.
  [[nodiscard]] int LineOf(const QString& text) const {
    for (QTextBlock block = Pane().document()->begin(); block.isValid(); block = block.next()) {
      if (block.text().section('\t', 1) == text) return block.blockNumber();
    }
    return -1;
  }

  // Right-clicks `line` of the pane and, with the menu open, clicks the entry, as the user would.
  MenuVisit ChooseExplainAt(int line) {
    QPlainTextEdit& pane = Pane();
    const QPoint where =
        pane.cursorRect(QTextCursor(pane.document()->findBlockByNumber(line))).center();
    EXPECT_TRUE(pane.viewport()->rect().contains(where)) << "line " << line << " is not in view";
    MenuVisit visit;
    QTimer::singleShot(0, [&visit] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        ADD_FAILURE() << "no menu open";
        return;
      }
      QAction* entry = nullptr;
      for (QAction* action : menu->actions()) {
        visit.actionNames.push_back(action->objectName());
        if (action->text() == kExplainEntry) entry = action;
      }
      if (entry == nullptr) {
        ADD_FAILURE() << "no entry " << kExplainEntry;
      } else {
        visit.entryEnabled = entry->isEnabled();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
      }
      // A click on a greyed entry leaves the menu open.
      if (menu->isVisible()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, pane.viewport()->mapToGlobal(where));
    QApplication::sendEvent(pane.viewport(), &event);
    const auto boxes = Window().findChildren<gui::ExplainLineBox*>();
    EXPECT_LE(boxes.size(), 1);
    if (!boxes.empty()) visit.box = boxes.front();
    return visit;
  }

  // Puts the text cursor on `line` with that line selected.
  void SelectLine(int line) const {
    QTextCursor cursor(Pane().document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Pane().setTextCursor(cursor);
  }
};

struct LineCase {
  const char* name;
  const char* text;  // after the time stamp
  int below;         // lines below that one
  bool explained;
};

void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

class ExplainLineCaseTest : public ExplainLineTest,
                            public ::testing::WithParamInterface<LineCase> {};

// The text cursor stands on another line each time: the mouse alone says which line is meant,
// and the pane keeps its text, scroll position and selection.
TEST_P(ExplainLineCaseTest, TheLineUnderTheMouseIsExplainedWithItsPartnerOrTheEntryIsGreyed) {
  const LineCase& lineCase = GetParam();
  const int frameLine = LineOf("--> 010900030412000000");
  const int messageLine = LineOf("Ready");
  ASSERT_GE(frameLine, 0);
  ASSERT_GE(messageLine, 0);
  ASSERT_GT(Pane().verticalScrollBar()->value(), 0);
  const int line = LineOf(lineCase.text) + lineCase.below;
  SelectLine(lineCase.explained ? messageLine : frameLine);
  const QString text = Pane().toPlainText();
  const int scroll = Pane().verticalScrollBar()->value();
  const QTextCursor cursor = Pane().textCursor();

  const MenuVisit visit = ChooseExplainAt(line);

  EXPECT_THAT(visit.actionNames, ::testing::IsSupersetOf({"edit-copy", "select-all"}));
  EXPECT_EQ(visit.entryEnabled, lineCase.explained);
  EXPECT_EQ(Pane().toPlainText(), text);
  EXPECT_EQ(Pane().verticalScrollBar()->value(), scroll);
  EXPECT_EQ(Pane().textCursor().anchor(), cursor.anchor());
  EXPECT_EQ(Pane().textCursor().position(), cursor.position());
  if (!lineCase.explained) {
    EXPECT_TRUE(visit.box.isNull());
    return;
  }
  ASSERT_FALSE(visit.box.isNull());
  const std::string explanation = visit.box->ItemText(gui::kExplanationId);
  EXPECT_THAT(explanation, HasSubstr("--> 010900030412000000"));
  EXPECT_THAT(explanation, HasSubstr("register read"));
  EXPECT_THAT(explanation, HasSubstr("<-- [21]"));
  EXPECT_THAT(explanation, HasSubstr("register value"));
  EXPECT_THAT(explanation, Not(HasSubstr("Ready")));
}

INSTANTIATE_TEST_SUITE_P(
    PaneLines, ExplainLineCaseTest,
    ::testing::Values(LineCase{"Frame", "--> 010900030412000000", 0, true},
                      LineCase{"Reply", "<-- [21]", 0, true},
                      LineCase{"ReplysSecondLine", "<-- [21]", 1, true},
                      LineCase{"Message", "Ready", 0, false},
                      LineCase{"PortSearchMessage", "No board found on COM12 to COM0", 0, false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(ExplainLineTest, TheBoxIsAFixedPitchReadOnlyTextCaptionedWithTheProgramAndClosesForGood) {
  const MenuVisit visit = ChooseExplainAt(LineOf("<-- [21]"));
  ASSERT_FALSE(visit.box.isNull());
  gui::ExplainLineBox& box = *visit.box;
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.isModal());
  EXPECT_EQ(box.windowTitle(), "corvex");
  auto* area = box.ControlAs<QPlainTextEdit>(gui::kExplanationId);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->isReadOnly());
  EXPECT_TRUE(QFontInfo(area->font()).fixedPitch());
  // The whole explanation is in view without scrolling.
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  auto* close = box.ControlAs<QPushButton>(gui::kExplainCloseId);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "Close");

  QTest::mouseClick(close, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(visit.box.isNull());
  EXPECT_TRUE(Window().isVisible());
}

}  // namespace
}  // namespace corvex

#include "shell/gui_shell.h"

#include <QApplication>
#include <QMessageBox>

#include "app/corvexdlg.h"

namespace corvex::gui {
namespace {

QMessageBox::StandardButtons ButtonsOf(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kOk:
      return QMessageBox::Ok;
    case BoxButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

BoxAnswer AnswerOf(int button, BoxButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return BoxAnswer::kOk;
    case QMessageBox::Yes:
      return BoxAnswer::kYes;
    case QMessageBox::No:
      return BoxAnswer::kNo;
    case QMessageBox::Cancel:
      return BoxAnswer::kCancel;
    default:
      // Closed by Escape or the close box: the last button's meaning, as a dismissal.
      return buttons == BoxButtons::kOk ? BoxAnswer::kOk : BoxAnswer::kCancel;
  }
}

}  // namespace

BoxAnswer ModalBoxPresenter::Present(const std::string& text, const std::string& caption,
                                     BoxButtons buttons) {
  QMessageBox box(buttons == BoxButtons::kOk ? QMessageBox::Warning : QMessageBox::Question,
                  QString::fromStdString(caption), QString::fromStdString(text), ButtonsOf(buttons),
                  QApplication::activeWindow());
  return AnswerOf(box.exec(), buttons);
}

std::string GuiShell::ApplicationName() const { return kApplicationName; }

BoxAnswer GuiShell::ShowMessageBox(const std::string& text, const std::string& caption,
                                   BoxButtons buttons) {
  return boxes_.Present(text, caption, buttons);
}

void GuiShell::ShowLogPane(const std::string& text) {
  if (g_pMainDlg != nullptr) g_pMainDlg->ShowLogText(text);
}

void GuiShell::PortListChanged() {
  if (g_pMainDlg != nullptr) g_pMainDlg->ShowPortList();
}

void GuiShell::ShowSpecialFunctions(int agcOn, int mainChannelAm) {
  if (g_pMainDlg != nullptr) g_pMainDlg->ShowSpecialFunctions(agcOn, mainChannelAm);
}

}  // namespace corvex::gui

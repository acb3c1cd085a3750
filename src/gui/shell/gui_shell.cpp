#include "shell/gui_shell.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "app/corvexdlg.h"
#include "pages/tabtest.h"
#include "platform/x11_desktop.h"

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

BoxAnswer ModalBoxPresenter::PresentInfo(const std::string& text,
                                         std::optional<int> closeAfterMilliseconds) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(std::string(kInfoBoxCaption)),
                  QString::fromStdString(text), QMessageBox::Ok | QMessageBox::Cancel,
                  QApplication::activeWindow());
  // A box moved explicitly keeps its place instead of being centred over its parent.
  if (infoPosition_) box.move(*infoPosition_);
  QTimer closer;
  if (closeAfterMilliseconds) {
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, box.button(QMessageBox::Ok),
                     &QAbstractButton::click);
    closer.start(*closeAfterMilliseconds);
  }
  const int button = box.exec();
  infoPosition_ = box.pos();
  return AnswerOf(button, BoxButtons::kOkCancel);
}

std::string ModalBoxPresenter::ChooseFileToOpen(std::string_view filter) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), "Open", QString(),
                                      QString::fromStdString(QtFileFilter(filter)))
      .toStdString();
}

std::string QtFileFilter(std::string_view filter) {
  const QStringList parts = QString::fromUtf8(filter.data(), static_cast<int>(filter.size()))
                                .split('|', Qt::SkipEmptyParts);
  QStringList names;
  for (int index = 0; index < parts.size(); index += 2) names.push_back(parts[index]);
  return names.join(";;").toStdString();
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

BoxAnswer GuiShell::ShowInfoBox(const std::string& text,
                                std::optional<int> closeAfterMilliseconds) {
  return boxes_.PresentInfo(text, closeAfterMilliseconds);
}

std::string GuiShell::ChooseFileToOpen(std::string_view filter) {
  return boxes_.ChooseFileToOpen(filter);
}

Desktop* GuiShell::OpenDesktop(std::string& whyNot) {
  if (!desktop_) desktop_ = platform::X11Desktop::Open(whyNot);
  return desktop_.get();
}

void GuiShell::ShowSampleNumber(int number) {
  if (g_pTestPage != nullptr) g_pTestPage->ShowSampleNumber(number);
}

void GuiShell::ShowDigitestSettings(const std::string& timeout, const std::string& lines) {
  if (g_pTestPage != nullptr) g_pTestPage->ShowDigitestSettings(timeout, lines);
}

}  // namespace corvex::gui

#include "app/screenshot_tour.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <iostream>
#include <string>
#include <utility>

#include "app/corvexdlg.h"
#include "platform/synthetic_input.h"
#include "tabs/mytabctrl.h"

namespace corvex::gui {
namespace {

constexpr int kStepMs = 20;
// For the window to appear, and for each tab to be selected after the pointer set off to it.
constexpr qint64 kTimeOutMs = 3000;

int g_tourStatus = 0;

// Closes the window, which ends the program; a failure (status 1) has been printed already.
void EndTour(CCorvexDlg& dialog, int status) {
  g_tourStatus = status;
  dialog.reject();
}

// Polls with the event loop running: the clicks reach the window through the X server and the
// ordinary event queue, so every wait must let Qt deliver them.
class Tour final : public QObject {
 public:
  Tour(CCorvexDlg& dialog, const QString& directory, platform::SyntheticInput input)
      : QObject(&dialog), dialog_(dialog), directory_(directory), input_(std::move(input)) {
    connect(&ticker_, &QTimer::timeout, this, &Tour::Step);
  }

  void Start() {
    dialog_.raise();
    dialog_.activateWindow();
    waited_.start();
    ticker_.start(kStepMs);
  }

 private:
  enum class Phase { kShowing, kPointing, kSelecting };

  [[nodiscard]] QTabBar& Bar() const { return *dialog_.TabHost().TabBar(); }

  void Step() {
    switch (phase_) {
      case Phase::kShowing:
        if (dialog_.windowHandle() != nullptr && dialog_.windowHandle()->isExposed()) {
          PointAt(0);
        } else if (waited_.hasExpired(kTimeOutMs)) {
          Fail("the main window did not appear on the screen");
        }
        return;
      case Phase::kPointing:
        // Only once Qt sees the pointer over the bar is the window known to be the one under
        // it: a click now cannot land in another program's window.
        if (Bar().underMouse()) {
          Click();
        } else if (waited_.hasExpired(kTimeOutMs)) {
          Fail(OnTab() +
               ": the pointer did not reach it (is the window covered or off the screen?)");
        }
        return;
      case Phase::kSelecting:
        if (dialog_.TabHost().CurrentIndex() == tab_) {
          Save();
        } else if (waited_.hasExpired(kTimeOutMs)) {
          Fail(OnTab() + ": a click did not select it");
        }
        return;
    }
  }

  void PointAt(int tab) {
    tab_ = tab;
    target_ = Bar().mapToGlobal(Bar().tabRect(tab_).center());
    phase_ = Phase::kPointing;
    waited_.restart();
    if (input_.MovePointer({target_.x(), target_.y()}) != 0) return Finish(1);
    input_.Flush();
  }

  void Click() {
    phase_ = Phase::kSelecting;
    if (input_.Click(platform::MouseButton::kLeft) != 0) return Finish(1);
    input_.Flush();
  }

  void Save() {
    const QString name = QString("%1-%2.png")
                             .arg(tab_ + 1, 2, 10, QChar('0'))
                             .arg(FileSafeName(Bar().tabText(tab_)));
    const QString path = directory_.filePath(name);
    if (!dialog_.grab().save(path, "PNG")) {
      std::cerr << "corvex: cannot write " << path.toStdString() << '\n';
      return Finish(1);
    }
    if (tab_ + 1 == Bar().count()) return Finish(0);
    PointAt(tab_ + 1);
  }

  [[nodiscard]] std::string OnTab() const {
    return "tab " + std::to_string(tab_ + 1) + " \"" + Bar().tabText(tab_).toStdString() +
           "\" at (" + std::to_string(target_.x()) + ", " + std::to_string(target_.y()) + ")";
  }

  void Fail(const std::string& what) {
    std::cerr << "corvex: screenshots: " << what << " within " << kTimeOutMs << " ms\n";
    Finish(1);
  }

  void Finish(int status) {
    ticker_.stop();
    EndTour(dialog_, status);
  }

  CCorvexDlg& dialog_;
  QDir directory_;
  platform::SyntheticInput input_;
  QTimer ticker_;
  QElapsedTimer waited_;
  Phase phase_ = Phase::kShowing;
  int tab_ = 0;
  QPoint target_;
};

}  // namespace

void StartScreenshotTour(CCorvexDlg& dialog, const QString& directory) {
  // Synthetic input goes through the X server, so the window must live on one.
  if (QGuiApplication::platformName() != "xcb") {
    std::cerr << "corvex: --screenshots needs an X11 display; the window runs on the \""
              << QGuiApplication::platformName().toStdString() << "\" platform\n";
    return EndTour(dialog, 1);
  }
  if (!QDir().mkpath(directory)) {
    std::cerr << "corvex: cannot create the folder " << directory.toStdString() << '\n';
    return EndTour(dialog, 1);
  }
  auto input = platform::SyntheticInput::Open();
  if (!input) return EndTour(dialog, 1);
  (new Tour(dialog, directory, std::move(*input)))->Start();
}

int ScreenshotTourStatus() { return g_tourStatus; }

QString FileSafeName(const QString& text) {
  QString name;
  for (const QChar c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (safe) {
      name += c;
    } else if (c != '&' && !name.isEmpty() && !name.endsWith('-')) {
      name += '-';  // '&' only marks the mnemonic
    }
  }
  while (name.endsWith('-')) name.chop(1);
  return name.isEmpty() ? QString("page") : name;
}

}  // namespace corvex::gui

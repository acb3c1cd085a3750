#include "app/corvex_app.h"

#include <QString>
#include <QTimer>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "app/corvexdlg.h"
#include "app/screenshot_tour.h"
#include "files/write_failures.h"
#include "link/recording_link.h"
#include "log/log.h"
#include "shell/gui_shell.h"
#include "shell/shell.h"

namespace corvex::gui {

bool CCorvexApp::InitInstance() {
  // Taken before the port search sends anything, and held for the window's whole life: a second
  // window in the same folder says who holds the log and ends.
  if (const auto problem = OpenLogFile()) {
    if (problem->holder != 0) {
      ShowMessage(problem->Message());
      startRefused_ = true;
      return false;
    }
    // Lines are lost for the file; the pane works as usual.
    TellFileProblem(*problem);
  }
  std::unique_ptr<RecordingLink> recording;
  if (options_.recordFile) {
    auto created = RecordingLink::Create(*options_.recordFile,
                                         std::string(kApplicationName) + ' ' + CORVEX_VERSION);
    if (const auto* problem = std::get_if<FileProblem>(&created)) {
      ShowMessage(problem->Message());
      startRefused_ = true;
      return false;
    }
    recording = std::move(std::get<std::unique_ptr<RecordingLink>>(created));
  }
  CCorvexDlg dialog;
  if (options_.port) dialog.UsePort(*options_.port);
  dialog.RecordSession(recording.get());
  // Runs once the modal loop has shown the window.
  QTimer::singleShot(0, &dialog, [this, &dialog] {
    if (options_.reportShown) std::cout << "shown" << std::endl;
    if (options_.screenshotDirectory) {
      StartScreenshotTour(dialog, QString::fromStdString(*options_.screenshotDirectory));
    }
  });
  dialog.RunUntilClosed();
  return false;
}

}  // namespace corvex::gui

#include "app/corvex_app.h"

#include <QString>
#include <QTimer>
#include <iostream>

#include "app/corvexdlg.h"
#include "app/screenshot_tour.h"

namespace corvex::gui {

bool CCorvexApp::InitInstance() {
  CCorvexDlg dialog;
  if (options_.port) dialog.UsePort(*options_.port);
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

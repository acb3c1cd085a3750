// A tour of the pages for reviewing the look: each tab is clicked with a real (synthetic X11)
// mouse click, each page saved as a PNG; then the window closes.
#pragma once

#include <QString>

namespace corvex::gui {

class CCorvexDlg;

void StartScreenshotTour(CCorvexDlg& dialog, const QString& directory);

}  // namespace corvex::gui

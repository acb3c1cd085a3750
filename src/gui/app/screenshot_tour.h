// A tour of the pages for reviewing the look: each tab is clicked with a real (synthetic X11)
// mouse click, each page saved as a PNG; then the window closes.
#pragma once

#include <QString>

namespace corvex::gui {

class CCorvexDlg;

// Needs the X11 platform; without it, or when a page cannot be reached or saved, the failure is
// printed on stderr and the window closes at once.
void StartScreenshotTour(CCorvexDlg& dialog, const QString& directory);

// The exit status the program owes its caller: 1 once a tour has failed, else 0.
[[nodiscard]] int ScreenshotTourStatus();

// "Find tags" -> "Find-tags": what of a tab's text may go into a file name.
[[nodiscard]] QString FileSafeName(const QString& text);

}  // namespace corvex::gui

#include "app/screenshot_tour.h"

#include "app/corvexdlg.h"

namespace corvex::gui {

void StartScreenshotTour(CCorvexDlg& dialog, const QString& /*directory*/) { dialog.reject(); }

}  // namespace corvex::gui

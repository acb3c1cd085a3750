#include "pages/tabtest.h"

namespace corvex::gui {

CTabTest::CTabTest(QWidget* parent) : Dialog(kTestPageResource, parent) {}

void HideTestPageExtras() {}

}  // namespace corvex::gui

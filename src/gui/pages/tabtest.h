// The Test page.
#pragma once

#include "dialog/dialog.h"

namespace corvex::gui {

inline constexpr int kTestPageResource = 131;

class CTabTest final : public Dialog {
  Q_OBJECT

 public:
  explicit CTabTest(QWidget* parent);
};

void HideTestPageExtras();

}  // namespace corvex::gui

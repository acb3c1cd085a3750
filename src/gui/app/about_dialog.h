// The About box.
#pragma once

#include "dialog/dialog.h"

namespace corvex::gui {

// Passed to the Dialog base constructor by CAboutDlg.
inline constexpr int kAboutDialogResource = 100;
inline constexpr const char* kAboutCaption = "About Corvex";
inline constexpr const char* kVersionText = "Corvex Version 1.4";
inline constexpr const char* kPublisherText = "Published by the Corvex developers";

class CAboutDlg final : public Dialog {
  Q_OBJECT

 public:
  // Builds the whole box at construction; parent becomes the dialog's Qt parent.
  explicit CAboutDlg(QWidget* parent);
};

}  // namespace corvex::gui

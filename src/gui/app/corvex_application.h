// The Qt application object of the window. An exception that a handler lets through would
// otherwise end the program from inside the event loop, losing the window and the log's last
// lines with it; here it is shown in a box, and the window goes on.
#pragma once

#include <QApplication>

namespace corvex::gui {

inline constexpr const char* kUnexpectedErrorMessage =
    "Unexpected error: %s. What was under way did not finish.";

class CorvexApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace corvex::gui

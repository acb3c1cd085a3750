/*
 * Wraps Qt's event delivery so that an exception escaping any handler is shown in an error box
 * instead of ending the event loop.
 */
#include "app/corvex_application.h"

#include <exception>

#include "log/log.h"
#include "text/format_text.h"

namespace corvex::gui {

bool CorvexApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowError(FormatText(kUnexpectedErrorMessage, error.what()));
  } catch (...) {
    ShowError(FormatText(kUnexpectedErrorMessage, "an exception of unknown type"));
  }
  // Reached only after a caught exception, and the event then counts as not handled.
  return false;
}

}  // namespace corvex::gui

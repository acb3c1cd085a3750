#include "shell/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace corvex::gui {

void BusyCursor::Start() { started_ = now_(); }

void BusyCursor::Wait() {
  if (!started_ || shown_ || now_() - *started_ < kBusyCursorDelay) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  shown_ = true;
  emit shown();
}

void BusyCursor::End() {
  started_.reset();
  if (!shown_) return;
  QGuiApplication::restoreOverrideCursor();
  shown_ = false;
}

}  // namespace corvex::gui

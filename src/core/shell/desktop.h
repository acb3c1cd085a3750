// The desktop as demonstration programs drive it: they find another program's window by its
// title and click into it with the mouse pointer. Only a shell with a window system offers it.
#pragma once

#include <optional>
#include <string>

namespace corvex {

// Pixels on the screen, from its top-left corner.
struct ScreenPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

class Desktop {
 public:
  Desktop() = default;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  virtual ~Desktop() = default;

  // The top-left corner of the shown top-level window captioned `title`; nothing when there is
  // none.
  virtual std::optional<ScreenPoint> FindWindow(const std::string& title) = 0;
  // Nothing when the pointer is on no screen of this desktop.
  virtual std::optional<ScreenPoint> PointerPosition() = 0;
  virtual void MovePointer(ScreenPoint position) = 0;
  // One press and one release of the left button where the pointer is; returns once the window
  // system has them.
  virtual void ClickLeft() = 0;
};

}  // namespace corvex

// A plain Xlib window of a test's own, shown on an X display, that records the clicks it
// receives: a stand-in for another program's window.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

// Xlib's display connection, declared here so that users do not pull in Xlib's macros.
struct _XDisplay;

namespace corvex::testing {

class RecordingX11Window {
 public:
  using Point = std::pair<int, int>;

  // Opens `displayName` and shows a window titled `title` at `corner` (no window manager moves
  // it on a bare X server); returns once it is mapped. Throws std::runtime_error when the
  // display does not open.
  RecordingX11Window(const std::string& displayName, const std::string& title, Point corner,
                     Point size);
  RecordingX11Window(const RecordingX11Window&) = delete;
  RecordingX11Window& operator=(const RecordingX11Window&) = delete;
  ~RecordingX11Window();

  // The next left click inside the window, in its own coordinates; nothing within `limit`.
  std::optional<Point> NextClick(std::chrono::milliseconds limit);
  // Where the pointer is, on the screen.
  [[nodiscard]] Point Pointer() const;

 private:
  _XDisplay* display_;
  unsigned long window_ = 0;
};

}  // namespace corvex::testing

// Synthetic mouse and keyboard input through the X server's XTEST extension, for programs that
// drive a window from outside (a tour of the pages, tests that click into a sibling window).
// Plain Xlib underneath; no Qt, so any X11 client can use it. Positions are global: pixels on
// the root window of the display's default screen.
#pragma once

#include <optional>
#include <string>

// Xlib's display connection, declared here so that users do not pull in Xlib's macros.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for it

namespace corvex::platform {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// X11's own button numbers.
enum class MouseButton : unsigned int { kLeft = 1, kMiddle = 2, kRight = 3 };

// An X11 keysym, e.g. 0xff0d for Return (the XK_ names of <X11/keysymdef.h>).
using Keysym = unsigned long;

// One connection to an X server that sends it fake input. Requests are buffered by Xlib: call
// Flush() before waiting for their effect. Results: 0 done, 1 failed and reported on stderr.
class SyntheticInput {
 public:
  // Connects to displayName (empty: $DISPLAY). nullopt when no X server answers or it lacks
  // the XTEST extension: the reason goes to `whyNot` when given, else as a line to stderr.
  static std::optional<SyntheticInput> Open(const std::string& displayName = {},
                                            std::string* whyNot = nullptr);

  SyntheticInput(SyntheticInput&& other) noexcept;
  SyntheticInput& operator=(SyntheticInput&& other) noexcept;
  SyntheticInput(const SyntheticInput&) = delete;
  SyntheticInput& operator=(const SyntheticInput&) = delete;
  ~SyntheticInput();

  int MovePointer(ScreenPoint position);
  int PressButton(MouseButton button);
  int ReleaseButton(MouseButton button);
  // Press and release at the pointer's position.
  int Click(MouseButton button);
  // Fails for a keysym that no key of the current keyboard map produces.
  int PressKey(Keysym keysym);
  int ReleaseKey(Keysym keysym);
  [[nodiscard]] std::optional<ScreenPoint> PointerPosition() const;
  // The top-left corner of the first shown window named `title` (WM_NAME, or the UTF-8
  // _NET_WM_NAME that toolkits set), searched from the root down; nullopt when there is none.
  [[nodiscard]] std::optional<ScreenPoint> FindWindow(const std::string& title) const;
  // Sends everything buffered and waits until the server has handled it, so that the events
  // are queued for their windows when this returns.
  void Flush();

 private:
  explicit SyntheticInput(_XDisplay* display) : display_(display) {}

  int SendButton(MouseButton button, bool press);
  int SendKey(Keysym keysym, bool press);

  _XDisplay* display_;
};

}  // namespace corvex::platform

/*
 * Opens its own connection to an X display, creates and maps a plain window there, and reads that
 * connection's events to report left clicks and the pointer's place. The constructor blocks until
 * the server confirms the map, so a test can click the window as soon as it is built. NextClick
 * and Pointer share the one connection, and the destructor closes it, which also ends the window.
 */
#include "recording_x11_window.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <stdexcept>

namespace corvex::testing {

RecordingX11Window::RecordingX11Window(const std::string& displayName, const std::string& title,
                                       Point corner, Point size)
    : display_(XOpenDisplay(displayName.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display " + displayName);
  const int screen = DefaultScreen(display_);
  window_ =
      XCreateSimpleWindow(display_, RootWindow(display_, screen), corner.first, corner.second,
                          static_cast<unsigned>(size.first), static_cast<unsigned>(size.second), 0,
                          BlackPixel(display_, screen), WhitePixel(display_, screen));
  XStoreName(display_, window_, title.c_str());
  // Button presses feed NextClick; StructureNotifyMask is what delivers the MapNotify awaited
  // below.
  XSelectInput(display_, window_, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display_, window_);
  XEvent event;
  // Events that come before MapNotify are discarded.
  do {
    XNextEvent(display_, &event);
  } while (event.type != MapNotify);
}

RecordingX11Window::~RecordingX11Window() { XCloseDisplay(display_); }

std::optional<RecordingX11Window::Point> RecordingX11Window::NextClick(
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Drains every queued event, dropping all but a left button press.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ButtonPress && event.xbutton.button == Button1) {
        return Point{event.xbutton.x, event.xbutton.y};
      }
    }
    // Waits on the connection's socket at most 50 ms, so the deadline is checked again at least
    // that often and `limit` is overrun by 50 ms at most.
    pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
    poll(&pfd, 1, 50);
  }
  return std::nullopt;
}

RecordingX11Window::Point RecordingX11Window::Pointer() const {
  Window root = 0;
  Window child = 0;
  Point onRoot;
  Point inWindow;
  unsigned int modifiers = 0;
  XQueryPointer(display_, window_, &root, &child, &onRoot.first, &onRoot.second, &inWindow.first,
                &inWindow.second, &modifiers);
  // Only the root coordinates are kept, so the result is a screen position wherever the window
  // lies.
  return onRoot;
}

}  // namespace corvex::testing

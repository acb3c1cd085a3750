#include "platform/synthetic_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <utility>

namespace corvex::platform {
namespace {

// XTest's calls answer nonzero when the request was queued.
int Queued(int status, const char* what) {
  if (status != 0) return 0;
  std::fprintf(stderr, "synthetic input: the X server connection refused to %s\n", what);
  return 1;
}

}  // namespace

std::optional<SyntheticInput> SyntheticInput::Open(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "synthetic input: cannot connect to the X display \"%s\"\n",
                 XDisplayName(displayName.empty() ? nullptr : displayName.c_str()));
    return std::nullopt;
  }
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == 0) {
    std::fprintf(stderr, "synthetic input: the X display \"%s\" has no XTEST extension\n",
                 DisplayString(display));
    XCloseDisplay(display);
    return std::nullopt;
  }
  return SyntheticInput(display);
}

SyntheticInput::SyntheticInput(SyntheticInput&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

SyntheticInput& SyntheticInput::operator=(SyntheticInput&& other) noexcept {
  std::swap(display_, other.display_);
  return *this;
}

SyntheticInput::~SyntheticInput() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int SyntheticInput::MovePointer(ScreenPoint position) {
  return Queued(
      XTestFakeMotionEvent(display_, DefaultScreen(display_), position.x, position.y, CurrentTime),
      "move the pointer");
}

int SyntheticInput::PressButton(MouseButton button) { return SendButton(button, true); }

int SyntheticInput::ReleaseButton(MouseButton button) { return SendButton(button, false); }

int SyntheticInput::Click(MouseButton button) {
  return PressButton(button) != 0 ? 1 : ReleaseButton(button);
}

int SyntheticInput::PressKey(Keysym keysym) { return SendKey(keysym, true); }

int SyntheticInput::ReleaseKey(Keysym keysym) { return SendKey(keysym, false); }

std::optional<ScreenPoint> SyntheticInput::PointerPosition() const {
  Window root = 0;
  Window child = 0;
  ScreenPoint onRoot;
  ScreenPoint inChild;
  unsigned int modifiers = 0;
  // False means the pointer is on another screen than the default one: no position there.
  if (XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &onRoot.x, &onRoot.y,
                    &inChild.x, &inChild.y, &modifiers) == False) {
    return std::nullopt;
  }
  return onRoot;
}

void SyntheticInput::Flush() { XSync(display_, False); }

int SyntheticInput::SendButton(MouseButton button, bool press) {
  return Queued(XTestFakeButtonEvent(display_, static_cast<unsigned int>(button),
                                     press ? True : False, CurrentTime),
                press ? "press a mouse button" : "release a mouse button");
}

int SyntheticInput::SendKey(Keysym keysym, bool press) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) {
    std::fprintf(stderr, "synthetic input: no key of the keyboard map gives the keysym 0x%lx\n",
                 keysym);
    return 1;
  }
  return Queued(XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime),
                press ? "press a key" : "release a key");
}

}  // namespace corvex::platform

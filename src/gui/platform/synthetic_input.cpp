#include "platform/synthetic_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvex::platform {
namespace {

// XTest's calls answer nonzero when the request was queued.
int Queued(int status, const char* what) {
  if (status != 0) return 0;
  std::fprintf(stderr, "synthetic input: the X server connection refused to %s\n", what);
  return 1;
}

// The reason goes where the caller wants it.
void Refuse(std::string* whyNot, const std::string& reason) {
  if (whyNot != nullptr) {
    *whyNot = reason;
  } else {
    std::fprintf(stderr, "synthetic input: %s\n", reason.c_str());
  }
}

// The window's name as a window manager would show it.
std::string WindowName(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr && type == utf8 && format == 8) {
    name.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!name.empty()) return name;
  char* plain = nullptr;
  if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
    name = plain;
    XFree(plain);
  }
  return name;
}

bool IsShown(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Depth first, in stacking order from the top: window managers put clients inside frames.
std::optional<Window> FindNamed(Display* display, Window parent, const std::string& title,
                                int depth) {
  Window root = 0;
  Window parentOfParent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<Window> found;
  for (unsigned int index = count; index-- > 0 && !found;) {
    const Window child = children[index];
    if (!IsShown(display, child)) continue;
    if (WindowName(display, child) == title) {
      found = child;
    } else if (depth > 0) {
      found = FindNamed(display, child, title, depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// A top-level window lies at most this deep below the root (inside a window manager's frames).
constexpr int kTopLevelDepth = 3;

}  // namespace

std::optional<SyntheticInput> SyntheticInput::Open(const std::string& displayName,
                                                   std::string* whyNot) {
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  if (name == nullptr && std::getenv("DISPLAY") == nullptr) {
    Refuse(whyNot, "no X display: DISPLAY is not set");
    return std::nullopt;
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    Refuse(whyNot, std::string("cannot connect to the X display \"") + XDisplayName(name) + "\"");
    return std::nullopt;
  }
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == 0) {
    Refuse(whyNot,
           std::string("the X display \"") + DisplayString(display) + "\" has no XTEST extension");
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

std::optional<ScreenPoint> SyntheticInput::FindWindow(const std::string& title) const {
  const Window root = DefaultRootWindow(display_);
  const std::optional<Window> window = FindNamed(display_, root, title, kTopLevelDepth);
  if (!window) return std::nullopt;
  ScreenPoint corner;
  Window child = 0;
  if (XTranslateCoordinates(display_, *window, root, 0, 0, &corner.x, &corner.y, &child) == False) {
    return std::nullopt;
  }
  return corner;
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

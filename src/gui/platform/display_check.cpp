#include "platform/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace corvex::platform {
namespace {

// The value of Qt's argument `name` (e.g. "-platform"), or of `variable` in the environment.
std::string Setting(int argc, char** argv, std::string_view name, const char* variable) {
  for (int index = 1; index + 1 < argc; ++index) {
    if (argv[index] == name) return argv[index + 1];
  }
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

}  // namespace

std::optional<std::string> DisplayProblem(int argc, char** argv) {
  const std::string platform = Setting(argc, argv, "-platform", "QT_QPA_PLATFORM");
  if (!platform.empty() && !platform.starts_with("xcb")) return std::nullopt;
  const std::string display = Setting(argc, argv, "-display", "DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (platform.empty() && wayland != nullptr && *wayland != '\0') return std::nullopt;
  if (display.empty()) {
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (corvex-cli needs none)";
  }
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return "cannot open the display '" + display + "'";
  XCloseDisplay(connection);
  return std::nullopt;
}

}  // namespace corvex::platform

// Whether the window can open: without a display, Qt's X11 platform aborts the program, so the
// program asks first and says why not in one line.
#pragma once

#include <optional>
#include <string>

namespace corvex::platform {

// Why the X11 display the program would use cannot be reached, or nullopt when it can, or when
// another platform is asked for (Qt's -platform argument or QT_QPA_PLATFORM: offscreen, a
// Wayland session), whose own checks then apply. Reads Qt's -platform and -display arguments
// and the environment.
std::optional<std::string> DisplayProblem(int argc, char** argv);

}  // namespace corvex::platform

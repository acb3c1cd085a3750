// The command line of corvex.
#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace corvex::gui {

struct GuiOptions {
  std::optional<std::string> portDirectory;
  // Use this port (COMn or a device path) instead of searching for the board.
  std::optional<std::string> port;
  // The COM numbers the port search asks; empty for all of them.
  std::vector<int> searchedPorts;
  // Record the session in this file, from the port chosen at the start.
  std::optional<std::string> recordFile;
  // Save one picture per page into this folder, then end.
  std::optional<std::string> screenshotDirectory;
  // Print "shown" on stdout once the main window is on screen (for scripts that wait for it).
  bool reportShown = false;
};

// Prints the help or the version when the arguments ask for either and returns true; needs no
// display, nor an application object (Qt's own options among the arguments are let be).
bool PrintHelpOrVersion(const QStringList& arguments);

// The options, once Qt has taken its own from the arguments; nullopt after a usage error, which
// has been printed on stderr.
std::optional<GuiOptions> ParseGuiOptions(const QStringList& arguments);

}  // namespace corvex::gui

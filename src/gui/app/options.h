// The command line of corvex.
#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace corvex::gui {

struct GuiOptions {
  std::optional<std::string> portDirectory;
  // Save one picture per page into this folder, then end.
  std::optional<std::string> screenshotDirectory;
  // Print "shown" on stdout once the main window is on screen (for scripts that wait for it).
  bool reportShown = false;
};

// nullopt after a usage error, which has been printed on stderr.
std::optional<GuiOptions> ParseGuiOptions(const QStringList& arguments);

}  // namespace corvex::gui

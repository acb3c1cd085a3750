// corvex: the main window on the board found by the port search.
#include <QApplication>
#include <QStringList>
#include <iostream>

#include "app/corvex_app.h"
#include "app/corvex_application.h"
#include "app/options.h"
#include "app/screenshot_tour.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "platform/display_check.h"
#include "shell/gui_shell.h"

// Exit codes: 0 after help or version, 1 when no display can be used or the start is refused, 2
// when the options fail to parse, and otherwise the screenshot tour's status.
int main(int argc, char** argv) {
  QStringList arguments;
  for (int index = 0; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
  // Help and version are handled before the display check, so they never depend on the display.
  if (corvex::gui::PrintHelpOrVersion(arguments)) return 0;
  if (const auto problem = corvex::platform::DisplayProblem(argc, argv)) {
    std::cerr << corvex::gui::kApplicationName << ": " << *problem << '\n';
    return 1;
  }

  corvex::gui::CorvexApplication application(argc, argv);
  QApplication::setApplicationName(corvex::gui::kApplicationName);
  const auto options = corvex::gui::ParseGuiOptions(QApplication::arguments());
  if (!options) return 2;
  corvex::ConfigurePortDirectory(options->portDirectory);
  corvex::LimitPortSearch(options->searchedPorts);

  corvex::gui::ModalBoxPresenter boxes;
  corvex::gui::GuiShell shell(boxes);
  // The shell is installed only for InitInstance and is removed before the shell and its presenter
  // go out of scope.
  corvex::InstallShell(&shell);
  corvex::gui::CCorvexApp app(*options);
  app.InitInstance();
  corvex::InstallShell(nullptr);
  if (app.StartRefused()) return 1;
  return corvex::gui::ScreenshotTourStatus();
}

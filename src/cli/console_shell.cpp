#include "console_shell.h"

#include <iostream>

namespace corvex {

std::string ConsoleShell::ApplicationName() const { return "corvex-cli"; }

BoxAnswer ConsoleShell::ShowMessageBox(const std::string& text, const std::string& caption,
                                       BoxButtons buttons) {
  std::cerr << caption << ": " << text << std::endl;
  return FirstButton(buttons);
}

void ConsoleShell::ShowLogPane(const std::string& /*text*/) {}

void ConsoleShell::PortListChanged() {}

}  // namespace corvex

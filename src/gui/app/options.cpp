/*
 * Defines corvex's options once in GuiCommandLine and parses them in two places.
 * PrintHelpOrVersion runs before any application object exists and looks only at help and version.
 * ParseGuiOptions runs once Qt has taken its own arguments; it checks the port name, the search
 * list and the record file, and stops at the first problem with a message on stderr. A usage error
 * yields nullopt rather than partial options.
 */
#include "app/options.h"

#include <QCommandLineParser>
#include <iostream>

#include "link/port_names.h"
#include "link/port_search.h"
#include "shell/gui_shell.h"
#include "text/format_text.h"

namespace corvex::gui {
namespace {

// Each function builds its own instance, and isSet and value are asked through these member
// options.
struct GuiCommandLine {
  GuiCommandLine() {
    parser.setApplicationDescription("Controls the MXD5230 evaluation board over its serial port.");
    // The order here is the order of the help text.
    parser.addOptions(
        {help, version, portDirectory, port, search, record, screenshots, reportShown});
  }

  QCommandLineParser parser;
  const QCommandLineOption help{{"h", "help"}, "Show this text."};
  const QCommandLineOption version{"version", "Show the program's version."};
  const QCommandLineOption portDirectory{
      "port-dir",
      "COMn is the device DIR/COMn (default: $CORVEX_PORT_DIR, else /dev/ttyUSBn or "
      "/dev/ttyACMn).",
      "DIR"};
  const QCommandLineOption port{
      "port",
      "Use this port instead of searching for the board: COMn, or a device path beginning "
      "with /.",
      "PORT"};
  const QCommandLineOption search{
      "search",
      "Search only these ports for the board, such as COM3,COM5 (the search writes its "
      "identification frame to every port it asks).",
      "LIST"};
  const QCommandLineOption record{
      "record",
      "Record what goes to the board and what it answers, with the times, in FILE (replaced), to "
      "replay later with corvex-board --replay; with a port search, from the port the board was "
      "found on.",
      "FILE"};
  const QCommandLineOption screenshots{
      "screenshots", "Click through the pages, save one PNG per page into DIR, then end.", "DIR"};
  const QCommandLineOption reportShown{"report-shown",
                                       "Print \"shown\" once the main window is on screen."};
};

}  // namespace

bool PrintHelpOrVersion(const QStringList& arguments) {
  GuiCommandLine line;
  // Qt's own options (-platform and the like) are unknown to this parser; only help and
  // version matter here.
  line.parser.parse(arguments);
  if (line.parser.isSet(line.help)) {
    // Without an application object the parser cannot know the program's name.
    std::cout
        << line.parser.helpText().replace("<executable_name>", kApplicationName).toStdString();
    return true;
  }
  if (line.parser.isSet(line.version)) {
    std::cout << kApplicationName << ' ' << CORVEX_VERSION << '\n';
    return true;
  }
  return false;
}

std::optional<GuiOptions> ParseGuiOptions(const QStringList& arguments) {
  GuiCommandLine line;
  QCommandLineParser& parser = line.parser;
  // Fails on an unknown option or a missing value, for example "--port" given as the last
  // argument.
  if (!parser.parse(arguments)) {
    std::cerr << "corvex: " << parser.errorText().toStdString() << '\n';
    return std::nullopt;
  }
  // Any positional argument is an error; only the first one is named in the message.
  if (!parser.positionalArguments().isEmpty()) {
    std::cerr << "corvex: unexpected argument '"
              << parser.positionalArguments().front().toStdString() << "'\n";
    return std::nullopt;
  }
  GuiOptions options;
  if (parser.isSet(line.portDirectory)) {
    options.portDirectory = parser.value(line.portDirectory).toStdString();
  }
  if (parser.isSet(line.port)) {
    options.port = parser.value(line.port).toStdString();
    // Accepts COMn or a device path; anything else ends parsing with kNotAPortMessage.
    if (!IsPortName(*options.port)) {
      std::cerr << "corvex: " << FormatText(kNotAPortMessage, options.port->c_str()) << '\n';
      return std::nullopt;
    }
  }
  if (parser.isSet(line.search)) {
    // The result holds either the COM numbers or an error text, never both.
    auto numbers = ReadSearchList(parser.value(line.search).toStdString());
    if (const auto* fault = std::get_if<std::string>(&numbers)) {
      std::cerr << "corvex: " << *fault << '\n';
      return std::nullopt;
    }
    options.searchedPorts = std::move(std::get<std::vector<int>>(numbers));
  }
  if (parser.isSet(line.record)) {
    options.recordFile = parser.value(line.record).toStdString();
    // "--record=" sets the option but with an empty file name, which is refused here.
    if (options.recordFile->empty()) {
      std::cerr << "corvex: --record needs a file name\n";
      return std::nullopt;
    }
  }
  if (parser.isSet(line.screenshots)) {
    options.screenshotDirectory = parser.value(line.screenshots).toStdString();
  }
  // False unless the flag is given.
  options.reportShown = parser.isSet(line.reportShown);
  return options;
}

}  // namespace corvex::gui

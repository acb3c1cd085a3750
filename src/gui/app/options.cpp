#include "app/options.h"

#include <QCommandLineParser>
#include <iostream>

namespace corvex::gui {

std::optional<GuiOptions> ParseGuiOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Controls the MXD5230 evaluation board over its serial port.");
  parser.addHelpOption();
  const QCommandLineOption portDirectory(
      "port-dir",
      "COMn is the device DIR/COMn (default: $CORVEX_PORT_DIR, else /dev/ttyUSBn or "
      "/dev/ttyACMn).",
      "DIR");
  const QCommandLineOption screenshots(
      "screenshots", "Click through the pages, save one PNG per page into DIR, then end.", "DIR");
  const QCommandLineOption reportShown("report-shown",
                                       "Print \"shown\" once the main window is on screen.");
  parser.addOptions({portDirectory, screenshots, reportShown});
  if (!parser.parse(arguments)) {
    std::cerr << "corvex: " << parser.errorText().toStdString() << '\n';
    return std::nullopt;
  }
  if (parser.isSet("help")) parser.showHelp(0);
  if (!parser.positionalArguments().isEmpty()) {
    std::cerr << "corvex: unexpected argument '"
              << parser.positionalArguments().front().toStdString() << "'\n";
    return std::nullopt;
  }
  GuiOptions options;
  if (parser.isSet(portDirectory))
    options.portDirectory = parser.value(portDirectory).toStdString();
  if (parser.isSet(screenshots))
    options.screenshotDirectory = parser.value(screenshots).toStdString();
  options.reportShown = parser.isSet(reportShown);
  return options;
}

}  // namespace corvex::gui

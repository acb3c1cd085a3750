// corvex-cli as a user runs it, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "board_process.h"
#include "interactive_process.h"
#include "log_lines.h"
#include "protocols/module_table.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class CliTest : public ::testing::Test {
 protected:
  // Every run gets --port-dir at the front, so it looks for COM links only in the temporary
  // folder; the vector is taken by value, so the caller's copy is untouched.
  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }
  // The board's trace, for boards started with "--trace", "trace"; empty when the board read
  // nothing.
  [[nodiscard]] std::string Trace() const { return dir.ReadFile("trace"); }
  // The board traces what it read on its own time; a command that awaits no reply may be gone
  // before the board has read it.
  [[nodiscard]] std::string TraceOnceWritten() const {
    // Up to 200 tries 10 ms apart, so about 2 s at most; after that the trace is returned as it
    // is, possibly empty.
    for (int attempt = 0; attempt < 200 && Trace().empty(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Trace();
  }

  testing::TempDir dir;
};

TEST_F(CliTest, DetectPrintsThePortFound) {
  testing::BoardProcess board(dir.Path(), 4);
  // detect searches the folder and prints only the name found, COM4 here.
  const auto result = Cli({"detect"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "COM4\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, DetectWithoutBoardFailsOnStderr) {
  const auto result = Cli({"detect"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  // Exit 1 is the run-time failure status; usage mistakes below exit 2.
  EXPECT_THAT(result.err, HasSubstr("no board found"));
}

TEST_F(CliTest, PortDirectoryComesFromTheEnvironmentToo) {
  testing::BoardProcess board(dir.Path(), 6);
  // RunProcess is called directly because Cli would add --port-dir; the variable is set in this
  // process so the child inherits it, and unset at once so later tests do not.
  setenv("CORVEX_PORT_DIR", dir.Path().c_str(), 1);
  const auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"detect"});
  unsetenv("CORVEX_PORT_DIR");
  EXPECT_EQ(result.out, "COM6\n");
}

TEST_F(CliTest, SendSearchesThenPrintsTheReplyAlone) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"send", "1201"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "[02]\n");
  EXPECT_EQ(result.err, "");
  // No --port, so the search's identify probe is traced before the framed 1201.
  EXPECT_EQ(Trace(),
            "0108000304FF0000\n01090003041201"
            "0000\n");
}

TEST_F(CliTest, SendWritesTheLogFileWithTimeStampedCrLfLinesAndClosesIt) {
  testing::BoardProcess board(dir.Path(), 3);
  ASSERT_EQ(Cli({"--port", "COM3", "send", "FF"}).exitStatus, 0);
  const std::string log = dir.ReadFile("rfid-reader.log");
  // A line is a time stamp hh:mm:ss.mmm, a tab, the text and CR LF.
  const std::regex line(R"(\d\d:\d\d:\d\d\.\d\d\d\t[^\r\n]*\r\n)");
  // The first line with its CR LF: find gives the position of "\r\n", and 2 more keeps it.
  const std::string firstLine = log.substr(0, log.find("\r\n") + 2);
  EXPECT_TRUE(std::regex_match(firstLine, line)) << firstLine;
  const auto texts = testing::LogTexts(log);
  ASSERT_GE(texts.size(), 3U);
  EXPECT_EQ(texts[0], "--> 0108000304FF0000");
  EXPECT_EQ(texts[1], "COM3");
  EXPECT_THAT(texts[2], HasSubstr("MXD52"));

  // Each run replaces the file of the one before.
  ASSERT_EQ(Cli({"--port", "COM3", "send", "FE"}).exitStatus, 0);
  EXPECT_EQ(testing::LogTexts(dir.ReadFile("rfid-reader.log"))[0], "--> 0108000304FE0000");
}

TEST_F(CliTest, SendRefusesABadFieldAndSendsNothing) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // Checked before the port search, which would otherwise send the board its identification.
  const auto result = Cli({"send", "1G"});
  // Exit 2 marks a usage mistake; both messages go to stderr and the board reads nothing.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "corvex-cli: Invalid characters in String\n"
            "corvex-cli: Enter even number of characters in String\n");
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, NoReplyCommandsAreSentWithoutWaiting) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // The lower-case text is sent as given and the command returns without a reply, so the trace has
  // to be awaited.
  const auto result = Cli({"--port", "COM3", "send", "0b"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(TraceOnceWritten(), "01080003040b0000\n");
}

TEST_F(CliTest, SendRawSendsTheTextUnframed) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // send-raw adds no frame: the trace holds the text exactly as typed.
  const auto result = Cli({"--port", "COM3", "send-raw", "0108000304FE0000"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out, "");
  EXPECT_EQ(Trace(), "0108000304FE0000\n");
}

TEST_F(CliTest, NamedPortThatDoesNotOpenIsReportedWithItsReason) {
  const auto result = Cli({"--port", "COM8", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 1);
  // The second line gives the path the COM name maps to and what is wrong with it.
  EXPECT_EQ(result.err, "corvex-cli: Failed to open port COM8\ncorvex-cli: COM8 (" +
                            (dir.Path() / "COM8").string() + "): missing\n");
}

TEST_F(CliTest, PortMayBeADevicePath) {
  testing::BoardProcess board(dir.Path(), 3);
  const std::string device = std::filesystem::read_symlink(board.LinkPath()).string();
  // The device is given without --port-dir; the log then names the device path where a COM name
  // would stand.
  const auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"--port", device, "send", "FF"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("MXD52"));
  EXPECT_EQ(testing::LogTexts(dir.ReadFile("rfid-reader.log")).at(1), device);
}

TEST_F(CliTest, UsageErrorsExitTwoBeforeAnythingIsSentOrLogged) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // Each case fails in parsing, before the port is touched or the log opened: no arguments, an
  // unknown command, a missing or extra argument, an unknown option, or an option with a bad or
  // missing value.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"fly"},
      {"send"},
      {"detect", "x"},
      {"--port", "LPT1", "detect"},
      {"--bogus"},
      {"--port"},
      {"--verbose=1", "detect"},
      {"--reply-timeout", "0", "detect"},
      {"--reply-timeout", "2s", "detect"},
      {"--log", "", "detect"},
      {"send", "FF", "FF"},
      {"send", "--bogus", "FF"},
      {"send-raw", "-x"},
      {"detect", "--port", "COM3"},
      {"module"},
      {"module", "15693"},
  };
  for (const auto& arguments : cases) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_THAT(result.err, HasSubstr("usage: corvex-cli")) << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(Trace(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, AProgramOptionAfterTheCommandIsShownWhereItGoes) {
  // {arguments, the first line on stderr}
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"send", "1201", "--port", "COM3"},
       "options of corvex-cli go before the command: corvex-cli --port COM3 send 1201"},
      // Those before the command stay first; each keeps its form; the command's own stay.
      {{"--log", "a.log", "nfc-send", "f", "--speed", "212", "--port=COM3", "--verbose"},
       "options of corvex-cli go before the command: "
       "corvex-cli --log a.log --port=COM3 --verbose nfc-send f --speed 212"},
      {{"module", "15693", "set data_coding_mode 4", "--log", "it's.log", "set_protocol"},
       "options of corvex-cli go before the command: corvex-cli --log 'it'\\''s.log' module "
       "15693 'set data_coding_mode 4' set_protocol"},
      {{"--", "find", "--reply-timeout", "50", "-h"},
       "options of corvex-cli go before the command: corvex-cli --reply-timeout 50 -- find -h"},
      // Unknown to the command and to the program alike.
      {{"send", "FF", "--port", "COM3", "--frob"}, "unknown option '--frob'"},
      {{"send", "--frob", "FF"}, "unknown option '--frob'"},
  };
  // The cases show the rewrite: options after the command move in front of it and keep their
  // forms, such as --port=COM3; an argument with spaces or a quote is shell-quoted, as
  // 'it'\''s.log'; "--" stays just before the command.
  for (const auto& [arguments, message] : cases) {
    const auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
    EXPECT_EQ(result.exitStatus, 2) << message;
    // Only the first stderr line is compared; later lines may hold more.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "corvex-cli: " + message);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, HelpIsPrintedWithoutSendingAnything) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // {arguments, the usage line the help starts with, a text it must hold}
  const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> cases = {
      {{"--help"}, "COMMAND [ARGUMENT...]", "  send-raw TEXT"},
      {{"-h"}, "COMMAND [ARGUMENT...]", "--reply-timeout MS"},
      {{"--port", "COM3", "--help", "send", "FF"}, "COMMAND [ARGUMENT...]", "  module NAME"},
      {{"detect", "--help"}, "detect [--json]", "COM12"},
      {{"send", "-h"}, "send PAYLOAD [--json]", "hexadecimal"},
      {{"send-raw", "--help"}, "send-raw TEXT [--json]", "without a frame"},
      {{"--port", "COM3", "send-raw", "0108000304FF0000", "--help"},
       "send-raw TEXT [--json]",
       "--"},
      {{"module", "15693", "inventory", "--help"},
       "module NAME LINE... [--list] [--json]",
       "set_protocol"},
  };
  // Help wins wherever -h or --help stands, even after a command's arguments; before a command it
  // is the program's help, after one the command's, always on stdout with exit 0.
  for (const auto& [arguments, usage, text] : cases) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 0) << ::testing::PrintToString(arguments);
    EXPECT_TRUE(result.out.starts_with("usage: corvex-cli [OPTION...] " + usage + "\n"))
        << result.out;
    EXPECT_THAT(result.out, HasSubstr(text));
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(Trace(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, ModuleHelpNamesEveryModuleWithCommands) {
  const auto result = Cli({"module", "--help"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (const ModuleEntry& module : ModuleTable()) {
    // Modules whose handler is null have no commands, like SR176 in the mistake cases, and are
    // left out of the help.
    if (module.handler == nullptr) continue;
    EXPECT_THAT(result.out, HasSubstr("\"" + std::string(module.name) + "\"")) << module.name;
  }
}

TEST_F(CliTest, ModuleListWithoutANameNamesEveryModuleWithCommands) {
  std::string names;
  for (const ModuleEntry& module : ModuleTable()) {
    if (module.handler != nullptr) names += std::string(module.name) + "\n";
  }
  const auto result = Cli({"module", "--list"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The names come in the table's order, one per line, and nothing else.
  EXPECT_EQ(result.out, names);
}

TEST_F(CliTest, VersionIsTheProjects) {
  const auto result = Cli({"--version"});
  EXPECT_EQ(result.exitStatus, 0);
  // CORVEX_VERSION comes from the build, so the test follows the project's version.
  EXPECT_EQ(result.out, std::string("corvex-cli ") + CORVEX_VERSION + "\n");
}

TEST_F(CliTest, TextAfterDoubleDashIsSentEvenWhenItLooksLikeAnOption) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // After "--" the text is an argument even though it looks like the help option, so it is sent,
  // not acted on.
  Cli({"--port", "COM3", "send-raw", "--", "--help"});
  EXPECT_EQ(TraceOnceWritten(), "--help\n");
}

TEST_F(CliTest, LogGoesWhereTheOptionSays) {
  testing::BoardProcess board(dir.Path(), 3);
  std::filesystem::create_directory(dir.Path() / "logs");
  // The relative log path is taken from the current folder, which is the temporary folder here.
  ASSERT_EQ(Cli({"--port", "COM3", "--log", "logs/run.log", "send", "FF"}).exitStatus, 0);
  EXPECT_EQ(testing::LogTexts(dir.ReadFile("logs/run.log")).at(0), "--> 0108000304FF0000");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, ALogFileThatCannotBeOpenedStopsTheCommandBeforeAnythingIsSent) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  std::filesystem::create_directory(dir.Path() / "folder");
  std::ofstream(dir.Path() / "plain") << "a file\n";
  // The reasons are the system's error texts for a directory, a missing folder and a file used as
  // a folder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder", "Is a directory"},
      {"missing/run.log", "No such file or directory"},
      {"plain/run.log", "Not a directory"},
  };
  for (const auto& [log, reason] : cases) {
    const auto result = Cli({"--log", log, "send", "FF"});
    EXPECT_EQ(result.exitStatus, 2) << log;
    EXPECT_EQ(result.out, "") << log;
    EXPECT_EQ(result.err, "corvex-cli: cannot write '" + log + "': " + reason + "\n") << log;
  }
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, ALogThatFailsToWriteIsToldOnceAndTheCommandFails) {
  testing::BoardProcess board(dir.Path(), 3);
  // /dev/full opens but every write to it fails with no space left, so the reply is still printed
  // while the run exits 1.
  const auto result = Cli({"--log", "/dev/full", "--port", "COM3", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.out, HasSubstr("MXD52"));
  // The failure is told once, though each later log line would fail the same way.
  EXPECT_EQ(result.err, "corvex-cli: cannot write '/dev/full': No space left on device\n");
}

TEST_F(CliTest, ACommandThatFailsBeforeItStartsLeavesTheLastLogAlone) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // A line as an earlier run would have left it; each failing command must leave it byte for byte.
  const std::string yesterday = "09:00:00.000\t--> 0108000304FF0000\r\n";
  std::ofstream(dir.Path() / "bad.tp") << "module 15693\nflag address 2\n";
  // Each fails before starting: a program with a bad flag value, a program file that does not
  // exist, a bad module line, a bad payload and an unknown option.
  const std::vector<std::vector<std::string>> commands = {
      {"run", "bad.tp"}, {"run", "absent.tp"},     {"module", "15693", "flag address 2"},
      {"send", "12G1"},  {"send", "--frobnicate"},
  };
  for (const auto& command : commands) {
    // Rewritten before every command, so a case that replaced the log cannot hide behind the next.
    std::ofstream(dir.Path() / "rfid-reader.log", std::ios::binary) << yesterday;
    const auto result = Cli(command);
    EXPECT_EQ(result.exitStatus, 2) << command.back();
    EXPECT_NE(result.err, "") << command.back();
    EXPECT_EQ(dir.ReadFile("rfid-reader.log"), yesterday) << command.back();
  }
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, VerboseMirrorsThePaneOnStderrLineByLine) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--verbose", "--port", "COM3", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 0);
  // Every message reaches the pane here, so stderr is the log file with plain line ends, but
  // for the file's first line, which names the file.
  std::string log = dir.ReadFile("rfid-reader.log");
  ASSERT_NE(testing::LogFileHeading(log), "");
  // Cut through the first CR LF, then turn every CR LF into LF so the text compares with stderr.
  log.erase(0, log.find("\r\n") + 2);
  log = std::regex_replace(log, std::regex("\r\n"), "\n");
  EXPECT_EQ(result.err, log);
  // The reply's own line end leaves an empty line after it.
  EXPECT_THAT(testing::LogTexts(dir.ReadFile("rfid-reader.log")),
              ElementsAre("--> 0108000304FF0000", "COM3", HasSubstr("MXD52"), ""));
}

TEST_F(CliTest, VerboseShowsWhatOnlyTheLogGets) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--verbose", "--port", "COM3", "module", "15693", "inventory"});
  EXPECT_EQ(result.exitStatus, 1);
  // The message only the log gets shows up on stderr with its time stamp; inventory without
  // set_protocol makes the run exit 1.
  EXPECT_THAT(result.err, ::testing::ContainsRegex("^[0-9:.]{12}\tPlease, set Protocol\n"));
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: line 1 'inventory': Please, set Protocol\n"));
}

TEST_F(CliTest, VerboseShowsAnErrorOnce) {
  const auto result = Cli({"--verbose", "--port", "COM8", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 1);
  // The error is shown once: stderr has exactly as many lines as the log has texts.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'),
            static_cast<long>(testing::LogTexts(dir.ReadFile("rfid-reader.log")).size()));
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: Failed to open port COM8\n"));
}

TEST_F(CliTest, ReplyTimeoutCutsTheWaitForABoardThatStaysSilent) {
  // Without the limit each of these reads would wait out 42.5 s.
  testing::BoardProcess board(dir.Path(), 3, {"--drop-every", "1"});
  // The 300 ms limit ends the read; the log then shows the send, the port name and the timeout,
  // nothing more.
  const auto result = Cli({"--port", "COM3", "--reply-timeout", "300", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "corvex-cli: no reply from the board on COM3\n");
  EXPECT_THAT(testing::LogTexts(dir.ReadFile("rfid-reader.log")),
              ElementsAre("--> 0108000304FF0000", "COM3", "*** Read TIMEOUT ***"));
}

TEST_F(CliTest, PortsListsEveryComNameWithItsDeviceAndStateAndSendsNothing) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const std::string pty = std::filesystem::read_symlink(board.LinkPath()).string();
  const std::string base = dir.Path().string() + "/";
  std::filesystem::create_symlink(base + "gone", base + "COM4");
  std::ofstream(base + "COM5") << "not a device";
  const auto result = Cli({"ports"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");

  // The COM names, then after a blank line the serial devices present (none, or whatever this
  // machine has).
  std::vector<std::string> lines;
  std::istringstream out(result.out);
  // Reads up to the first empty line, which ends the COM rows.
  for (std::string line; std::getline(out, line) && !line.empty();) lines.push_back(line);
  // Thirteen rows, one for each of COM0 to COM12, whether its file exists or not.
  ASSERT_EQ(lines.size(), 13U) << result.out;
  EXPECT_THAT(result.out, ::testing::ContainsRegex("\n\n(No serial devices on this machine|"
                                                   "Serial devices on this machine:)"));
  const auto row = [](const std::string& name, const std::string& device,
                      const std::string& state) {
    // A row is name, device and state separated by spaces; MatchesRegex must match the whole line.
    return ::testing::MatchesRegex(name + " +" + device + " +" + state);
  };
  EXPECT_THAT(lines[0], row("COM0", base + "COM0", "missing"));
  // A link is shown with its target; the rows cover a working link, a dangling link, and a plain
  // file that is no serial device.
  EXPECT_THAT(lines[3], row("COM3", base + "COM3 -> " + pty, "can be opened"));
  EXPECT_THAT(lines[4], row("COM4", base + "COM4 -> " + base + "gone", "missing"));
  EXPECT_THAT(lines[5],
              row("COM5", base + "COM5", "exists, cannot be opened: not a serial device"));
  EXPECT_THAT(lines[12], row("COM12", base + "COM12", "missing"));
  EXPECT_EQ(Trace(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, PortsJsonGivesEveryComNameAndWhereItsLinksEnd) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"ports", "--json"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  const auto document = nlohmann::json::parse(result.out);
  ASSERT_EQ(document["ports"].size(), 13U) << result.out;
  // "link" is what the symlink holds, "ends_at" where the chain resolves, and "usable" goes with
  // the state "can be opened".
  EXPECT_EQ(document["ports"][3],
            (nlohmann::json{{"name", "COM3"},
                            {"device", board.LinkPath().string()},
                            {"link", std::filesystem::read_symlink(board.LinkPath()).string()},
                            {"ends_at", std::filesystem::canonical(board.LinkPath()).string()},
                            {"usable", true},
                            {"state", "can be opened"}}));
  EXPECT_EQ(document["ports"][12]["state"], "missing");
  // Whatever serial devices this machine has; a pseudo-terminal is none of them.
  EXPECT_TRUE(document["devices"].is_array());
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, APortFolderThatDoesNotExistIsToldInOneLineAndTheCommandGoesOn) {
  const std::string missing = (dir.Path() / "unplugged").string();
  // A folder that does not exist only draws a warning: ports still lists every name, each missing.
  const auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"--port-dir", missing, "ports"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "corvex-cli: warning: the port folder '" + missing +
                            "' does not exist: every COM name is missing until it does\n");
  EXPECT_THAT(result.out, ::testing::StartsWith("COM0   " + missing + "/COM0  "));

  const auto detect = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"--port-dir", missing, "detect"});
  EXPECT_EQ(detect.exitStatus, 1);
  EXPECT_THAT(detect.err, ::testing::StartsWith("corvex-cli: warning: the port folder '"));
  // detect also warns, then fails with exit 1 and names the range it searched, highest first.
  EXPECT_THAT(detect.err, HasSubstr("\ncorvex-cli: no board found on COM12 to COM0\n"));
}

// Other instruments may hang on the ports the search would otherwise write to.
TEST_F(CliTest, ALimitedSearchWritesToNoPortOutsideItsList) {
  testing::BoardProcess asked(dir.Path(), 3, {"--trace", "asked"});
  testing::BoardProcess other(dir.Path(), 5, {"--trace", "other"});
  // --search COM3 probes COM3 alone, so the board on COM5 never sees the identify frame.
  const auto found = Cli({"--search", "COM3", "detect"});
  EXPECT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_EQ(found.out, "COM3\n");
  EXPECT_EQ(dir.ReadFile("asked"), "0108000304FF0000\n");

  // Asked in the search's own order, highest first.
  const auto missed = Cli({"--search", "COM0,COM4", "detect"});
  EXPECT_EQ(missed.exitStatus, 1);
  EXPECT_EQ(missed.err, "corvex-cli: no board found on COM4, COM0\n");
  // Neither named port has a board, so neither trace grew.
  EXPECT_EQ(dir.ReadFile("asked"), "0108000304FF0000\n");
  EXPECT_EQ(dir.ReadFile("other"), "");
}

TEST_F(CliTest, ASearchListOfAnythingButComNamesIsAUsageErrorThatNamesTheFault) {
  // {the list, the first line on stderr}
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"COM13", "--search takes COM0 to COM12, not 'COM13'"},
      {"COM3,LPT1", "--search takes COM0 to COM12, not 'LPT1'"},
      {"COM03", "--search takes COM0 to COM12, not 'COM03'"},
      {"com3", "--search takes COM0 to COM12, not 'com3'"},
      {"/dev/ttyUSB0", "--search takes COM0 to COM12, not '/dev/ttyUSB0'"},
      {"COM3,,COM5",
       "--search takes COM names separated by commas, such as COM3,COM5; 'COM3,,COM5' has an "
       "empty one"},
      {"", "--search takes COM names separated by commas, such as COM3,COM5; '' has an empty one"},
  };
  for (const auto& [list, message] : cases) {
    // Names must be exact: COM0 to COM12 in upper case, with no leading zero and no other kind of
    // device; an empty entry or an empty list is refused.
    const auto result = Cli({"--search", list, "detect"});
    EXPECT_EQ(result.exitStatus, 2) << list;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "corvex-cli: " + message);
    EXPECT_THAT(result.err, HasSubstr("usage: corvex-cli")) << list;
  }
}

TEST_F(CliTest, DirectoryOptionRunsTheCommandInThatFolder) {
  testing::BoardProcess board(dir.Path(), 3);
  std::filesystem::create_directory(dir.Path() / "board-a");
  // -C makes board-a the current folder, so the log lands there and its heading names the absolute
  // path.
  const auto result = Cli({"-C", "board-a", "--port", "COM3", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string log = dir.ReadFile("board-a/rfid-reader.log");
  EXPECT_EQ(testing::LogFileHeading(log),
            "Log file " + (dir.Path() / "board-a" / "rfid-reader.log").string());
  EXPECT_THAT(testing::LogTexts(log), Contains("--> 0108000304FF0000"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));

  const auto refused = Cli({"--directory", "no-such-folder", "--port", "COM3", "send", "FF"});
  EXPECT_EQ(refused.exitStatus, 2);
  // The long form --directory fails in the same way with exit 2, before any log is created.
  EXPECT_EQ(refused.err,
            "corvex-cli: -C: cannot enter 'no-such-folder': No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(CliTest, EmptyPayloadAsksForAString) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--port", "COM3", "send", ""});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "corvex-cli: Please, enter String\n");
}

TEST_F(CliTest, ModuleLinesRunInOrderAndPrintOneLinePerLine) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result =
      Cli({"--port", "COM3", "module", "15693", "set data_coding_mode 4", "set_protocol",
           "flag address 1", "set UID 78563412000007E0", "set first_block 01", "read_single_block",
           "flag address 0", "inventory"});
  // One output line per module line: the five set-up lines leave five empty lines,
  // read_single_block prints its reply, "flag address 0" an empty line, and inventory its reply.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Only the commands leave replies; the set-up's own exchanges are in the log alone.
  EXPECT_EQ(result.out,
            "\n\n\n\n\n"
            "[0044332211]\n"
            "\n"
            "[][][][][][][][][78563412000007E0,5B][][][][][z,52][][]\n");
  EXPECT_THAT(Trace(), HasSubstr("011300030418202078563412000007E0010000\n"));
}

TEST_F(CliTest, ModuleLineMistakeStopsEverythingBeforeAnythingIsSent) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"15693", "set data_coding_mode 4", "set_protocol", "flag select 2"},
       "corvex-cli: Invalid flag value '2' in line 3\n"},
      {{"15693", "inventory", "write_two_blocks"},
       "corvex-cli: Invalid keyword 'write_two_blocks' in line 2\n"},
      {{"15693", "flag"}, "corvex-cli: Short 'flag' (corvex-cli:1)\n"},
      {{"14443Z", "inventory"}, "corvex-cli: unknown module '14443Z'\n"},
      {{"SR176", "anything"}, "corvex-cli: module 'SR176' has no commands\n"},
      {{"14443A", "set_protocol", "set power quarter"},
       "corvex-cli: Invalid power option 'quarter' in line 2\n"},
      {{"14443B", "request", "set MaxFrame 8"}, "corvex-cli: Invalid data 'MaxFrame' in line 2\n"},
      {{"FELICA", "set speed 300"}, "corvex-cli: Invalid speed option '300' in line 1\n"},
      {{"NFC", "set_protocol", "set speed 848"},
       "corvex-cli: Invalid speed option '848' in line 2\n"},
  };
  for (const auto& [arguments, message] : cases) {
    std::vector<std::string> command = {"module"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = Cli(command);
    EXPECT_EQ(result.exitStatus, 2) << message;
    EXPECT_EQ(result.err, message);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, ModuleLinesThatFailAtRunTimeAreNamedWithTheirReasonAndExitOne) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result =
      Cli({"--port", "COM3", "module", "15693", "inventory", "set AFI 12", "set data_coding_mode 4",
           "set_protocol", "read_single_block", "inventory"});
  // Run-time failures exit 1 where check failures exit 2, and every line still gets its output
  // line.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "corvex-cli: line 1 'inventory': Please, set Protocol\n"
            "corvex-cli: Empty First Block Number\n"
            "corvex-cli: Short First Block Number\n"
            "corvex-cli: Send aborted\n"
            "corvex-cli: line 5 'read_single_block': Empty First Block Number\n");
  EXPECT_EQ(result.out, "\n\n\n\n\n[][][][][][][][][78563412000007E0,5B][][][][][z,52][][]\n");
  // The read that was refused never went out.
  EXPECT_THAT(Trace(), ::testing::Not(HasSubstr("030418")));
}

TEST_F(CliTest, ModuleLineWithoutAReplyIsNamedWithTheTimeOut) {
  testing::BoardProcess board(dir.Path(), 3, {"--drop-every", "1"});
  const auto result = Cli({"--port", "COM3", "--reply-timeout", "200", "module", "15693",
                           "set data_coding_mode 4", "set_protocol"});
  EXPECT_EQ(result.exitStatus, 1);
  // The first line needs no exchange and prints its empty line; set_protocol then waits out its
  // 200 ms and fails.
  EXPECT_EQ(result.out, "\n\n");
  EXPECT_EQ(result.err, "corvex-cli: line 2 'set_protocol': *** Read TIMEOUT ***\n");
}

TEST_F(CliTest, ModuleLinesFromStandardInputRunOneByOne) {
  testing::BoardProcess board(dir.Path(), 3);
  // "-" reads the lines from standard input; each line written gets exactly one output line back
  // before the next is sent.
  testing::InteractiveProcess cli(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "module", "15693", "-"});
  cli.WriteLine("set data_coding_mode 4");
  EXPECT_EQ(cli.ReadLine(), "");
  // flag select 2 is refused here as it is among arguments, yet the lines after it still run, and
  // the run exits 1.
  cli.WriteLine("flag select 2");
  EXPECT_EQ(cli.ReadLine(), "");
  cli.WriteLine("set_protocol");
  EXPECT_EQ(cli.ReadLine(), "");
  // An empty line gets an empty line back.
  cli.WriteLine("");
  EXPECT_EQ(cli.ReadLine(), "");
  cli.WriteLine("inventory");
  EXPECT_EQ(cli.ReadLine(), "[][][][][][][][][78563412000007E0,5B][][][][][z,52][][]");
  const auto result = cli.Finish();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "corvex-cli: Invalid flag value '2' in line 2\n");
}

TEST_F(CliTest, ABoardThatGoesAwayAndComesBackIsFoundAgainWithoutRestarting) {
  auto board = std::make_unique<testing::BoardProcess>(dir.Path(), 3);
  // The same CLI process stays up across the board's kill and restart.
  testing::InteractiveProcess cli(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "module", "15693", "-"});
  const auto run = [&cli](const std::string& line) {
    cli.WriteLine(line);
    return cli.ReadLine();
  };
  EXPECT_EQ(run("set data_coding_mode 4"), "");
  EXPECT_EQ(run("set_protocol"), "");
  EXPECT_THAT(run("inventory"), HasSubstr("78563412000007E0"));

  // Kill ends the board at once; the inventory that follows fails and prints an empty line.
  board->Kill();
  EXPECT_EQ(run("inventory"), "");
  board = std::make_unique<testing::BoardProcess>(dir.Path(), 3);
  // A new board starts with the chip's power-on settings.
  EXPECT_EQ(run("set_protocol"), "");
  EXPECT_THAT(run("inventory"), HasSubstr("78563412000007E0"));

  const auto result = cli.Finish();
  EXPECT_EQ(result.exitStatus, 1);
  // The message's start: the COM name, its link path and the arrow to the link's target.
  const std::string lost = "Lost the link on COM3 (" + board->LinkPath().string() + " -> ";
  std::vector<std::string> lines;
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  // Reported once when it happened, then named as the reason of the line it failed.
  EXPECT_EQ(
      std::ranges::count_if(
          lines, [&lost](const std::string& line) { return line.find(lost) != std::string::npos; }),
      2);
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("corvex-cli: " + lost)));
  EXPECT_THAT(
      lines, ::testing::Contains(::testing::StartsWith("corvex-cli: line 4 'inventory': " + lost)));
}

// A Brisa section's "quiet" is the program's own keyword: the common keywords come first. Only
// corvex-cli module sends the tag's Quiet request, and --list says so.
TEST_F(CliTest, BrisaQuietIsTheProgramsKeywordInAProgramAndTheTagsRequestInModule) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  // The tag's Quiet request as it appears as a payload in the trace.
  constexpr std::string_view kQuietRequest = "180058";
  std::ofstream(dir.Path() / "quiet.tp") << "module BRISA\nset_protocol\nquiet\nSID_poll\n"
                                            "? 1A2B3C4D\n";
  // The program's quiet sends no Quiet request: that payload never appears.
  auto result = Cli({"--port", "COM3", "run", "quiet.tp"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(testing::TracePayloads(Trace()), Not(Contains(kQuietRequest)));

  result = Cli({"--port", "COM3", "module", "BRISA", "set_protocol", "quiet", "SID_poll"});
  // One line per module line; quiet and SID_poll each print "[]".
  EXPECT_EQ(result.out, "\n[]\n[]\n");
  EXPECT_THAT(testing::TracePayloads(Trace()), Contains(kQuietRequest));

  EXPECT_THAT(Cli({"module", "BRISA", "--list"}).out,
              HasSubstr("\nnote: quiet in a test program is the program's own quiet keyword; "
                        "the tag's Quiet request is sent by corvex-cli module BRISA alone "
                        "(corvex-cli module BRISA set_protocol quiet)\n"));
}

// A program's anticollision fills no list for select to find its UID in: --list says so, and
// how to select a card all the same.
TEST_F(CliTest, Module14443AListSaysWhatSelectNeeds) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto list = Cli({"module", "14443A", "--list"});
  EXPECT_EQ(list.exitStatus, 0);
  EXPECT_THAT(list.out, HasSubstr("\nnote: select finds only a UID that the window's 14443A "
                                  "page listed with its Anticollision, so outside the window it "
                                  "ends in \"Send aborted\"; send A2 and the card's group as "
                                  "anticollision answered it instead "
                                  "(send A204A1B29FC3D4E5F604)\n"));
  const auto select = Cli({"--port", "COM3", "module", "14443A", "set_protocol", "anticollision",
                           "set UID 04A1B2C3D4E5F6", "select"});
  EXPECT_EQ(select.exitStatus, 1);
  EXPECT_THAT(select.err, HasSubstr("corvex-cli: line 4 'select': Send aborted\n"));
  const auto send = Cli({"--port", "COM3", "send", "A204A1B29FC3D4E5F604"});
  EXPECT_EQ(send.out, "[20]\n");
}

TEST_F(CliTest, ModuleListShowsItsWordsAndSendsNothing) {
  // --list needs no board and writes no log.
  const auto result = Cli({"module", "15693", "--list"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            "keywords: inventory read_single_block write_single_block lock_block "
            "read_multiple_blocks write_multiple_blocks stay_quiet select reset_to_ready "
            "write_AFI lock_AFI write_DSFID lock_DSFID get_system_info get_multi_blk_sel_status "
            "set_protocol flag set\n"
            "flags: double_sub_carrier high_data_rate select address option AFI_is_present "
            "one_slot\n"
            "values: UID first_block number_of_blocks data DSFID AFI data_coding_mode power\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

// One card of each kind the card modules reach.
constexpr std::string_view kCardField = R"({"tags": [
  {"type": "14443A", "uid": "11223344", "sak": "08"},
  {"type": "14443A", "uid": "04A1B2C3D4E5F6", "sak": "20", "ats": "0575778002"},
  {"type": "14443B", "atqb": "501122334400000001008111"},
  {"type": "14443B", "atqb": "50A1B2C3D412ABCD0A71A086"},
  {"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"},
  {"type": "felica", "idm": "01FE0A0B0C0D0E0F", "pmm": "0120220427674EFF"}
]})";

struct CardModuleCase {
  std::vector<std::string> arguments;  // the module and its lines
  // The whole of stdout the run must print.
  std::string out;
  std::vector<std::string> payloads;  // after the port search
};

// gtest finds PrintTo by argument-dependent lookup and uses it to print a case in failure
// messages, here as its module name alone.
void PrintTo(const CardModuleCase& c, std::ostream* os) { *os << c.arguments.front(); }

// Uses CliTest's folder and helpers, with one CardModuleCase per test.
class CardModuleTest : public CliTest, public ::testing::WithParamInterface<CardModuleCase> {};

TEST_P(CardModuleTest, LinesRunThroughTheModuleTableAndPrintTheirReplies) {
  // The scenario fills the board's field with the cards in kCardField.
  std::ofstream(dir.Path() / "cards.json") << kCardField;
  testing::BoardProcess board(
      dir.Path(), 3, {"--trace", "trace", "--scenario", (dir.Path() / "cards.json").string()});
  std::vector<std::string> command = {"--port", "COM3", "module"};
  // --port COM3 is given, so the module lines start without a search.
  command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const auto result = Cli(command);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, GetParam().out);
  std::vector<std::string> payloads;
  // "0108000304FF0000" loses its first ten and last four characters, leaving "FF".
  std::istringstream trace(Trace());
  // Each line is a frame: "01" + length + "0304" + payload + "0000".
  for (std::string line; std::getline(trace, line);)
    payloads.push_back(line.substr(10, line.size() - 14));
  EXPECT_THAT(payloads, ElementsAreArray(GetParam().payloads));
}

// Each case's out has one line per module line; its payloads are every frame the board read, in
// order.
INSTANTIATE_TEST_SUITE_P(
    Modules, CardModuleTest,
    ::testing::Values(
        CardModuleCase{
            {"14443A", "set power half", "set_protocol", "anticollision", "set FSDI 8", "HLTA"},
            "\n\n[1122334444][04A1B29FC3D4E5F604]\n\n[]\n",
            {"100121", "1000310109", "F000", "F1FF", "A001", "185000"}},
        // ATTRIB takes Max Frame and Protocol Type as the page shows them at start.
        CardModuleCase{
            {"14443B", "set_protocol", "request", "set PUPI 11223344", "set TR0 0", "set TR1 0",
             "set PCD2PICC 0", "set PICC2PCD 0", "set CID 1", "attrib", "halt", "wake_up"},
            "\n[501122334400000001008111][50A1B2C3D412ABCD0A71A086]\n\n\n\n\n\n\n[01]\n[00]\n"
            "[501122334400000001008111][50A1B2C3D412ABCD0A71A086]\n",
            {"100121", "100021010C", "F000", "F1FF", "B004", "181D1122334400080101", "185011223344",
             "B104"}},
        // The firmware refuses a Check without services; the program sees its report.
        CardModuleCase{{"FELICA", "set speed 424", "set_protocol", "set number_of_slots 01",
                        "polling", "set MID 01", "check"},
                       "\n\n\n[120101020304050607081112131415161718]"
                       "[120101FE0A0B0C0D0E0F0120220427674EFF]\n\n[xA1]\n",
                       {"100121", "100021011B", "F000", "F1FF", "4401", "18000601"}}));

// A board whose field is the Brisa and EPC example: two tags of each kind.
class BrisaEpcCliTest : public CliTest {
 protected:
  // A member is initialized after the CliTest base, so dir exists when the board starts.
  testing::BoardProcess board{
      dir.Path(),
      3,
      {"--trace", "trace", "--scenario", CORVEX_EXAMPLE_SCENARIOS "/brisa-epc.json"}};
};

TEST_F(BrisaEpcCliTest, BrisaLinesPollAddressAndWriteTheTags) {
  const auto result =
      Cli({"--port", "COM3", "module", "BRISA", "set_protocol", "SID_poll", "flag info 1",
           "SID_poll", "flag addressed 1", "set SID 1A2B3C4D", "get_version", "set block_size 4",
           "set block_number 01", "set data DEADBEEF", "put_block", "get_block",
           "set block_number 00", "put_block_lock"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // One line per line given, empty where a line leaves no reply.
  EXPECT_EQ(result.out,
            "\n[1A2B3C4D][5E6F7081]\n\n"
            "[1A2B3C4D,0704][5E6F7081,0302]\n\n\n"
            "[000102]\n\n\n\n"
            "[00]\n"
            "[00DEADBEEF]\n\n"
            "[0112]\n");
  // The put_block frame carries the SID and the data set before it.
  EXPECT_THAT(Trace(), HasSubstr("\n011300030418002a1A2B3C4D01DEADBEEF0000\n"));
}

TEST_F(BrisaEpcCliTest, EpcLinesRunARoundWriteAndDestroyWithoutThePasswordInTheLog) {
  const auto result = Cli({"--port", "COM3", "module", "EPC", "set_protocol",
                           "set number_of_slots 4", "begin_round", "set block_number 04",
                           "set data A5", "block_write", "set EPC 3005FB63AC1F3681EC880468",
                           "set password A1B2C3", "destroy", "complete_reset", "begin_round"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // After destroy the last round no longer lists the tag whose EPC was set.
  EXPECT_EQ(result.out,
            "\n\n[3005FB63AC1F3681EC880468][E2003412DC030119][][]\n\n\n"
            "[00]\n\n\n"
            "[00]\n"
            "[]\n"
            "[][E2003412DC030119][][]\n");
  // The board got the password; the log shows asterisks in its place.
  EXPECT_THAT(Trace(), HasSubstr("1800023005FB63AC1F3681EC880468A1B2C30000\n"));
  const std::string log = dir.ReadFile("rfid-reader.log");
  // The log never holds the password; the send line has six asterisks for its six hexadecimal
  // characters.
  EXPECT_THAT(log, Not(HasSubstr("A1B2C3")));
  EXPECT_THAT(testing::LogTexts(log), Contains("--> 0119000304180002"
                                               "3005FB63AC1F3681EC880468******0000"));
}

TEST_F(BrisaEpcCliTest, AnEchoingBoardRepeatsThePasswordButTheLogDoesNot) {
  // After F1 the board echoes the request in its reply, as the "<--" line below shows; the log
  // masks the password there too.
  ASSERT_EQ(Cli({"--port", "COM3", "send", "F1"}).exitStatus, 0);
  const auto result = Cli({"--port", "COM3", "module", "EPC", "set_protocol",
                           "set EPC E2003412DC030119", "set password 5A5A5A", "destroy"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("[00]"));
  const std::string log = dir.ReadFile("rfid-reader.log");
  EXPECT_THAT(log, Not(HasSubstr("5A5A5A")));
  EXPECT_THAT(testing::LogTexts(log), Contains("<-- 0115000304180002E2003412DC030119******0000"));
}

TEST_F(BrisaEpcCliTest, ModuleLineMistakesOfBrisaAndEpcSendNothing) {
  // EPC checks its own options and keywords: 16 is not a slot count it takes, and flag is no EPC
  // keyword.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"BRISA", "set_protocol", "flag addressed 2"},
       "corvex-cli: Invalid flag value '2' in line 2\n"},
      {{"EPC", "set number_of_slots 16"},
       "corvex-cli: Invalid number_of_slots option '16' in line 1\n"},
      {{"EPC", "set_protocol", "flag info 1"}, "corvex-cli: Invalid keyword 'flag' in line 2\n"},
  };
  for (const auto& [arguments, message] : cases) {
    std::vector<std::string> command = {"--port", "COM3", "module"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = Cli(command);
    EXPECT_EQ(result.exitStatus, 2) << message;
    EXPECT_EQ(result.err, message);
  }
  EXPECT_EQ(Trace(), "");
}

// A board whose field holds tags of all four kinds the search polls.
class FindCliTest : public CliTest {
 protected:
  testing::BoardProcess board{
      dir.Path(),
      3,
      {"--trace", "trace", "--scenario", CORVEX_EXAMPLE_SCENARIOS "/find-tags.json"}};
};

// One round's output: per protocol its name, the count found and the UIDs, in the order shown.
const std::string kFindRoundText =
    "15693 3 E004015000A1B2C1 E007000012345678 E016000000C0FFEC\n"
    "14443A 3 11223344 04A1B2C3D4E5F6 0811223344556677889A\n"
    "14443B 2 11223344 A1B2C3D4\n"
    "FeliCa 1 0102030405060708\n";

TEST_F(FindCliTest, FindSearchesThePortThenPrintsOneLinePerProtocol) {
  // No --port, so find searches first and then runs its one round.
  const auto result = Cli({"find"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kFindRoundText);
}

TEST_F(FindCliTest, FindPollsTheProtocolsListedInThePagesOrderInAnyCase) {
  const auto result =
      Cli({"--port", "COM3", "find", "--protocols", "felica,14443b", "--rounds", "2", "--json"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string round = R"({"14443B":["11223344","A1B2C3D4"],"FeliCa":["0102030405060708"]})"
                            "\n";
  EXPECT_EQ(result.out, round + round);
  // Two rounds, each set up for ISO 14443B and FeliCa alone, the switches left alone.
  std::vector<std::string> payloads;
  std::istringstream trace(Trace());
  for (std::string line; std::getline(trace, line);) {
    payloads.push_back(line.substr(10, line.size() - 14));
  }
  const std::vector<std::string> oneRound = {"100121", "100021010C", "B004",
                                             "100121", "100021011B", "4400"};
  std::vector<std::string> expected = oneRound;
  expected.insert(expected.end(), oneRound.begin(), oneRound.end());
  EXPECT_EQ(payloads, expected);
}

// The chip switched off answers every poll with the board's error report: no poll found
// anything, and each is named as failed with the report as it came.
TEST_F(CliTest, FindCountsAPollAnsweredWithTheBoardsErrorReportAsFailed) {
  testing::BoardProcess board(dir.Path(), 3);
  ASSERT_EQ(Cli({"--port", "COM3", "send", "03FF"}).exitStatus, 0);
  // Two rounds of four polls, each failing with count 0, and exit 1.
  const auto result = Cli({"--port", "COM3", "find", "--rounds", "2"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string round = "15693 0\n14443A 0\n14443B 0\nFeliCa 0\n";
  EXPECT_EQ(result.out, round + round);
  // A sample of the eight failures: all of round 1 and the last poll of round 2.
  for (const char* poll : {"round 1, 15693", "round 1, 14443A", "round 1, 14443B",
                           "round 1, FeliCa", "round 2, FeliCa"}) {
    EXPECT_THAT(result.err, HasSubstr(std::string("corvex-cli: ") + poll +
                                      ": the board answered with its error report [x06]\n"));
  }
}

TEST_F(CliTest, FindWithoutABoardExitsOneAndAPortThatFailsNamesEachPoll) {
  auto result = Cli({"find"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("no board found"));

  // COM5 has no link here, so each poll fails to reach the port and is named; the counts still
  // print, 0 each.
  result = Cli({"--port", "COM5", "find", "--protocols", "15693,FeliCa"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "15693 0\nFeliCa 0\n");
  EXPECT_THAT(result.err, HasSubstr("round 1, 15693: "));
  EXPECT_THAT(result.err, HasSubstr("round 1, FeliCa: "));
}

TEST_F(CliTest, FindUsageErrorsExitTwoBeforeAnythingIsSearched) {
  // Each mistake is caught before the search: a protocol find does not poll, an empty or trailing
  // entry, a negative or non-numeric round count, a missing value, an option with a value
  // attached, a stray argument and an unknown option.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"find", "--protocols", "15693,BRISA"},
                                             {"find", "--protocols", ""},
                                             {"find", "--protocols", "15693,"},
                                             {"find", "--rounds", "-1"},
                                             {"find", "--rounds", "two"},
                                             {"find", "--rounds"},
                                             {"find", "--json=1"},
                                             {"find", "15693"},
                                             {"find", "--tags"}}) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << arguments.back();
    EXPECT_EQ(result.out, "") << arguments.back();
    EXPECT_THAT(result.err, HasSubstr("usage: corvex-cli")) << arguments.back();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));

  // Help for find is still printed, and again no log appears.
  const auto help = Cli({"find", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_THAT(help.out, HasSubstr("--protocols LIST"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

TEST_F(FindCliTest, FindWithoutEndStopsOnSigtermAfterAWholeRoundWithAWholeLog) {
  // --rounds 0 keeps polling until a signal arrives.
  testing::InteractiveProcess find(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "find", "--rounds", "0"});
  // Each round is printed as it ends; the next one begins at once.
  for (int line = 0; line < 4; ++line) find.ReadLine();
  // Sent after the whole first round has been read, so at least one round is in the log.
  find.Signal(SIGTERM);
  const auto result = find.Finish();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The round under way when the signal came (if one was) ends whole.
  ASSERT_EQ(result.out.size() % kFindRoundText.size(), 0U) << result.out;
  // The first round was consumed by ReadLine and is not in result.out, hence the 1 +; if two more
  // rounds were printed, out is twice kFindRoundText long and rounds is 3.
  const std::size_t rounds = 1 + result.out.size() / kFindRoundText.size();
  for (std::size_t at = 0; at < result.out.size(); at += kFindRoundText.size()) {
    EXPECT_EQ(result.out.substr(at, kFindRoundText.size()), kFindRoundText);
  }

  // Every line of the log is whole, and the last round's last request got its reply logged.
  const std::vector<std::string> log = testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  // A line cut short carries "<unended>", so its absence shows the signal let the log finish its
  // lines.
  EXPECT_THAT(log, Not(Contains(HasSubstr("<unended>"))));
  // That request, the last poll of a round, comes once per round, so its count equals the rounds
  // printed.
  const auto polls = std::ranges::count(log, "--> 010900030444000000");
  EXPECT_EQ(static_cast<std::size_t>(polls), rounds);
  const auto lastPoll = std::find(log.rbegin(), log.rend(), "--> 010900030444000000");
  ASSERT_NE(lastPoll, log.rend());
  // lastPoll is a reverse iterator, so std::prev moves it toward the file's end: the line right
  // after the last poll must be its reply.
  EXPECT_EQ(*std::prev(lastPoll), "<-- [120101020304050607081112131415161718]");
}

}  // namespace
}  // namespace corvex

// corvex-cli's progress line: on a terminal (stderr a pseudo-terminal here) long work shows how
// far it has come, on one line erased before any other output; without a terminal, or with
// --quiet, stderr is what it always was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kDigitestExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";
constexpr std::string_view kClear = "\r\033[K";

// A drawing of the progress line showing `text`.
std::string Drawn(const std::string& text) { return "\r" + text + "\033[K"; }

const std::regex kDrawing("\r[^\r\n]*\033\\[K");

// The terminal's output without the progress line's drawings and erasures.
std::string WithoutProgress(const std::string& terminal) {
  return std::regex_replace(terminal, kDrawing, "");
}

// Whether the progress line was drawn and kept apart from other output: nothing follows a
// drawing of text but another drawing, and the last drawing erased the line.
bool KeptApart(const std::string& terminal) {
  static const std::regex kOutputAfterText("\r[^\r\n]+\033\\[K[^\r]");
  if (std::regex_search(terminal, kOutputAfterText)) return false;
  std::string last;
  for (auto match = std::sregex_iterator(terminal.begin(), terminal.end(), kDrawing);
       match != std::sregex_iterator(); ++match) {
    last = match->str();
  }
  return last == kClear;
}

class ProgressCliTest : public ::testing::Test {
 protected:
  ProgressCliTest() {
    fs::copy_file(kDigitestExamples / "logic.tpat", dir.Path() / "logic.tpat");
    std::ofstream(dir.Path() / "sub.tp") << "init_errcnt regs\nsend 1201\n? 03\n? 02\n";
    std::ofstream(dir.Path() / "program.tp") << "send 1200\n? 01 & 01 00\ninclude <s> sub.tp\n";
  }

  void StartBoard(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"--scenario",
                                          (kDigitestExamples / "board.json").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    board = std::make_unique<testing::BoardProcess>(dir.Path(), 3, arguments);
  }

  [[nodiscard]] std::vector<std::string> Line(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string(), "--port", "COM3"});
    return arguments;
  }
  [[nodiscard]] testing::ProcessResult Piped(const std::vector<std::string>& arguments) const {
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, Line(arguments));
  }
  [[nodiscard]] testing::ProcessResult OnTerminal(const std::vector<std::string>& arguments,
                                                  int columns = 200) const {
    return testing::RunProcessOnTerminal(CORVEX_CLI_EXECUTABLE, Line(arguments), columns);
  }

  testing::TempDir dir;
  std::unique_ptr<testing::BoardProcess> board;
};

struct WorkCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* progress;  // a drawing of the line, as a regular expression
};

void PrintTo(const WorkCase& c, std::ostream* out) { *out << c.name; }

class ProgressWorkTest : public ProgressCliTest, public ::testing::WithParamInterface<WorkCase> {};

// The same command on a terminal and into a pipe: the terminal shows the progress line, erased
// before each message and at the end, and otherwise gets what the pipe gets.
TEST_P(ProgressWorkTest, ShowsOnATerminalAndNowhereElse) {
  StartBoard();
  const auto piped = Piped(GetParam().arguments);
  const auto shown = OnTerminal(GetParam().arguments);
  EXPECT_EQ(shown.exitStatus, piped.exitStatus) << shown.err;
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_THAT(shown.err, ContainsRegex(std::string("\r") + GetParam().progress + "\033\\[K"));
  EXPECT_TRUE(KeptApart(shown.err)) << shown.err;
  EXPECT_EQ(WithoutProgress(shown.err), piped.err);
  EXPECT_THAT(piped.err, Not(HasSubstr("\r")));
  EXPECT_THAT(piped.err, Not(HasSubstr("\033")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProgressWorkTest,
    ::testing::Values(WorkCase{"Digitest",
                               {"digitest", "logic.tpat"},
                               "compared [0-9]+ of 10 patterns of logic\\.tpat"},
                      // Its failed checks are messages on stderr.
                      WorkCase{"Run", {"run", "program.tp"}, "running program\\.tp line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressCliTest, ALongExchangeSaysWhatItWaitsFor) {
  StartBoard({"--delay", "2300"});
  const auto result = OnTerminal({"send", "FF"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.err,
              HasSubstr(Drawn("waiting for the board's reply to 0108000304FF0000 (2 s)")));
  EXPECT_TRUE(KeptApart(result.err)) << result.err;
  EXPECT_EQ(WithoutProgress(result.err), "");
}

TEST_F(ProgressCliTest, TheLineNeverReachesTheTerminalsLastColumn) {
  StartBoard();
  const auto result = OnTerminal({"digitest", "logic.tpat"}, 20);
  EXPECT_THAT(result.err, HasSubstr(Drawn("compared 1 of 10 pa")));
}

TEST_F(ProgressCliTest, QuietShowsNoProgress) {
  StartBoard();
  for (const std::string quiet : {"-q", "--quiet"}) {
    const auto piped = Piped({"run", "program.tp"});
    auto arguments = Line({"run", "program.tp"});
    arguments.insert(arguments.begin(), quiet);
    const auto result = testing::RunProcessOnTerminal(CORVEX_CLI_EXECUTABLE, arguments);
    EXPECT_EQ(result.err, piped.err) << quiet;
  }
}

TEST_F(ProgressCliTest, VStandsForVerbose) {
  StartBoard();
  for (const std::string verbose : {"-v", "--verbose"}) {
    const auto result = Piped({verbose, "send", "FF"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("--> 0108000304FF0000")) << verbose;
  }
  EXPECT_EQ(Piped({"send", "FF"}).err, "");
}

// nfc-send on COM3 to nfc-target on COM4, each with its stderr on a terminal.
TEST_F(ProgressCliTest, NfcTransfersShowTheirBytes) {
  board = std::make_unique<testing::BoardProcess>(
      dir.Path(), 3, std::vector<std::string>{"--com", "4", "--trace", "com4.trace"});
  fs::create_directory(dir.Path() / "in");
  std::ofstream(dir.Path() / "big.bin", std::ios::binary) << std::string(2000, 'x');
  std::promise<pid_t> targetStarted;
  auto target = std::async(std::launch::async, [this, &targetStarted] {
    return testing::RunProcessOnTerminal(
        CORVEX_CLI_EXECUTABLE,
        {"--port-dir", dir.Path().string(), "--port", "COM4", "--log", "target.log", "nfc-target",
         "--save-in", "in"},
        200, [&targetStarted](pid_t pid) { targetStarted.set_value(pid); });
  });
  const pid_t targetPid = targetStarted.get_future().get();
  // The target is ready once its board has been told its identifier.
  for (int i = 0; i < 500 && dir.ReadFile("com4.trace").find("D40DD40C") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto sent = OnTerminal({"nfc-send", "big.bin"});
  // The target keeps the file under its own name once it has it whole.
  for (int i = 0; i < 500 && !fs::exists(dir.Path() / "in" / "big.bin"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(targetPid, SIGTERM);
  const auto received = target.get();
  EXPECT_EQ(sent.exitStatus, 0) << sent.err;
  EXPECT_THAT(sent.err, ContainsRegex("\rsent [0-9]+ of 2000 bytes in [0-9]+ packets?[^\r]*\033"));
  EXPECT_TRUE(KeptApart(sent.err)) << sent.err;
  EXPECT_EQ(WithoutProgress(sent.err), "");
  EXPECT_EQ(received.exitStatus, 0) << received.err;
  EXPECT_THAT(received.out, HasSubstr("file\tbig.bin\t2000\t2000\t"));
  EXPECT_THAT(received.err, ContainsRegex("\rreceived [0-9]+ of 2000 bytes of big\\.bin\033"));
  EXPECT_TRUE(KeptApart(received.err)) << received.err;
  EXPECT_EQ(WithoutProgress(received.err), "");
}

}  // namespace
}  // namespace corvex

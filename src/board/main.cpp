// corvex-board: a virtual MXD5230 evaluation board on a pseudo-terminal.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "event_loop.h"
#include "options.h"
#include "port_link.h"
#include "pty.h"
#include "signal_watch.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadOptions = 2;
// How long a board that stops on its own waits for the host to read its last reply.
constexpr std::chrono::milliseconds kLinger(1000);

int Fail(const std::string& message, int status) {
  std::cerr << "corvex-board: " << message << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvex::board;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  BoardOptions options;
  std::string error;
  switch (ParseOptions(args, options, error)) {
    case OptionsResult::kHelp:
      std::cout << Usage();
      return 0;
    case OptionsResult::kError:
      std::cerr << "corvex-board: " << error << '\n' << Usage();
      return kBadOptions;
    case OptionsResult::kServe:
      break;
  }

  BoardSetup setup;
  setup.name = "COM" + std::to_string(options.com);
  setup.faults = options.faults;
  setup.exitAfter = options.exitAfter;
  setup.log = &std::cerr;
  if (options.scenarioFile.empty()) {
    setup.scenario = Scenario::Default();
  } else if (setup.scenario.Load(options.scenarioFile, error) != 0) {
    return Fail(error, kBadOptions);
  }
  std::ofstream trace;
  if (!options.traceFile.empty()) {
    trace.open(options.traceFile, std::ios::out | std::ios::trunc);
    if (!trace) return Fail("cannot write trace file " + options.traceFile.string(), kFailed);
    setup.trace = &trace;
  }

  auto signals = SignalWatch::Open(error);
  if (!signals) return Fail(error, kFailed);
  auto pty = Pty::Open(error);
  if (!pty) return Fail(error, kFailed);
  auto link = PortLink::Create(options.portDir / setup.name, pty->SlavePath(), error);
  if (!link) return Fail(error, kFailed);
  std::cout << setup.name << " -> " << pty->SlavePath() << std::endl;

  Board board(std::move(setup));
  EventLoop loop(*signals);
  loop.Add(board, *pty);
  const EventLoop::End end = loop.Run();
  link->Remove();
  if (end == EventLoop::End::kFinished) pty->WaitUntilRead(kLinger);
  return end == EventLoop::End::kFailed ? kFailed : 0;
}

// corvex-board: virtual MXD5230 evaluation boards, each on a pseudo-terminal, in one radio
// field.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board.h"
#include "event_loop.h"
#include "nfc_field.h"
#include "options.h"
#include "port_link.h"
#include "pty.h"
#include "replay/recording.h"
#include "signal_watch.h"

namespace {

// kFailed is for setup failures, waiting failures and diverged replays; option errors and
// scenarios or recordings that fail to load return kBadOptions instead.
constexpr int kFailed = 1;
constexpr int kBadOptions = 2;
// How long a board that stops on its own waits for the host to read its last reply.
constexpr std::chrono::milliseconds kLinger(1000);

// Prints the message with the program's prefix and returns the status, so callers can return
// Fail(...) directly.
int Fail(const std::string& message, int status) {
  std::cerr << "corvex-board: " << message << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvex::board;
  // argv[0], the program's own name, is left out of the parsed arguments.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  BoardOptions options;
  std::string error;
  switch (ParseOptions(args, options, error)) {
    case OptionsResult::kHelp:
      std::cout << Usage();
      return 0;
    case OptionsResult::kError:
      // One line: the help is a command away, and would bury the reason.
      std::cerr << "corvex-board: " << error << "; try 'corvex-board --help'\n";
      return kBadOptions;
    case OptionsResult::kServe:
      break;
  }

  auto signals = SignalWatch::Open(error);
  if (!signals) return Fail(error, kFailed);

  // Every board is set up before any serves, so the field is whole when the first host comes.
  NfcField field;
  // Traces and boards sit behind unique_ptr, so the stream each BoardSetup points at stays in
  // place while the vector grows.
  std::vector<std::unique_ptr<std::ofstream>> traces;
  std::vector<Pty> ptys;
  std::vector<PortLink> links;
  std::vector<std::unique_ptr<Board>> boards;
  for (const PortOptions& port : options.boards) {
    BoardSetup setup;
    int com = port.com;
    if (!port.replayFile.empty()) {
      setup.replay = LoadRecording(port.replayFile, error);
      if (!setup.replay) return Fail(error, kBadOptions);
      setup.replayOrder =
          port.replayByContent ? ReplayPlayer::Order::kByContent : ReplayPlayer::Order::kStrict;
      // A negative com takes the port number from the first port the recording opens; with no such
      // port from COM0 to COM12 the board cannot be named.
      if (com < 0) {
        const auto recorded = ComNumber(setup.replay->FirstPortName());
        if (!recorded) {
          return Fail(port.replayFile.string() + " opens no port COM0 to COM12; give --com N",
                      kBadOptions);
        }
        com = *recorded;
      }
    }
    // The name is also the link's file name under the port directory; com 3 gives COM3.
    setup.name = "COM" + std::to_string(com);
    setup.faults = port.faults;
    setup.exitAfter = port.exitAfter;
    setup.log = &std::cerr;
    setup.field = &field;
    if (port.scenarioFile.empty()) {
      setup.scenario = Scenario::Default();
    } else if (setup.scenario.Load(port.scenarioFile, error) != 0) {
      return Fail(error, kBadOptions);
    }
    if (!port.traceFile.empty()) {
      auto& trace = traces.emplace_back(
          std::make_unique<std::ofstream>(port.traceFile, std::ios::out | std::ios::trunc));
      if (!*trace) return Fail("cannot write trace file " + port.traceFile.string(), kFailed);
      setup.trace = trace.get();
    }
    auto pty = Pty::Open(error);
    if (!pty) return Fail(error, kFailed);
    auto link = PortLink::Create(options.portDir / setup.name, pty->SlavePath(), error);
    if (!link) return Fail(error, kFailed);
    // The pty, link and board are pushed in the same pass, and only once all of them were made, so
    // index i of ptys and boards belongs to the same port.
    ptys.push_back(std::move(*pty));
    links.push_back(std::move(*link));
    boards.push_back(std::make_unique<Board>(std::move(setup)));
  }
  for (std::size_t i = 0; i < boards.size(); ++i) {
    std::cout << boards[i]->Name() << " -> " << ptys[i].SlavePath() << std::endl;
  }

  EventLoop loop(*signals);
  // Boards are added only after the setup loop, because the loop keeps pointers to ptys elements,
  // which a later push_back could move.
  for (std::size_t i = 0; i < boards.size(); ++i) loop.Add(*boards[i], ptys[i]);
  const EventLoop::End end = loop.Run();
  // The links are removed however the loop ended, before any lingering.
  for (PortLink& link : links) link.Remove();
  if (end == EventLoop::End::kFinished) {
    // Only a finished run lingers; each pty gets up to kLinger for its host to read what is left.
    for (const Pty& pty : ptys) pty.WaitUntilRead(kLinger);
  }
  // Example: a diverged run starts at 1; a replay whose ExitStatus is 2 raises it to 2 through
  // max, and a replay status of 0 never lowers it.
  int status = end == EventLoop::End::kFailed || end == EventLoop::End::kDiverged ? kFailed : 0;
  for (const auto& board : boards) {
    if (const ReplayPlayer* replay = board->Replay()) {
      std::cerr << board->Name() << ": " << replay->Summary() << std::endl;
      status = std::max(status, replay->ExitStatus());
    }
  }
  return status;
}

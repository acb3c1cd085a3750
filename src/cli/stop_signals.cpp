/*
 * Turns SIGINT and SIGTERM into the core's stop request and finishes a command that a signal
 * stopped. The constructor clears any earlier request and installs OnStopSignal for both signals,
 * saving the previous actions that the destructor restores. FinishInterrupted reads the recorded
 * signal through StopSignal to name it in the log.
 */
#include "stop_signals.h"

#include <csignal>
#include <string>

#include "command.h"
#include "link/link.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "text/format_text.h"

namespace corvex::cli {
namespace {

constexpr const char* kInterruptedMessage = "Interrupted by %s; the run stopped";

// Has C linkage for sigaction and does nothing but record the signal.
extern "C" void OnStopSignal(int signal) { RequestStop(signal); }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    // Any other signal is named by its number, e.g. "signal 1".
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace

StopSignals::StopSignals() {
  // The request is cleared before the handler goes in, so a request left from an earlier run
  // cannot stop this one at once.
  ClearStopRequest();
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND puts the default action back as the handler runs, so a second signal of the same
  // kind ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

bool StopSignals::Requested() { return StopRequested(); }

int FinishInterrupted() {
  ClosePort();
  LogNotice(FormatText(kInterruptedMessage, SignalName(StopSignal()).c_str()));
  WriteLog(kLogCloseMarker, 0);
  return kExitStopped;
}

}  // namespace corvex::cli

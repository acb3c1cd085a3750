/*
 * Keeps the number of the signal that asked to stop, in a sig_atomic_t that the work loops poll;
 * zero means no request.
 */
#include "link/stop_request.h"

#include <csignal>

namespace corvex {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

}  // namespace

void RequestStop(int signal) { stopSignal = signal; }

bool StopRequested() { return stopSignal != 0; }

int StopSignal() { return stopSignal; }

void ClearStopRequest() { stopSignal = 0; }

}  // namespace corvex

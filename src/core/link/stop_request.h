// A request to stop the work under way, made from a signal handler: the loops that exchange
// with the board (a test program and its waits, a pattern file, a file sent over NFC) look at it
// between exchanges, so that the exchange under way ends as it would and nothing new starts.
#pragma once

namespace corvex {

// Records the request and the signal that made it; safe inside a signal handler.
void RequestStop(int signal);

[[nodiscard]] bool StopRequested();

// The signal of the request, 0 when none was made.
[[nodiscard]] int StopSignal();

// Forgets the request.
void ClearStopRequest();

}  // namespace corvex

// The whole core back to its start state, as the program is when it starts: every module's
// state returned by the module's own reset.
#pragma once

namespace corvex {

// Closes the port and the log file, releases the report files and resets every module: the
// link, the log, the port names and search, the chip, each protocol's requests, the test
// program, the reports, Digitest and the stop request.
void ResetCore();

}  // namespace corvex

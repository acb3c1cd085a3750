// A write that fails is never a success: the user is told once per file, with the file and the
// system's reason, and the program can end with a failure status.
#pragma once

#include "files/file_lock.h"

namespace corvex {

// Shows the problem's message in a box (a line on stderr for the CLI) the first time a file
// fails; every time it is counted.
void TellFileProblem(const FileProblem& problem);

// How many writes failed since the start.
int WriteFailureCount();

// Back to the start state.
void ResetWriteFailures();

}  // namespace corvex

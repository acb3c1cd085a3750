// Linked into every target that reaches the program's log. The log is not what is being fuzzed,
// and in the working folder it would grow by every input until it filled the disk of a long run.
#include "log/log.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  corvex::SetLogFilePath("/dev/null");
  return 0;
}

// The core's program-wide state, all of it, back to where a fresh program starts: what every
// test starts from and leaves behind. A module that keeps state adds its reset here.
#pragma once

namespace corvex::testing {

void ResetCoreState();

}  // namespace corvex::testing

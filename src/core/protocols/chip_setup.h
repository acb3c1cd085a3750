// The register writes with which every protocol's Set Protocol prepares the reader chip.
#pragma once

namespace corvex {

// Writes the ISO control register 21 first, then the chip status control register (full or
// half power) together with the protocol's ISO control value; the replies are read and ignored.
// Opens the protocol gate and puts the special functions back to their start. Returns 1 when a
// write could not be sent (what follows it is left out) or ResetSpecialFunctions failed, else 0.
int WriteProtocolSetUp(unsigned isoControl, int halfPower);

}  // namespace corvex

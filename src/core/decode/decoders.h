// Each side's decoder, for the table of CommandDecoders.
#pragma once

#include "decode/protocol_decoder.h"

namespace corvex::decode {

// Identification, firmware version, echo, AGC and channel switches, chip power, register reads
// and writes, direct chip commands, and the exit text.
const CommandDecoder& BoardDecoder();
// "CC" and the vectors that follow it.
const CommandDecoder& DigitestDecoder();

const CommandDecoder& Iso15693Decoder();
const CommandDecoder& Iso14443aDecoder();
const CommandDecoder& Iso14443bDecoder();
const CommandDecoder& FelicaDecoder();
const CommandDecoder& BrisaDecoder();
const CommandDecoder& EpcDecoder();
const CommandDecoder& NfcDecoder();

}  // namespace corvex::decode

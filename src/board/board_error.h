// The firmware's error reports. A host recognises one by the "[x" at its start; the two digits
// tell a developer reading the log what went wrong:
//
//   [x01]  unknown command: a well-formed frame whose command code the firmware does not know
//   [x02]  malformed text: no "01" start (and not a known unframed text), a length field that
//          is not hexadecimal, no "0304" after the length, or no "0000" trailer
//   [x03]  length mismatch: the text ended before or after the length its frame declares
//   [x04]  overflow: more than kMaxTextChars characters arrived without a boundary
//   [x05]  bad parameters: payload not pairs of hex digits, a wrong number of bytes for the
//          command, or a value out of range
//   [x06]  chip disabled: the reader chip is switched off ("03FF") and the command needs it
//   [xA1]  invalid number of services: a FeliCa Check or Update without a service list the
//          firmware can send (1 to 16 services, each with its code)
#pragma once

#include <string>

namespace corvex::board {

enum class BoardError {
  kUnknownCommand = 1,
  kMalformed = 2,
  kLengthMismatch = 3,
  kOverflow = 4,
  kBadParameters = 5,
  kChipDisabled = 6,
  kInvalidServiceCount = 0xA1,
};

// "[xNN]" for the error, without the line end.
[[nodiscard]] std::string ErrorReport(BoardError error);

}  // namespace corvex::board

#include "protocols/iso14443b/script_commands.h"

#include <array>

#include "protocols/iso14443b/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"

namespace corvex {
namespace {

// Indices 0 to 3 are command indices.
constexpr std::array<std::string_view, 6> kCommandKeywords = {"request", "wake_up",      "attrib",
                                                              "halt",    "set_protocol", "set"};
constexpr int kSetProtocolKeyword = 4;

enum ValueName : int {
  kPupiValue,
  kTr0Value,
  kTr1Value,
  kEofValue,
  kSofValue,
  kPcdToPiccValue,
  kPiccToPcdValue,
  kCidValue,
  kPowerValue,
};
constexpr std::array<std::string_view, 9> kValueNames = {
    "PUPI", "TR0", "TR1", "EOF", "SOF", "PCD2PICC", "PICC2PCD", "CID", "power"};

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  const int valueName = reader.ReadSet(kValueNames, value);
  if (valueName < 0) return 1;
  int power = 0;
  if (valueName == kPowerValue) {
    power = reader.Find(value, kPowerOptions, kInvalidPowerMessage);
    if (power < 0) return 1;
  }
  if (execute == 0) return 0;

  Iso14443BParams& params = Params14443B();
  // The ATTRIB parameters of two bits take one digit; the flags take anything but "0" as set.
  const std::string digit = value.substr(0, 1);
  const int flag = value == "0" ? 0 : 1;
  switch (valueName) {
    case kPupiValue:
      params.pupi = value;
      break;
    case kTr0Value:
      params.tr0 = digit;
      break;
    case kTr1Value:
      params.tr1 = digit;
      break;
    case kEofValue:
      params.eof = flag;
      break;
    case kSofValue:
      params.sof = flag;
      break;
    case kPcdToPiccValue:
      params.pcdToPicc = digit;
      break;
    case kPiccToPcdValue:
      params.piccToPcd = digit;
      break;
    case kCidValue:
      params.cid = value;
      break;
    default:
      params.halfPower = power;
      break;
  }
  return 0;
}

}  // namespace

int Handle14443BCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.ReadCommand(kCommandKeywords);
  if (keyword == LineReader::kCommentLine) return 0;
  if (keyword < 0) return 1;
  if (keyword < iso14443b::kCommandCount) {
    // The exchange's own outcome is the reply the program checks, not the line's result.
    if (execute != 0) Send14443BCommand(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocol14443B();
    return 0;
  }
  return HandleSet(execute, reader);
}

}  // namespace corvex

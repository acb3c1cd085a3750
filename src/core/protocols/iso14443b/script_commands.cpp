#include "protocols/iso14443b/script_commands.h"

#include <array>

#include "protocols/iso14443b/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 6> kCommandKeywords = {"request", "wake_up",      "attrib",
                                                              "halt",    "set_protocol", "set"};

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
  int power = 0;
  const int valueName = reader.ReadSet(kValueNames, value, power);
  if (valueName < 0) return 1;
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
  static constexpr ProtocolLines kLines = {kCommandKeywords, &Send14443BCommand, &SetProtocol14443B,
                                           &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex

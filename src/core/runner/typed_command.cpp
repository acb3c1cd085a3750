/*
 * Sends text the user typed to the board through SendCommand and reads its reply into a
 * TypedCommandResult. Typed text is checked as a hexadecimal field and sent framed. The
 * two-character commands "0A", "0B" and "0C" go out in closing mode without a read. Raw text is
 * sent unframed as typed. The echo and firmware-version requests use the same SendAndRead path.
 */
#include "runner/typed_command.h"

#include "link/hex_field.h"
#include "link/link.h"
#include "shell/shell.h"

namespace corvex {

bool AwaitsNoReply(std::string_view payload) {
  // Only exactly two characters qualify: "0b" is true, but "0D" and "00A" are false.
  if (payload.size() != 2 || payload[0] != '0') return false;
  switch (payload[1]) {
    case 'A':
    case 'B':
    case 'C':
    case 'a':
    case 'b':
    case 'c':
      return true;
    default:
      return false;
  }
}

namespace {

TypedCommandResult SendAndRead(std::string_view payload, int mode, bool replyExpected) {
  TypedCommandResult result;
  result.replyExpected = replyExpected;
  result.sent = SendCommand(payload, mode) == 0;
  // No read follows a send that did not return 0, so `reply` stays empty.
  if (result.sent && replyExpected) ReadReply(result.reply, kReplyCapacity);
  return result;
}

}  // namespace

std::optional<std::string> CheckTypedPayload(std::string_view text) {
  if (text.empty()) {
    ShowMessage(kEnterStringMessage);
    return std::nullopt;
  }
  std::string payload;
  if (AppendHexField(payload, kPayloadCapacity, 0, text, kTypedCommandFieldName) != 0) {
    return std::nullopt;
  }
  return payload;
}

TypedCommandResult SendTypedCommand(std::string_view text) {
  const std::optional<std::string> checked = CheckTypedPayload(text);
  // A refused text gives the default result: not sent, reply expected, empty reply.
  if (!checked) return {};
  const std::string& payload = *checked;
  const bool replyExpected = !AwaitsNoReply(payload);
  return SendAndRead(payload, replyExpected ? kFramedMode : kFramedClosingMode, replyExpected);
}

TypedCommandResult SendTypedRawCommand(std::string_view text) {
  if (text.empty()) {
    ShowMessage(kEnterStringMessage);
    return {};
  }
  return SendAndRead(text, kUnframedMode, true);
}

TypedCommandResult SwitchBoardEcho(int on) {
  return SendAndRead(on != 0 ? kEchoOnPayload : kEchoOffPayload, kFramedMode, true);
}

TypedCommandResult RequestFirmwareVersion() {
  return SendAndRead(kFirmwareVersionPayload, kFramedMode, true);
}

}  // namespace corvex

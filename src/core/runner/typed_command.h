// A command typed by the user (the Test page's "String to send"), sent framed or unframed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kEnterStringMessage = "Please, enter String";
inline constexpr std::string_view kTypedCommandFieldName = "String";

struct TypedCommandResult {
  bool sent = false;
  bool replyExpected = true;
  std::string reply;  // empty when none came (or none was awaited)
};

// The board commands "0A", "0B" and "0C" (either case) answer nothing: nothing awaits their
// reply.
bool AwaitsNoReply(std::string_view payload);

// The text as the payload of a command frame, once checked as a hexadecimal field; nothing after
// showing what is wrong with it.
std::optional<std::string> CheckTypedPayload(std::string_view text);

// Checks the text as a hexadecimal field and sends it framed; the board commands "0A", "0B" and
// "0C" are sent without awaiting a reply (and close the port), every other is followed by a read.
TypedCommandResult SendTypedCommand(std::string_view text);

// Sends the text unframed, as typed, and reads the reply.
TypedCommandResult SendTypedRawCommand(std::string_view text);

// The board commands behind the Test page's "Echo" box and "Get Firmware Version" button.
inline constexpr std::string_view kEchoOnPayload = "F1";
inline constexpr std::string_view kEchoOffPayload = "F0";
inline constexpr std::string_view kFirmwareVersionPayload = "FE";

// Switches the board's echo of every text it receives on (non-zero) or off and reads the reply.
// As with every switch, a refused command is not followed by a read that could only time out.
TypedCommandResult SwitchBoardEcho(int on);

// Asks the board for its firmware version; the reply (the version) is read when the command went
// out.
TypedCommandResult RequestFirmwareVersion();

}  // namespace corvex

/*
 * Turns a DecodedExchange into an indented text block and a compact JSON line. ExchangeText writes
 * the context lines, the sent frame with each reading's request explanation, the lines between,
 * then each reply with its reading explanations. ExchangeJson carries the same fields, with null
 * or empty arrays where nothing was sent. Every frame, reply, field value and note goes through
 * AppendOneLine, so each keeps to one printed line. Reading labels appear only when an exchange
 * has more than one reading.
 */
#include "decode/exchange_text.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "text/escaped_text.h"

namespace corvex::decode {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kIndent = "  ";

// A timeout gets no arrow of its own here; ExchangeText prints a separate heading for it.
std::string_view ReplyArrow(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::kReply:
      return "<-- ";
    case ReplyKind::kPolled:
      return "<.- ";
    case ReplyKind::kLate:
      return "<-- (late, dropped) ";
    case ReplyKind::kTimeout:
      break;
  }
  return "<-- ";
}

std::string_view KindName(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::kReply:
      return "reply";
    case ReplyKind::kPolled:
      return "polled";
    case ReplyKind::kLate:
      return "late";
    case ReplyKind::kTimeout:
      return "timeout";
  }
  return "reply";
}

// Appends `text` as one line: its closing line ends left out, other control characters
// escaped. Most text needs no escape and goes in as it stands.
std::string& AppendOneLine(std::string& out, std::string_view text) {
  while (text.ends_with('\n') || text.ends_with('\r')) text.remove_suffix(1);
  // Built at compile time: printable ASCII from space to '~', with backslash counted as not plain,
  // so text holding one is escaped too.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (unsigned byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '\\';
    return plain;
  }();
  const bool plain =
      std::ranges::all_of(text, [](char c) { return kPlain[static_cast<unsigned char>(c)]; });
  // A single character outside the table sends the whole text through EscapedText.
  return plain ? out.append(text) : out.append(EscapedText(text));
}

// The time, the line number, the arrow and the frame or reply as one line.
void AppendHeading(std::string& out, std::string_view time, int line, std::string_view arrow,
                   std::string_view text) {
  out.append(time).append("  line ").append(std::to_string(line)).append("  ").append(arrow);
  AppendOneLine(out, text).push_back('\n');
}

// The explanation under its frame or reply: its name, then a field or a note a line.
void AppendExplanation(std::string& out, const Explanation& explanation, std::string_view label) {
  // An unknown explanation always prints kUnknownName, whatever its name holds.
  out.append(kIndent).append(label).append(explanation.known ? explanation.name : kUnknownName);
  out.push_back('\n');
  for (const Field& field : explanation.fields) {
    out.append(kIndent).append(kIndent).append(field.name).append(": ");
    AppendOneLine(out, field.value).push_back('\n');
  }
  for (const std::string& note : explanation.notes) {
    out.append(kIndent).append(kIndent).append("! ");
    AppendOneLine(out, note).push_back('\n');
  }
}

std::string ReadingLabel(const DecodedExchange& exchange, std::size_t index) {
  // With one reading, or a reading without a protocol, there is no label; with two or more, each
  // is prefixed, e.g. "as ISO 15693: ".
  if (exchange.readings.size() < 2 || !exchange.readings[index].protocol) return {};
  return "as " + std::string(ProtocolTitle(*exchange.readings[index].protocol)) + ": ";
}

Json ExplanationJson(const Explanation& explanation) {
  Json fields = Json::array();
  for (const Field& field : explanation.fields) {
    fields.push_back({{"name", field.name}, {"value", field.value}});
  }
  return {{"name", explanation.known ? explanation.name : std::string(kUnknownName)},
          {"known", explanation.known},
          {"fields", std::move(fields)},
          {"notes", explanation.notes}};
}

}  // namespace

std::string ExchangeText(const DecodedExchange& exchange) {
  std::string out;
  out.reserve(1024);
  for (const std::string& line : exchange.context) {
    AppendOneLine(out.append("# "), line).push_back('\n');
  }
  // With nothing sent (a reply that came unasked), no heading and no request explanations are
  // printed.
  if (!exchange.sent.empty()) {
    AppendHeading(out, exchange.time, exchange.line, "--> ", exchange.sent);
    if (!exchange.protocolNote.empty()) {
      out.append(kIndent).append("! ").append(exchange.protocolNote).push_back('\n');
    }
    for (std::size_t i = 0; i < exchange.readings.size(); ++i) {
      AppendExplanation(out, exchange.readings[i].request, ReadingLabel(exchange, i));
    }
  }
  for (const std::string& line : exchange.between) {
    AppendOneLine(out.append("# "), line).push_back('\n');
  }
  for (const DecodedReply& reply : exchange.replies) {
    // A timeout has no text, so its heading carries the no-reply marker in place of an arrow.
    if (reply.kind == ReplyKind::kTimeout) {
      AppendHeading(out, reply.time, reply.line, "*** no reply ***", "");
    } else {
      AppendHeading(out, reply.time, reply.line, ReplyArrow(reply.kind), reply.text);
    }
    // For an unasked reply, the first reading's request, when known, tells what the reply was read
    // as answering.
    if (exchange.sent.empty() && !exchange.readings.empty() && exchange.readings[0].request.known) {
      out.append(kIndent)
          .append("(unasked; read as the answer to ")
          .append(exchange.readings[0].request.name)
          .append(")\n");
    }
    // Reply readings are labelled by the exchange's reading at the same index.
    for (std::size_t i = 0; i < reply.readings.size(); ++i) {
      AppendExplanation(out, reply.readings[i], ReadingLabel(exchange, i));
    }
  }
  return out;
}

std::string ExchangeJson(const DecodedExchange& exchange) {
  Json readings = Json::array();
  for (const Reading& reading : exchange.readings) {
    Json request = ExplanationJson(reading.request);
    request["protocol"] = reading.protocol ? Json(ProtocolName(*reading.protocol)) : Json(nullptr);
    readings.push_back(std::move(request));
  }
  Json replies = Json::array();
  for (const DecodedReply& reply : exchange.replies) {
    Json explained = Json::array();
    for (const Explanation& reading : reply.readings) explained.push_back(ExplanationJson(reading));
    replies.push_back({{"line", reply.line},
                       {"time", reply.time},
                       {"kind", KindName(reply.kind)},
                       {"text", reply.text},
                       {"readings", std::move(explained)}});
  }
  // ordered_json keeps this key order in the output; with nothing sent, "sent" is null and
  // "readings" is an empty array.
  const Json object = {{"line", exchange.line},
                       {"time", exchange.time},
                       {"sent", exchange.sent.empty() ? Json(nullptr) : Json(exchange.sent)},
                       {"framed", exchange.framed},
                       {"protocolNote", exchange.protocolNote},
                       {"readings", exchange.sent.empty() ? Json::array() : std::move(readings)},
                       {"replies", std::move(replies)},
                       {"context", exchange.context},
                       {"between", exchange.between}};
  // An indent of -1 gives a single line, and invalid UTF-8 is replaced rather than throwing.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace corvex::decode

#include "recording.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "scenario_json.h"
#include "text_file.h"

namespace corvex::board {
namespace {

using namespace scenario_json;

constexpr std::string_view kFormat = "corvex-recording";
constexpr int kVersion = 1;
// About four months: far beyond any session, and small enough that time sums never overflow.
constexpr std::uint64_t kMaxMs = 10'000'000'000;
// A timeouts event must hold exactly this many numbers. ParseTimeouts only checks them, and no
// value is kept in the event.
constexpr std::size_t kTimeoutCount = 5;

// The bytes a JSON text carries, one per character; nullopt when a character is above U+00FF.
// nlohmann has checked the UTF-8 already.
std::optional<std::string> Latin1Bytes(const std::string& utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      // A two-byte sequence led by C2 or C3 encodes U+0080 to U+00FF: the lead's low five bits and
      // the next byte's low six give the byte. For example, "é" is C3 A9, and (0x03 << 6) | 0x29 =
      // 0xE9. Any other lead, or a C2 or C3 as the last byte, means a character that is not one
      // byte.
      const auto next = static_cast<unsigned char>(utf8[++i]);
      bytes += static_cast<char>(((lead & 0x1FU) << 6U) | (next & 0x3FU));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

bool Text(const Json& value, std::string_view where, std::string& out, std::string& error) {
  const auto* text = value.get_ptr<const std::string*>();
  if (text == nullptr) return Fail(error, where, "expected a text");
  auto bytes = Latin1Bytes(*text);
  if (!bytes) return Fail(error, where, "a character above U+00FF is no byte");
  out = std::move(*bytes);
  return true;
}

// Only unsigned integers up to kMaxMs pass; a negative number, a fraction or a text fails.
bool Milliseconds(const Json& value, std::string_view where, long& out, std::string& error) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > kMaxMs) {
    return Fail(error, where, "expected a whole number of milliseconds");
  }
  out = static_cast<long>(value.get<std::uint64_t>());
  return true;
}

// Part times are offsets from the read's first character, so each may only stay equal to the one
// before or grow. For example, [[0,"AB"],[40,"C"]] fits a read "ABC". Parts that join to anything
// other than the read's text are refused, so playing the parts sends exactly what the read holds.
bool ParseParts(const Json& value, RecordedEvent& event, std::string& error) {
  if (!value.is_array()) return Fail(error, "parts", "expected a list of [ms, text] pairs");
  std::string joined;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string where = Element("parts", i);
    const Json& pair = value[i];
    if (!pair.is_array() || pair.size() != 2) return Fail(error, where, "expected [ms, text]");
    RecordedEvent::Part part;
    if (!Milliseconds(pair[0], where, part.ms, error) || !Text(pair[1], where, part.text, error)) {
      return false;
    }
    if (!event.parts.empty() && part.ms < event.parts.back().ms) {
      return Fail(error, where, "earlier than the part before it");
    }
    joined += part.text;
    event.parts.push_back(std::move(part));
  }
  if (joined != event.text) return Fail(error, "parts", "do not join to the read's text");
  return true;
}

bool ParseTimeouts(const Json& value, std::string& error) {
  if (!value.is_array() || value.size() != kTimeoutCount ||
      !std::ranges::all_of(value, [](const Json& item) { return item.is_number_unsigned(); })) {
    return Fail(error, "timeouts", "expected a list of five whole numbers");
  }
  return true;
}

// The event's kind, from the one key that names it.
std::optional<RecordedEvent::Kind> KindOf(const Json& object, std::string& error) {
  struct Named {
    std::string_view key;
    RecordedEvent::Kind kind;
  };
  constexpr auto kKinds = std::to_array<Named>({
      {"open", RecordedEvent::Kind::kOpen},
      {"timeouts", RecordedEvent::Kind::kTimeouts},
      {"write", RecordedEvent::Kind::kWrite},
      {"read", RecordedEvent::Kind::kRead},
      {"close", RecordedEvent::Kind::kClose},
  });
  // Every kind key is looked for rather than stopping at the first, so an object holding both
  // "write" and "read" is refused instead of being taken as whichever comes first in kKinds.
  std::optional<RecordedEvent::Kind> found;
  for (const Named& named : kKinds) {
    if (!object.contains(named.key)) continue;
    if (found) {
      Fail(error, "", "more than one of open, timeouts, write, read and close");
      return std::nullopt;
    }
    found = named.kind;
  }
  if (!found) Fail(error, "", "expected one of open, timeouts, write, read and close");
  return found;
}

bool ParseEvent(const Json& object, RecordedEvent& event, std::string& error) {
  if (!object.is_object()) return Fail(error, "", "expected an object");
  const auto kind = KindOf(object, error);
  if (!kind) return false;
  event.kind = *kind;
  // Each kind allows its own keys, with the flag marking the required ones. The && chain stops at
  // the first failing check, so error names only the first problem.
  switch (event.kind) {
    case RecordedEvent::Kind::kOpen:
      // The "device" value must be a text but is not kept; the event keeps only the port name from
      // "open".
      return CheckKeys(object, "", {{"ms", true}, {"open", true}, {"device", true}}, error) &&
             Milliseconds(object["ms"], "ms", event.ms, error) &&
             Text(object["open"], "open", event.text, error) &&
             (object["device"].is_string() || Fail(error, "device", "expected a text"));
    case RecordedEvent::Kind::kTimeouts:
      return CheckKeys(object, "", {{"ms", true}, {"timeouts", true}}, error) &&
             Milliseconds(object["ms"], "ms", event.ms, error) &&
             ParseTimeouts(object["timeouts"], error);
    case RecordedEvent::Kind::kWrite:
      return CheckKeys(object, "", {{"ms", true}, {"write", true}}, error) &&
             Milliseconds(object["ms"], "ms", event.ms, error) &&
             Text(object["write"], "write", event.text, error);
    case RecordedEvent::Kind::kRead:
      // A read without "parts" keeps parts empty, which replay takes as one piece arriving at the
      // event's time.
      return CheckKeys(object, "", {{"ms", true}, {"read", true}, {"parts", false}}, error) &&
             Milliseconds(object["ms"], "ms", event.ms, error) &&
             Text(object["read"], "read", event.text, error) &&
             (!object.contains("parts") || ParseParts(object["parts"], event, error));
    case RecordedEvent::Kind::kClose:
      if (!CheckKeys(object, "", {{"ms", true}, {"close", true}}, error)) return false;
      // Only the JSON value true is accepted here.
      if (object["close"] != true) return Fail(error, "close", "expected true");
      return Milliseconds(object["ms"], "ms", event.ms, error);
  }
  // Reached only when kind holds a value outside the enumeration, since every case returns.
  return false;
}

// The header must name this format and version exactly. "board" is required but may be null, which
// leaves Recording::board empty, while program and date must be texts.
bool ParseHeader(const Json& object, Recording& recording, std::string& error) {
  if (!CheckKeys(
          object, "",
          {{"format", true}, {"version", true}, {"program", true}, {"date", true}, {"board", true}},
          error)) {
    return false;
  }
  if (object["format"] != kFormat) return Fail(error, "format", "expected \"corvex-recording\"");
  if (object["version"] != kVersion) return Fail(error, "version", "expected 1");
  const auto* program = object["program"].get_ptr<const std::string*>();
  const auto* date = object["date"].get_ptr<const std::string*>();
  if (program == nullptr) return Fail(error, "program", "expected a text");
  if (date == nullptr) return Fail(error, "date", "expected a text");
  recording.program = *program;
  recording.date = *date;
  if (object["board"].is_null()) return true;
  const auto* board = object["board"].get_ptr<const std::string*>();
  if (board == nullptr) return Fail(error, "board", "expected a text or null");
  recording.board = *board;
  return true;
}

}  // namespace

std::string Recording::FirstPortName() const {
  // The projection compares each event's kind, so the earliest open event in file order gives the
  // name.
  const auto open = std::ranges::find(events, RecordedEvent::Kind::kOpen, &RecordedEvent::kind);
  return open == events.end() ? std::string() : open->text;
}

std::optional<Recording> ParseRecording(std::string_view text, std::string& error) {
  Recording recording;
  int line = 0;
  long lastMs = 0;
  while (!text.empty() || line == 0) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view content = text.substr(0, end);
    // find gives npos on the last line, and substr(0, npos) takes the rest of the text.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string reason;
    Json object;
    try {
      object = Json::parse(content);
    } catch (const Json::exception& failure) {
      reason = "not valid JSON: " + std::string(JsonMessage(failure.what()));
    }
    if (reason.empty()) {
      if (line == 1) {
        if (!object.is_object()) {
          reason = "expected the header object";
        } else {
          // ParseHeader's result is read from reason, which the check below turns into the error.
          ParseHeader(object, recording, reason);
        }
      } else {
        RecordedEvent event;
        event.line = line;
        if (ParseEvent(object, event, reason)) {
          // Equal times pass, so events stamped with the same millisecond are kept in file order.
          if (event.ms < lastMs) {
            reason = "ms: earlier than the event before it";
          } else {
            lastMs = event.ms;
            recording.events.push_back(std::move(event));
          }
        }
      }
    }
    if (!reason.empty()) {
      error = "line " + std::to_string(line) + ": " + reason;
      return std::nullopt;
    }
  }
  return recording;
}

std::optional<Recording> LoadRecording(const std::filesystem::path& path, std::string& error) {
  const auto text = ReadTextFile(path, "recording", error);
  if (!text) return std::nullopt;
  std::string reason;
  auto recording = ParseRecording(*text, reason);
  // The path goes in front of the line, giving "PATH: line N: reason".
  if (!recording) error = path.string() + ": " + reason;
  return recording;
}

}  // namespace corvex::board

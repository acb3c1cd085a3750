// What the decoder says about one frame or one reply: a name, its fields in order, and notes
// (errors spelled out, doubts). The text and JSON forms print these as they stand.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex::decode {

struct Field {
  std::string name;   // "UID", "first block"
  std::string value;  // as an engineer reads it: "E007000012345678 (as sent 78563412000007E0)"

  friend bool operator==(const Field&, const Field&) = default;
};

struct Explanation {
  std::string name;  // "ISO 15693 Read Single Block", "register write", "no reply"
  std::vector<Field> fields;
  std::vector<std::string> notes;  // "tag error 10: block not available"
  bool known = true;               // false: nothing here could name it ("unknown")

  Explanation& Add(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value)});
    return *this;
  }
  Explanation& Note(std::string note) {
    notes.push_back(std::move(note));
    return *this;
  }
  // The value of the first field called `name`; empty when there is none.
  [[nodiscard]] std::string_view FieldValue(std::string_view name) const;

  friend bool operator==(const Explanation&, const Explanation&) = default;
};

inline constexpr std::string_view kUnknownName = "unknown";

// What nothing could name: shown raw, never dropped.
Explanation UnknownExplanation(std::string_view raw);

}  // namespace corvex::decode

// A board payload under construction. Every protocol module builds its payloads alike: the
// entry fields are checked as they are appended, each failed check is shown at once (so the
// user can mend every field in one go), and the payload goes out only when none failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kSendAbortedMessage = "Send aborted";

class PayloadBuilder {
 public:
  explicit PayloadBuilder(std::string_view start) : payload_(start) {}

  // Text the module made itself: command codes and computed digits.
  PayloadBuilder& Add(std::string_view text);

  // An entry field, checked by AppendHexField: `expectedLength` 0 for any length, n for exactly
  // n digits (an even count), -n for exactly n digits (odd counts allowed).
  PayloadBuilder& Field(int expectedLength, std::string_view text, std::string_view name);

  // An entry field read as a hexadecimal number; a text that holds none counts as a failure of
  // its own (without a message: "Send aborted" says it) and reads as 0.
  unsigned Number(std::string_view text);

  // A failure the caller has found (and shown, if it has a message).
  void Fail() { ++failures_; }

  [[nodiscard]] int Failures() const { return failures_; }
  [[nodiscard]] const std::string& Text() const { return payload_; }

  // The payload; nothing, after showing "Send aborted", when any check failed.
  [[nodiscard]] std::optional<std::string> Finish() const;

 private:
  std::string payload_;
  int failures_ = 0;
};

}  // namespace corvex

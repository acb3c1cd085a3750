/*
 * PayloadBuilder's members append text and checked fields to one payload string while a failure
 * count grows; Finish hands the payload out only when that count is still zero.
 */
#include "protocols/payload_builder.h"

#include "link/hex_field.h"
#include "log/log.h"

namespace corvex {

PayloadBuilder& PayloadBuilder::Add(std::string_view text) {
  payload_ += text;
  return *this;
}

PayloadBuilder& PayloadBuilder::Field(int expectedLength, std::string_view text,
                                      std::string_view name) {
  // Whatever AppendHexField returns is added to the failure count, so each field can add its own
  // failures.
  failures_ += AppendHexField(payload_, kPayloadCapacity, expectedLength, text, name);
  return *this;
}

unsigned PayloadBuilder::Number(std::string_view text) {
  const auto value = ParseHexNumber(text);
  if (!value) Fail();
  return value.value_or(0);
}

std::optional<std::string> PayloadBuilder::Finish() const {
  // Any failure, whether from a field, from Number or from the caller's Fail, makes this show the
  // message and yield nothing.
  if (failures_ == 0) return payload_;
  ShowError(kSendAbortedMessage);
  return std::nullopt;
}

}  // namespace corvex

// What an ISO 15693, Brisa or EPC tag answers to a request: a status byte (the response flags),
// 00 and the data asked for, or 01 and an error code. Tags that a request leaves silent answer
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace corvex::board {

using TagAnswer = std::optional<std::vector<std::uint8_t>>;

enum class TagError : std::uint8_t {
  kNotSupported = 0x01,  // a command the tag does not know
  kFormat = 0x02,        // parameters of the wrong length
  kBlockUnavailable = 0x10,
  kAlreadyLocked = 0x11,  // a lock of a locked block
  kLocked = 0x12,         // a write to a locked block
};

inline TagAnswer Done(std::vector<std::uint8_t> data = {}) {
  data.insert(data.begin(), std::uint8_t{0x00});
  return data;
}

inline TagAnswer Failed(TagError error) {
  return std::vector<std::uint8_t>{0x01, static_cast<std::uint8_t>(error)};
}

}  // namespace corvex::board

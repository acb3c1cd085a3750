// "00F": the text a host writes, unframed, when it closes and when it sets the chip up for NFC
// or leaves NFC. The board stops being an NFC peer and answers "[00]" at once: a host that
// reads after it need not wait out its time-out, and one that closes never reads it.
#pragma once

#include "nfc_field.h"
#include "text_handler.h"

namespace corvex::board {

class HostExitText final : public TextHandler {
 public:
  static constexpr std::string_view kText = "00F";

  [[nodiscard]] bool Accepts(std::string_view text) const override { return text == kText; }
  Reply Handle(std::string_view /*text*/, BoardState& state) override {
    LeaveNfc(state);
    return "[00]";
  }
};

}  // namespace corvex::board

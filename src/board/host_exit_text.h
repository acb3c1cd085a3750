// "00F": the text a host writes, unframed, when it closes. Nothing on the board changes and
// nothing is answered; the next host simply starts talking.
#pragma once

#include "text_handler.h"

namespace corvex::board {

class HostExitText final : public TextHandler {
 public:
  static constexpr std::string_view kText = "00F";

  [[nodiscard]] bool Accepts(std::string_view text) const override { return text == kText; }
  Reply Handle(std::string_view /*text*/, BoardState& /*state*/) override { return std::nullopt; }
};

}  // namespace corvex::board

// How what went to the board is read: as the board's own command, as a request of the protocol
// the chip was set up for, or, when the set-up is not in the file, as each protocol that could
// have sent it; and how each reading reads the answers.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "decode/protocol_decoder.h"
#include "decode/trace_decoder.h"

namespace corvex::decode {

// Follows the chip's set-ups: the protocol whose value was last written to the ISO control
// register.
class SetUpTracker {
 public:
  void Follow(const SentText& sent);
  [[nodiscard]] std::optional<TraceProtocol> Current() const { return current_; }

 private:
  std::optional<TraceProtocol> current_;
};

// Fills the readings of `sent` into `exchange` (and its protocol note), with the decoder of each
// reading in `decoders` (nullptr where nothing could read it). `forced`: the protocol every
// pass-through request is read as.
void ReadSent(const SentText& sent, std::optional<TraceProtocol> forced,
              const SetUpTracker& tracker, DecodedExchange& exchange,
              std::vector<const CommandDecoder*>& decoders);

// What an answer says under one reading: "no reply", the board's error report, or what the
// reading's decoder makes of it.
Explanation ReadAnswer(const CommandDecoder* decoder, const SentText& sent, ReplyKind kind,
                       std::string_view text);

}  // namespace corvex::decode

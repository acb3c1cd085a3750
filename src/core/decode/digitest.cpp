#include "decode/decoders.h"

namespace corvex::decode {
namespace {

std::optional<Explanation> ExplainRequest(const SentText& /*sent*/) { return std::nullopt; }

Explanation ExplainReply(const SentText& /*sent*/, std::string_view reply) {
  return UnknownExplanation(reply);
}

}  // namespace

const CommandDecoder& DigitestDecoder() {
  static const CommandDecoder decoder{std::nullopt, nullptr, ExplainRequest, ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode

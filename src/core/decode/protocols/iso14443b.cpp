#include "decode/decoders.h"

namespace corvex::decode {
namespace {

std::optional<Explanation> ExplainRequest(const SentText& /*sent*/) { return std::nullopt; }

Explanation ExplainReply(const SentText& /*sent*/, std::string_view reply) {
  return UnknownExplanation(reply);
}

}  // namespace

const CommandDecoder& Iso14443bDecoder() {
  static const CommandDecoder decoder{TraceProtocol::k14443B, nullptr, ExplainRequest, ExplainReply,
                                      nullptr};
  return decoder;
}

}  // namespace corvex::decode

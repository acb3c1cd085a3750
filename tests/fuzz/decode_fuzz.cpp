// A log file or a recording is outside input to the decoder: any text must read into
// exchanges whose lines follow the file, whose replies carry a reading for each reading of their
// frame, whose text form stays on the terminal's side of the line (no control character but
// the line feed), and whose JSON form is written whole. A line of the input asked to be
// explained is explained or refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decode/exchange_text.h"
#include "decode/trace_decoder.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckText(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Check(c == '\n' || (byte >= 0x20 && byte < 0x7F));
  }
}

void CheckExchange(const corvex::decode::DecodedExchange& exchange, int& lastLine) {
  Check(exchange.line >= lastLine);
  lastLine = exchange.line;
  for (const auto& reply : exchange.replies) {
    Check(reply.line >= exchange.line);
    Check(reply.readings.size() == exchange.readings.size());
  }
  CheckText(corvex::decode::ExchangeText(exchange));
  const std::string json = corvex::decode::ExchangeJson(exchange);
  Check(json.starts_with('{') && json.ends_with('}'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the protocol that --protocol would force, or none, and whether a line
  // of the input is explained as the log pane explains it (which decodes it all once more).
  const auto choice = static_cast<int>(data[0] % 8);
  const bool explainLine = (data[0] & 0x80U) != 0;
  const std::optional<corvex::decode::TraceProtocol> protocol =
      choice == 7 ? std::nullopt
                  : std::optional(static_cast<corvex::decode::TraceProtocol>(choice));
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  int lastLine = 0;
  int lines = 0;
  corvex::decode::TraceDecoder decoder(
      protocol,
      [&](corvex::decode::DecodedExchange&& exchange) { CheckExchange(exchange, lastLine); },
      [&](int line, std::string_view /*why*/) { Check(line >= 1 && line <= lines); });
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    ++lines;
    decoder.FeedLine(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  decoder.Finish();

  if (explainLine) {
    const auto explained =
        corvex::decode::ExplainLogLine(text, static_cast<std::size_t>(data[0] >> 3U) % 16);
    if (explained) CheckText(*explained);
  }
  return 0;
}

// Pattern files are outside input: every line sorted, directives and tolerance lists read, bit
// texts converted, and the file run as far as it goes without a board.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "digitest/digitest.h"
#include "digitest/digitest_format.h"

namespace {

// Traps instead of returning, so the fuzzer records any broken property as a crash.
void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// Cuts the text at line feeds, sorts each line, and checks what each kind yields; names lines
// build up the signal list that later tolerance lists are checked against.
void ReadLines(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Uses <= so the empty line after a final line feed is still read: "a\n" gives "a", then "".
  while (start <= text.size()) {
    // With no further line feed, find gives npos, which min turns into the text's end.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const corvex::PatternLine sorted = corvex::ClassifyPatternLine(line);
    Check(sorted.text.size() <= line.size());
    switch (sorted.kind) {
      case corvex::PatternLineKind::kNames:
        for (std::string& name : corvex::SplitSignalNames(sorted.text)) {
          // Empty names are dropped, and the list stops growing at the signal limit.
          if (!name.empty() && names.size() < corvex::kMaxDigitestSignals) names.push_back(name);
        }
        break;
      case corvex::PatternLineKind::kDirective: {
        const corvex::Directive directive = corvex::ParseDirective(sorted.text);
        if (directive.kind == corvex::DirectiveKind::kTolerances) {
          std::string error;
          const auto tolerances = corvex::ParseTolerances(directive.argument, names, error);
          // A parse either gives one tolerance per known name with no error text, or fails with a
          // reason.
          Check(tolerances ? tolerances->size() == names.size() && error.empty() : !error.empty());
          if (tolerances) {
            for (const auto& t : *tolerances) Check(t.before >= 0 && t.after >= 0);
          }
        }
        break;
      }
      case corvex::PatternLineKind::kPattern:
      case corvex::PatternLineKind::kMask:
      case corvex::PatternLineKind::kPinTypes: {
        const corvex::Bits bits = corvex::BitsFromHex(sorted.text);
        const std::size_t digits = std::min<std::size_t>(corvex::HexDigitCount(sorted.text), 16);
        // Any bits must come back unchanged through a 16-digit hex text.
        Check(corvex::BitsFromHex(corvex::HexFromBits(bits, 16)) == bits);
        Check(corvex::HexFromBits(bits, digits).size() == digits);
        break;
      }
      default:
        break;
    }
    if (end == text.size()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadLines(text);
  // Without a board the run goes as far as the first body, which asks for the signal list.
  std::ofstream("input.tpat", std::ios::binary | std::ios::trunc) << text;
  int failures = 0;
  std::ofstream output;
  // Runs the written file with an unopened output stream; the failure count may only grow from
  // zero.
  corvex::RunDigitest("input.tpat", output, 0, failures);
  Check(failures >= 0);
  return 0;
}

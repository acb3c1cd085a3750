#include "scenario.h"

#include <fstream>

#include "chip_registers.h"
#include "hex_text.h"

namespace corvex::board {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits off the first word; the rest comes back trimmed.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
  const auto end = text.find_first_of(kBlanks);
  if (end == std::string_view::npos) return {text, {}};
  return {text.substr(0, end), Trim(text.substr(end))};
}

std::optional<std::uint8_t> ParseByte(std::string_view word) {
  if (word.size() > 2) return std::nullopt;
  const auto value = ParseHexNumber(word);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace

int Scenario::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read scenario file " + file.string();
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string reason;
    if (ParseLine(line, reason) != 0) {
      error = file.string() + ":" + std::to_string(number) + ": " + reason;
      return 1;
    }
  }
  return 0;
}

int Scenario::ParseLine(std::string_view line, std::string& error) {
  // Later settings (tags, peers) join this table, one keyword each.
  static constexpr struct {
    std::string_view keyword;
    int (Scenario::*parse)(std::string_view, std::string&);
  } kSettings[] = {
      {"register", &Scenario::ParseRegister},
      {"version", &Scenario::ParseVersion},
  };
  const std::string_view content = Trim(line);
  if (content.empty() || content.starts_with('#')) return 0;
  const auto [keyword, arguments] = SplitWord(content);
  for (const auto& setting : kSettings) {
    if (keyword == setting.keyword) return (this->*setting.parse)(arguments, error);
  }
  error = "unknown setting '" + std::string(keyword) + "'";
  return 1;
}

int Scenario::ParseRegister(std::string_view arguments, std::string& error) {
  const auto [addressWord, rest] = SplitWord(arguments);
  const auto [valueWord, extra] = SplitWord(rest);
  const auto address = ParseByte(addressWord);
  const auto value = ParseByte(valueWord);
  if (!address || !value || !extra.empty() || *address >= ChipRegisters::kCount) {
    error = "expected 'register XX YY' with a register address 00-1F and a hex value";
    return 1;
  }
  registerPresets_.emplace_back(*address, *value);
  return 0;
}

int Scenario::ParseVersion(std::string_view arguments, std::string& error) {
  if (arguments.empty()) {
    error = "expected 'version TEXT'";
    return 1;
  }
  firmwareVersion_ = arguments;
  return 0;
}

}  // namespace corvex::board

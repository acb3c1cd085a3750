/*
 * Reads a command line in one pass against an option table. Each option is recorded under its
 * canonical name, with its argument index and width, and operands are collected apart. Has and
 * Value then search the recorded options. Every repetition of an option is kept.
 */
#include "arguments.h"

#include <algorithm>
#include <charconv>

namespace corvex::cli {

bool ParsedArguments::Has(std::string_view name) const {
  return std::ranges::any_of(given_, [name](const auto& option) { return option.name == name; });
}

std::optional<std::string> ParsedArguments::Value(std::string_view name) const {
  // Searches from the end, so a repeated option's last value wins: "--port A --port B" gives "B".
  const auto last = std::ranges::find(given_.rbegin(), given_.rend(), name, &GivenOption::name);
  if (last == given_.rend()) return std::nullopt;
  return last->value;
}

std::variant<ParsedArguments, UsageError> ReadArguments(std::span<const std::string> arguments,
                                                        std::span<const OptionSpec> specs,
                                                        bool stopAtFirstOperand) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // A lone "-" is not an option, so it is taken as an operand (decode uses it for standard
    // input); after "--" every argument is an operand.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      parsed.operands_.push_back(argument);
      if (stopAtFirstOperand) {
        parsed.rest_.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                            arguments.end());
        return parsed;
      }
      continue;
    }
    // Only reached while options are still open, so a second "--" after the first is kept as an
    // operand.
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // The name before any '=' picks the option; with no '=', npos keeps the whole argument.
    const std::string_view written = std::string_view(argument).substr(0, equals);
    const auto spec = std::ranges::find_if(specs, [written](const OptionSpec& candidate) {
      return candidate.name == written || (!candidate.alias.empty() && candidate.alias == written);
    });
    if (spec == specs.end()) return UsageError{"unknown option '" + std::string(written) + "'"};
    if (spec->valueName.empty()) {
      if (equals != std::string::npos) {
        return UsageError{"option '" + std::string(spec->name) + "' takes no value"};
      }
      parsed.given_.push_back({spec->name, "", index});
      continue;
    }
    // "--name=VALUE" keeps everything after the first '=', which may itself contain '=' or be
    // empty.
    if (equals != std::string::npos) {
      parsed.given_.push_back({spec->name, argument.substr(equals + 1), index});
      continue;
    }
    // The next argument is taken as the value whatever it is: "--port --json" gives port the value
    // "--json".
    if (index + 1 >= arguments.size()) {
      return UsageError{"option '" + std::string(spec->name) + "' needs a value " +
                        std::string(spec->valueName)};
    }
    parsed.given_.push_back({spec->name, arguments[index + 1], index, 2});
    ++index;
  }
  return parsed;
}

std::optional<int> ParseCount(std::string_view text, int least, int most) {
  int value = 0;
  // from_chars accepts a leading minus but no plus sign or spaces, and reports text beyond int's
  // range as an error; the end test refuses trailing characters such as "12x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least ||
      value > most) {
    return std::nullopt;
  }
  return value;
}

}  // namespace corvex::cli

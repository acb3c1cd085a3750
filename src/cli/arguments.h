// Reading a command line: options ("--name", "--name VALUE", "--name=VALUE", a one-letter alias
// such as "-h") and operands. "--" ends the options, so an operand may begin with "-".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvex::cli {

// One row of an option table: what the command line reader needs, and what the help says of it.
struct OptionSpec {
  std::string_view name;              // "--port"
  std::string_view valueName;         // "COMn"; empty for an option that takes no value
  std::string_view alias = {};        // "-h"; empty for none
  std::string_view description = {};  // the help's text for it, one paragraph
  bool required = false;              // the synopsis shows it without brackets
};

// Why a command line cannot run. `message` is shown after the program's name ("" when it has
// been shown already); `withUsage` adds the usage line.
struct UsageError {
  std::string message;
  bool withUsage = true;
};

// An option as it was given: its name (not its alias), its value ("" for an option that takes
// none), and where it stood: the index of its argument and how many arguments it took (2 for
// "--name VALUE", 1 for "--name=VALUE").
struct GivenOption {
  std::string_view name;
  std::string value;
  std::size_t index = 0;
  std::size_t width = 1;
};

class ParsedArguments {
 public:
  // Whether the option was given (by its name, not its alias).
  [[nodiscard]] bool Has(std::string_view name) const;
  // The value given last for an option that takes one.
  [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
  [[nodiscard]] const std::vector<std::string>& Operands() const { return operands_; }
  // The arguments after the first operand, untouched, when reading stopped there.
  [[nodiscard]] const std::vector<std::string>& Rest() const { return rest_; }
  // Every option given, in the order given.
  [[nodiscard]] const std::vector<GivenOption>& Given() const { return given_; }

 private:
  friend std::variant<ParsedArguments, UsageError> ReadArguments(
      std::span<const std::string> arguments, std::span<const OptionSpec> specs,
      bool stopAtFirstOperand);
  std::vector<GivenOption> given_;
  std::vector<std::string> operands_;
  std::vector<std::string> rest_;
};

// Reads `arguments` against the options in `specs`; an option not in them, a missing value or a
// value given to an option that takes none is a usage error. With `stopAtFirstOperand`, the
// first operand and everything after it are left for the caller (Operands() holds that first
// one, Rest() what follows); otherwise options and operands may come in any order.
std::variant<ParsedArguments, UsageError> ReadArguments(std::span<const std::string> arguments,
                                                        std::span<const OptionSpec> specs,
                                                        bool stopAtFirstOperand);

// The number in `text`, when it is a plain decimal number from `least` to `most`.
std::optional<int> ParseCount(std::string_view text, int least, int most);

}  // namespace corvex::cli

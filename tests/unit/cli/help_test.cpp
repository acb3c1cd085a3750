// corvex-cli's help texts, for every command of the command table and for the program: each
// names every option of its table, in the usage line and in the option list, within 80 columns.
#include "help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_table.h"
#include "program_options.h"

namespace corvex::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The usage line with the lines it wraps onto, joined as one.
std::string Synopsis(const std::string& help) {
  const std::vector<std::string> lines = Lines(help);
  std::string synopsis = lines.at(0);
  for (std::size_t index = 1; index < lines.size() && lines[index].starts_with(' '); ++index) {
    synopsis += ' ' + lines[index].substr(lines[index].find_first_not_of(' '));
  }
  return synopsis;
}

void ExpectNoLineWiderThanTheHelp(const std::string& help, std::string_view what) {
  for (const std::string& line : Lines(help)) {
    EXPECT_LE(line.size(), kHelpWidth) << what << ": " << line;
  }
}

// The option's row in the list: its names and value, then its description's first word.
std::string OptionRowStart(const OptionSpec& option) {
  std::string row = option.alias.empty() ? "  " : "  " + std::string(option.alias) + ", ";
  row += option.name;
  if (!option.valueName.empty()) row += " " + std::string(option.valueName);
  return row;
}

TEST(CommandHelpTest, NamesEveryOptionOfItsTableInTheUsageAndTheListWithinEightyColumns) {
  for (const Command* command : CommandTable()) {
    const std::string help = CommandHelp(*command);
    const std::string synopsis = Synopsis(help);
    EXPECT_THAT(synopsis, StartsWith("usage: corvex-cli [OPTION...] " + std::string(command->name)))
        << command->name;
    EXPECT_THAT(help, StartsWith(CommandUsage(*command))) << command->name;
    ExpectNoLineWiderThanTheHelp(help, command->name);
    for (const OptionSpec& option : command->options) {
      EXPECT_FALSE(option.description.empty()) << command->name << ' ' << option.name;
      std::string usage(option.name);
      if (!option.valueName.empty()) usage += " " + std::string(option.valueName);
      EXPECT_THAT(synopsis, HasSubstr(option.required ? " " + usage : "[" + usage + "]"))
          << command->name;
      EXPECT_THAT(help, HasSubstr("\n" + OptionRowStart(option) + "  ")) << command->name;
    }
  }
}

TEST(ProgramHelpTest, ListsEveryCommandAndEveryProgramOptionWithinEightyColumns) {
  const std::string help = ProgramHelp(ProgramOptionTable());
  EXPECT_THAT(help, StartsWith(ProgramUsage()));
  ExpectNoLineWiderThanTheHelp(help, "corvex-cli --help");
  for (const Command* command : CommandTable()) {
    EXPECT_THAT(help,
                HasSubstr("\n  " + std::string(command->name) +
                          (command->operands.empty() ? " " : " " + std::string(command->operands))))
        << command->name;
    EXPECT_FALSE(command->summary.empty()) << command->name;
  }
  for (const OptionSpec& option : ProgramOptionTable()) {
    EXPECT_FALSE(option.description.empty()) << option.name;
    EXPECT_THAT(help, HasSubstr("\n" + OptionRowStart(option) + "  ")) << option.name;
  }
}

// An option whose names are wider than the column has its description on the lines below, and
// a description of many words is wrapped under its column.
TEST(OptionListTest, WrapsLongDescriptionsAndPutsWideTermsOnALineOfTheirOwn) {
  const std::string words =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
      "sixteen seventeen eighteen";
  const OptionSpec options[] = {
      {.name = "--a", .valueName = "", .description = words},
      {.name = "--a-very-long-option-name", .valueName = "WITH-A-VALUE", .description = "short"},
  };
  EXPECT_EQ(OptionList(options),
            "  --a  one two three four five six seven eight nine ten eleven twelve thirteen\n"
            "       fourteen fifteen sixteen seventeen eighteen\n"
            "  --a-very-long-option-name WITH-A-VALUE\n"
            "       short\n");
}

}  // namespace
}  // namespace corvex::cli

// The modules a test program may select and the lookup of a "module" line's operand.
#include "protocols/module_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "protocols/brisa/script_commands.h"
#include "protocols/epc/script_commands.h"
#include "protocols/felica/script_commands.h"
#include "protocols/iso14443a/script_commands.h"
#include "protocols/iso14443b/script_commands.h"
#include "protocols/iso15693/script_commands.h"
#include "protocols/nfc/script_commands.h"

namespace corvex {
namespace {

// The table's order is fixed, and FindModule returns the row index of an exact name, so "15693"
// gives 0 and "NFC" gives 7.
TEST(ModuleTableTest, ListsTheModulesInTheirFixedOrder) {
  constexpr std::string_view names[] = {"15693", "14443A", "14443B", "SR176",
                                        "BRISA", "FELICA", "EPC",    "NFC"};
  const auto& table = ModuleTable();
  // This is an ASSERT, so the loop never reads past the end of names if the table's size changes.
  ASSERT_EQ(table.size(), std::size(names));
  for (std::size_t row = 0; row < table.size(); ++row) {
    EXPECT_EQ(table[row].name, names[row]) << row;
    EXPECT_EQ(FindModule(names[row]), static_cast<int>(row)) << names[row];
  }
}

TEST(ModuleTableTest, EachRowHasItsProtocolsHandlerAndOnlyEpcMasksSecrets) {
  // Holds the handler and the secret-masking function that each table position must carry, listed
  // in the same order as the names in the test above.
  struct Row {
    ModuleCommandHandler handler;
    std::string (*maskSecrets)(std::string_view);
  };
  // The fourth row, SR176, has neither a handler nor a masking function, and the EPC row is the
  // only one whose masking function is set.
  const Row rows[] = {
      {&Handle15693Command, nullptr},       {&Handle14443ACommand, nullptr},
      {&Handle14443BCommand, nullptr},      {nullptr, nullptr},
      {&HandleBrisaCommand, nullptr},       {&HandleFeliCaCommand, nullptr},
      {&HandleEPCCommand, &MaskEPCSecrets}, {&HandleNfcCommand, nullptr},
  };
  const auto& table = ModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    EXPECT_EQ(table[row].handler, rows[row].handler) << table[row].name;
    EXPECT_EQ(table[row].maskSecrets, rows[row].maskSecrets) << table[row].name;
  }
}

TEST(ModuleTableTest, FindModuleRefusesEveryOtherName) {
  // Matching is exact and case-sensitive. Lower case, a trailing space, a prefix, a leading '#',
  // the empty string and the keyword "module" itself all give kNoKeyword.
  for (std::string_view name : {"nfc", "Felica", "15693 ", "1569", "#15693", "#", "", "module"}) {
    EXPECT_EQ(FindModule(name), kNoKeyword) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace corvex

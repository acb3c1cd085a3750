// The modules a test program may select and the lookup of a "module" line's operand.
#include "script/module_table.h"

#include <gtest/gtest.h>

#include <string_view>

#include "protocols/felica/script_commands.h"
#include "protocols/iso14443a/script_commands.h"
#include "protocols/iso14443b/script_commands.h"
#include "protocols/iso15693/script_commands.h"

namespace corvex {
namespace {

// FindModule returns a name's row, so this list fixes both the table's order and the index every
// module is known by.
TEST(ModuleTableTest, ListsTheModulesInTheirFixedOrder) {
  constexpr std::string_view names[] = {"15693", "14443A", "14443B", "SR176",
                                        "BRISA", "FELICA", "EPC",    "NFC"};
  const auto& table = ModuleTable();
  // The sizes are asserted first so that the loop cannot index past names.
  ASSERT_EQ(table.size(), std::size(names));
  for (std::size_t row = 0; row < table.size(); ++row) {
    EXPECT_EQ(table[row].name, names[row]) << row;
    EXPECT_EQ(FindModule(names[row]), static_cast<int>(row)) << names[row];
  }
}

// Modules without a built protocol carry nullptr; the others must point at their protocol's own
// handler function, compared by address.
TEST(ModuleTableTest, TheProtocolsBuiltSoFarHaveTheirHandlers) {
  const ModuleCommandHandler handlers[] = {&Handle15693Command,
                                           &Handle14443ACommand,
                                           &Handle14443BCommand,
                                           nullptr,
                                           nullptr,
                                           &HandleFeliCaCommand,
                                           nullptr,
                                           nullptr};
  const auto& table = ModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    EXPECT_EQ(table[row].handler, handlers[row]) << table[row].name;
  }
}

TEST(ModuleTableTest, FindModuleRefusesEveryOtherName) {
  // Matching is exact and case sensitive: a trailing blank, a prefix, a leading '#' or the empty
  // word all give -1.
  for (std::string_view name : {"nfc", "Felica", "15693 ", "1569", "#15693", "#", "", "module"}) {
    EXPECT_EQ(FindModule(name), -1) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace corvex

#include "command_registry.h"

#include <gtest/gtest.h>

#include "board_commands.h"
#include "chip_commands.h"
#include "host_exit_text.h"

namespace corvex::board {
namespace {

TEST(CommandRegistryTest, FindsHandlersByCodeAndText) {
  CommandRegistry registry;
  registry.Add(std::make_unique<BoardCommands>());
  registry.Add(std::make_unique<ChipCommands>());
  registry.Add(std::make_unique<HostExitText>());
  EXPECT_NE(registry.FindCommand(0xFF), nullptr);
  EXPECT_NE(registry.FindCommand(0x13), nullptr);
  EXPECT_NE(registry.FindCommand(0xFF), registry.FindCommand(0x13));
  EXPECT_EQ(registry.FindCommand(0x99), nullptr);
  EXPECT_NE(registry.FindText("00F"), nullptr);
  EXPECT_EQ(registry.FindText("00F0"), nullptr);
}

TEST(CommandRegistryTest, ACodeCannotBeClaimedTwice) {
  CommandRegistry registry;
  registry.Add(std::make_unique<BoardCommands>());
  EXPECT_THROW(registry.Add(std::make_unique<BoardCommands>()), std::logic_error);
}

}  // namespace
}  // namespace corvex::board

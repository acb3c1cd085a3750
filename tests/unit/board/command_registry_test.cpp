#include "command_registry.h"

#include <gtest/gtest.h>

#include "board_commands.h"
#include "chip_commands.h"
#include "host_exit_text.h"
#include "responders/iso15693_responder.h"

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

TEST(CommandRegistryTest, FindsTheResponderOfTheProtocolTheChipIsSetFor) {
  CommandRegistry registry;
  registry.AddResponder(std::make_unique<Iso15693Responder>());
  EXPECT_NE(registry.FindCommand(Iso15693Responder::kInventory), nullptr);
  ChipRegisters registers;
  registers.Write(ChipRegisters::kIsoControl, 0x07);
  EXPECT_EQ(registry.FindResponder(registers), registry.FindCommand(Iso15693Responder::kInventory));
  registers.Write(ChipRegisters::kIsoControl, 0x21);
  EXPECT_EQ(registry.FindResponder(registers), nullptr);
}

}  // namespace
}  // namespace corvex::board

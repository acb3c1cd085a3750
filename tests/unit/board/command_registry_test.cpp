/*
 * Checks how a CommandRegistry maps a command code or a host text to the handler that serves it.
 * Plain handlers go in through Add, and each code may be claimed only once. Responders go in
 * through AddResponder and may share codes among themselves; FindCommand then picks among them by
 * the protocol the ChipRegisters say the chip is set for. FindResponder makes the same choice
 * without a code and gives nullptr when no registered responder matches the setting.
 */
#include "command_registry.h"

#include <gtest/gtest.h>

#include "board_commands.h"
#include "chip_commands.h"
#include "host_exit_text.h"
#include "responders/felica/responder.h"
#include "responders/iso14443a/responder.h"
#include "responders/iso15693/responder.h"
#include "responders/nfc/responder.h"

namespace corvex::board {
namespace {

TEST(CommandRegistryTest, FindsHandlersByCodeAndText) {
  CommandRegistry registry;
  // The registers stay at their defaults, yet every lookup of a plain handler still has to be
  // given them.
  const ChipRegisters registers;
  registry.Add(std::make_unique<BoardCommands>());
  registry.Add(std::make_unique<ChipCommands>());
  registry.Add(std::make_unique<HostExitText>());
  EXPECT_NE(registry.FindCommand(0xFF, registers), nullptr);
  EXPECT_NE(registry.FindCommand(0x13, registers), nullptr);
  // The two codes resolve to different objects, so each code leads to the handler that claimed it.
  EXPECT_NE(registry.FindCommand(0xFF, registers), registry.FindCommand(0x13, registers));
  EXPECT_EQ(registry.FindCommand(0x99, registers), nullptr);
  // Texts must match whole: "00F" is found, but "00F0", which only starts with it, is not.
  EXPECT_NE(registry.FindText("00F"), nullptr);
  EXPECT_EQ(registry.FindText("00F0"), nullptr);
}

TEST(CommandRegistryTest, ACodeCannotBeClaimedTwice) {
  CommandRegistry registry;
  registry.Add(std::make_unique<BoardCommands>());
  // A second handler of the same type claims the same codes again, and Add refuses that with
  // std::logic_error.
  EXPECT_THROW(registry.Add(std::make_unique<BoardCommands>()), std::logic_error);
}

TEST(CommandRegistryTest, FindsTheResponderOfTheProtocolTheChipIsSetFor) {
  CommandRegistry registry;
  registry.AddResponder(std::make_unique<Iso15693Responder>());
  ChipRegisters registers;
  // With a single responder registered, its code is found while the registers are still at their
  // defaults.
  EXPECT_NE(registry.FindCommand(Iso15693Responder::kInventory, registers), nullptr);
  registers.Write(ChipRegisters::kIsoControl, 0x07);
  // Once kIsoControl holds 0x07, FindResponder and FindCommand return the very same responder
  // object.
  EXPECT_EQ(registry.FindResponder(registers),
            registry.FindCommand(Iso15693Responder::kInventory, registers));
  registers.Write(ChipRegisters::kIsoControl, 0x21);
  // After 0x21 is written, no registered responder matches the setting, so FindResponder gives
  // nullptr.
  EXPECT_EQ(registry.FindResponder(registers), nullptr);
}

// NFC finds its peers with 14443A's anticollision and select and FeliCa's polling.
TEST(CommandRegistryTest, ASharedCodeGoesToTheProtocolTheChipIsSetFor) {
  CommandRegistry registry;
  registry.AddResponder(std::make_unique<Iso14443AResponder>());
  registry.AddResponder(std::make_unique<FeliCaResponder>());
  registry.AddResponder(std::make_unique<NfcResponder>());
  ChipRegisters registers;
  // Each setting is written just before the lookup it steers, and the pointer found is kept as
  // that protocol's handler.
  registers.Write(ChipRegisters::kIsoControl, 0x08);
  CommandHandler* iso14443a = registry.FindCommand(Iso14443AResponder::kAnticollision, registers);
  registers.Write(ChipRegisters::kIsoControl, 0x1A);
  CommandHandler* felica = registry.FindCommand(FeliCaResponder::kPolling, registers);
  registers.Write(ChipRegisters::kIsoControl, 0x31);
  CommandHandler* nfc = registry.FindCommand(NfcResponder::kFrameCommand, registers);
  // With kIsoControl at 0x31, codes that 14443A and FeliCa also claim resolve to the NFC
  // responder, although it registered after them.
  EXPECT_EQ(registry.FindCommand(Iso14443AResponder::kAnticollision, registers), nfc);
  EXPECT_EQ(registry.FindCommand(Iso14443AResponder::kSelect, registers), nfc);
  EXPECT_EQ(registry.FindCommand(FeliCaResponder::kPolling, registers), nfc);
  EXPECT_NE(nfc, iso14443a);
  EXPECT_NE(nfc, felica);
  // Set for none of them: the first registered answers, as it did alone.
  registers.Write(ChipRegisters::kIsoControl, 0x00);
  EXPECT_EQ(registry.FindCommand(Iso14443AResponder::kSelect, registers), iso14443a);
  EXPECT_EQ(registry.FindCommand(FeliCaResponder::kPolling, registers), felica);
}

// A board command that happens to use the NFC frame command's code.
class FrameCommandClaim final : public CommandHandler {
 public:
  [[nodiscard]] std::vector<std::uint8_t> Codes() const override {
    return {NfcResponder::kFrameCommand};
  }
  // Handle is never called in these tests; the class exists only so that Codes() claims a code a
  // responder also uses.
  Reply Handle(std::uint8_t, std::span<const std::uint8_t>, BoardState&) override {
    return std::nullopt;
  }
};

TEST(CommandRegistryTest, OnlyRespondersShareCodes) {
  CommandRegistry plainFirst;
  plainFirst.Add(std::make_unique<FrameCommandClaim>());
  // The clash is refused whichever side registers first: a responder cannot join a code that a
  // plain handler holds.
  EXPECT_THROW(plainFirst.AddResponder(std::make_unique<NfcResponder>()), std::logic_error);
  CommandRegistry responderFirst;
  responderFirst.AddResponder(std::make_unique<NfcResponder>());
  // Nor can a plain handler take a code that a responder already holds.
  EXPECT_THROW(responderFirst.Add(std::make_unique<FrameCommandClaim>()), std::logic_error);
}

}  // namespace
}  // namespace corvex::board

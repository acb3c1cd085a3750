/*
 * Tests the simulated board through the BoardTest fixture. Each exchange frames a payload, feeds
 * it in, moves the clock past the silence the parser waits for, and compares everything the board
 * sends back. A parameterised table checks single-command replies and error codes. The remaining
 * tests chain exchanges to check state carried between commands (registers, chip enable, echo, the
 * status panel switches). Others call Receive, Tick, TakeOutput and NextDeadline directly to check
 * the exit, delay, fault and pacing options.
 */
#include "board.h"

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace corvex::board {
namespace {

using std::chrono::milliseconds;

class BoardExchangeTest : public BoardTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(BoardExchangeTest, AnswersThePayload) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

// In this table "99" and the empty payload get [x01], malformed arguments get [x05], and 0A, 0B
// and 0C get no reply at all.
INSTANTIATE_TEST_SUITE_P(
    Commands, BoardExchangeTest,
    ::testing::Values(
        ExchangeCase{"FF", "MXD5230 EVM V1.0\r\n"}, ExchangeCase{"FE", "V1.0\r\n"},
        ExchangeCase{"1200", "[01]\r\n"}, ExchangeCase{"1201", "[02]\r\n"},
        ExchangeCase{"120b", "[87]\r\n"}, ExchangeCase{"120D", "[3E]\r\n"},
        ExchangeCase{"1217", "[52]\r\n"}, ExchangeCase{"1240", "[00]\r\n"},
        ExchangeCase{"130300", "[01][02][00]\r\n"},
        ExchangeCase{"130C17", "[52][30][4D][58][19][07][23][A5][3C][81][0E][5D]\r\n"},
        ExchangeCase{"13021F", "[00][00]\r\n"}, ExchangeCase{"1302FF", "[00][00]\r\n"},
        ExchangeCase{"100B07", "[00]\r\n"}, ExchangeCase{"150F", "[00]\r\n"},
        ExchangeCase{"0300", "[00]\r\n"}, ExchangeCase{"F0FF", "[00]\r\n"},
        ExchangeCase{"F100", "[00]\r\n"}, ExchangeCase{"F1", "[00]\r\n"}, ExchangeCase{"0A", ""},
        ExchangeCase{"0B", ""}, ExchangeCase{"0C", ""},
        // Errors.
        ExchangeCase{"99", "[x01]\r\n"}, ExchangeCase{"", "[x01]\r\n"},
        ExchangeCase{"ABC", "[x05]\r\n"}, ExchangeCase{"12G0", "[x05]\r\n"},
        ExchangeCase{"12", "[x05]\r\n"}, ExchangeCase{"120001", "[x05]\r\n"},
        ExchangeCase{"1300", "[x05]\r\n"}, ExchangeCase{"130000", "[x05]\r\n"},
        ExchangeCase{"10", "[x05]\r\n"}, ExchangeCase{"100B", "[x05]\r\n"},
        ExchangeCase{"100B07204", "[x05]\r\n"}, ExchangeCase{"100B072000", "[x05]\r\n"},
        ExchangeCase{"1510", "[x05]\r\n"}, ExchangeCase{"F0AA", "[x05]\r\n"},
        ExchangeCase{"FF00", "[x05]\r\n"}, ExchangeCase{"0377", "[x05]\r\n"},
        ExchangeCase{"03", "[x05]\r\n"}, ExchangeCase{"F0FF00", "[x05]\r\n"}));

TEST_F(BoardTest, WrittenRegistersReadBackAndStatusRegistersKeepTheirValue) {
  // The write sets address/value pairs 0B=07, 00=21 and 14=AA. Then 130C00 reads twelve registers
  // from 00, where 00 and 0B show the new values and the rest keep their power-on values.
  EXPECT_EQ(Exchange("100B07002114AA"), "[00]\r\n");
  EXPECT_EQ(Exchange("130C00"), "[21][02][00][00][C2][00][00][0E][1F][11][40][07]\r\n");
  EXPECT_EQ(Exchange("1214"), "[AA]\r\n");
  // 0C is not writable, so the write is acknowledged but 0C still reads 00.
  EXPECT_EQ(Exchange("100C55"), "[00]\r\n");
  EXPECT_EQ(Exchange("120C"), "[00]\r\n");
}

TEST_F(BoardTest, WriteWithOneBadAddressChangesNothing) {
  // The pair 20=00 is refused, so 0B=07 in the same payload is not applied and 0B keeps its
  // power-on value 87.
  EXPECT_EQ(Exchange("100B072000"), "[x05]\r\n");
  EXPECT_EQ(Exchange("120B"), "[87]\r\n");
}

TEST_F(BoardTest, StatusPanelSwitchesAreBitsOfChipStatusControl) {
  // AGC is bit 2 (set: on); the receive channel is bit 3 (clear: main channel AM).
  const ExchangeCase steps[] = {
      {"F0FF", "[05]\r\n"}, {"F100", "[0D]\r\n"}, {"F000", "[09]\r\n"}, {"F1FF", "[01]\r\n"}};
  // Starting from 0x01, each step changes one bit: 05 sets bit 2, 0D sets bit 3, 09 clears bit 2,
  // and 01 clears bit 3.
  for (const auto& step : steps) {
    EXPECT_EQ(Exchange(step.payload), "[00]\r\n");
    EXPECT_EQ(Exchange("1200"), step.reply) << "after " << step.payload;
  }
}

TEST_F(BoardTest, FifoResetClearsFifoStatusAndTheFifoInterrupt) {
  // The FIFO reset takes 1C from 6B to 00 and clears bit 0x20 of 0C: A5 becomes 85.
  MakeFromScenario(R"({"registers": {"1C": "6B", "0C": "A5"}})");
  EXPECT_EQ(Exchange("150F"), "[00]\r\n");
  EXPECT_EQ(Exchange("121C"), "[00]\r\n");
  EXPECT_EQ(Exchange("120C"), "[85]\r\n");
}

TEST_F(BoardTest, DisabledChipRefusesChipCommandsUntilEnabledAgainWithPowerOnValues) {
  // Register 00 is set to 21 before the chip is disabled, so reading 01 after re-enabling shows
  // the power-on value rather than the written one.
  EXPECT_EQ(Exchange("100021"), "[00]\r\n");
  EXPECT_EQ(Exchange("03FF"), "[00]\r\n");
  for (const std::string payload : {"1200", "130300", "100021", "150F", "F0FF", "F1FF"}) {
    EXPECT_EQ(Exchange(payload), "[x06]\r\n") << payload;
  }
  // FF is not a chip command, so it is answered while the chip is disabled.
  EXPECT_EQ(Exchange("FF"), "MXD5230 EVM V1.0\r\n");
  EXPECT_EQ(Exchange("0300"), "[00]\r\n");
  EXPECT_EQ(Exchange("1200"), "[01]\r\n");
}

TEST_F(BoardTest, EchoSendsEachTextBackBeforeItsReply) {
  // With echo on, each text comes back with a line end before its reply. F0 still echoes its own
  // frame, because echo was on when it arrived.
  EXPECT_EQ(Exchange("F1"), "[00]\r\n");
  EXPECT_EQ(Exchange("FE"), Framed("FE") + "\r\nV1.0\r\n");
  EXPECT_EQ(Exchange("0A"), Framed("0A") + "\r\n");
  EXPECT_EQ(Send("XYZ"), "XYZ\r\n[x02]\r\n");
  EXPECT_EQ(Exchange("F0"), Framed("F0") + "\r\n[00]\r\n");
  EXPECT_EQ(Exchange("FE"), "V1.0\r\n");
}

TEST_F(BoardTest, UnframedTexts) {
  // The frame ending in 1111 instead of 0000 gets [x02], and the one declaring 9 bytes (18
  // characters) but carrying 16 gets [x03].
  EXPECT_EQ(Send("00F"), "[00]\r\n");
  EXPECT_EQ(Send("XYZ"), "[x02]\r\n");
  EXPECT_EQ(Send("0108000304FF1111"), "[x02]\r\n");
  EXPECT_EQ(Send("0109000304FF0000"), "[x03]\r\n");
}

TEST_F(BoardTest, ErrorReportsAreNotedInTheLog) {
  // Only error replies are logged. The [x01] entry shows the whole framed text received, not just
  // the payload "99".
  Send("0108000304FF1111");
  Exchange("99");
  Exchange("FF");
  EXPECT_EQ(log_.str(),
            "COM3: answered [x02] to 0108000304FF1111\n"
            "COM3: answered [x01] to 0108000304990000\n");
}

TEST_F(BoardTest, ScenarioPresetsRegistersAndVersion) {
  MakeFromScenario(R"({"registers": {"0C": "A5"}, "version": "V2.7 test"})");
  EXPECT_EQ(Exchange("120C"), "[A5]\r\n");
  EXPECT_EQ(Exchange("FF"), "MXD5230 EVM V2.7 test\r\n");
  EXPECT_EQ(Exchange("FE"), "V2.7 test\r\n");
}

TEST_F(BoardTest, TraceHasEveryTextOnItsOwnLineInArrivalOrder) {
  Exchange("FF");
  Send("00F");
  Send("0108000304FF1111");
  Send("A\r\nB");
  Exchange("0A");
  // The CR LF inside "A\r\nB" is written as \x0D\x0A, so each text stays on one trace line.
  EXPECT_EQ(trace_.str(),
            Framed("FF") + "\n00F\n0108000304FF1111\nA\\x0D\\x0AB\n" + Framed("0A") + "\n");
}

TEST_F(BoardTest, ExitAfterFinishesOnceTheLastReplyIsTaken) {
  BoardSetup setup;
  setup.exitAfter = 2;
  setup.faults.delay = milliseconds(50);
  Make(std::move(setup));
  // With exitAfter 2, the third frame (the second FF) is neither traced nor answered. The 50 ms
  // delay keeps both replies from being taken until now_ + 50 ms.
  board_->Receive(Framed("FF"), now_);
  EXPECT_FALSE(board_->Finished());
  board_->Receive(Framed("FE") + Framed("FF"), now_);
  EXPECT_FALSE(board_->Finished());  // replies still due
  EXPECT_EQ(board_->TakeOutput(now_ + milliseconds(50)), "MXD5230 EVM V1.0\r\nV1.0\r\n");
  EXPECT_TRUE(board_->Finished());
  EXPECT_EQ(trace_.str(), Framed("FF") + "\n" + Framed("FE") + "\n");
}

TEST_F(BoardTest, DeadlineCoversSilenceAndDueOutput) {
  BoardSetup setup;
  setup.faults.delay = milliseconds(50);
  Make(std::move(setup));
  // No deadline while idle. The partial "00" sets one at the end of the silence, and after the
  // Tick the malformed text's reply is due 50 ms later.
  EXPECT_FALSE(board_->NextDeadline().has_value());
  board_->Receive("00", now_);
  EXPECT_EQ(board_->NextDeadline(), now_ + FrameParser::kDefaultSilence);
  board_->Receive("0108000304FF0000", now_);  // joins the pending text: one malformed text
  board_->Tick(now_ + FrameParser::kDefaultSilence);
  EXPECT_EQ(board_->NextDeadline(), now_ + FrameParser::kDefaultSilence + milliseconds(50));
}

TEST_F(BoardTest, FaultsAreNotedInTheLog) {
  BoardSetup setup;
  setup.faults.dropEvery = 2;
  setup.faults.garbleEvery = 3;
  Make(std::move(setup));
  // The fault counts run over replies: the first is sent as it is, the second is dropped
  // (dropEvery 2) and the third is garbled (garbleEvery 3).
  EXPECT_EQ(Exchange("FE"), "V1.0\r\n");
  EXPECT_EQ(Exchange("FE"), "");
  EXPECT_EQ(Exchange("FE"), "W0/1\r\n");
  EXPECT_EQ(log_.str(), "COM3: reply dropped (fault option)\nCOM3: reply garbled (fault option)\n");
}

// A host writes a frame at once; a paced line brings it in one character per 86.8 us, so the
// board answers only once the last character would have come.
TEST_F(BoardTest, BaudPacingTakesTheHostsCharactersAtLineSpeed) {
  BoardSetup setup;
  setup.faults.baudPacing = true;
  Make(std::move(setup));
  const std::string frame = Framed("FE");  // 16 characters
  board_->Receive(frame, now_);
  const TimePoint lastArrives = now_ + 16 * OutputQueue::kCharTime;
  // The first character arrives one character time after the write, and the whole frame arrives 16
  // character times after it.
  EXPECT_EQ(board_->NextDeadline(), now_ + OutputQueue::kCharTime);
  board_->Tick(lastArrives - OutputQueue::kCharTime);
  // One character is still on the line at this Tick, so no reply can exist yet.
  EXPECT_EQ(board_->TakeOutput(lastArrives), "") << "answered before the frame was whole";
  EXPECT_EQ(board_->NextDeadline(), lastArrives);
  // Characters written meanwhile queue behind the ones still on the line.
  board_->Receive(frame, lastArrives - OutputQueue::kCharTime);
  board_->Tick(lastArrives);
  const std::string reply = "V1.0\r\n";
  // The six-character reply "V1.0\r\n" is also paced, so all of it is available six character
  // times after the frame completes.
  EXPECT_EQ(board_->TakeOutput(lastArrives + 6 * OutputQueue::kCharTime), reply);
  board_->Tick(lastArrives + 15 * OutputQueue::kCharTime);
  // The second frame's characters queued behind the first's, so its last one arrives 16 character
  // times after the first frame's last.
  EXPECT_EQ(board_->NextDeadline(), lastArrives + 16 * OutputQueue::kCharTime);
  board_->Tick(lastArrives + 16 * OutputQueue::kCharTime);
  EXPECT_EQ(board_->TakeOutput(lastArrives + 30 * OutputQueue::kCharTime), reply);
}

}  // namespace
}  // namespace corvex::board

// The digital test board behind corvex-board: "CC" and its signal list, packets answered in
// their own layout and length with what the circuit drives, "$", and the scenario section.
#include <gtest/gtest.h>

#include <string>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// Request order CLK, A, B, (unused), Y, N, X, Q, C0, C1: three hex digits a pattern.
constexpr std::string_view kCircuit = R"({"digitest": {
  "signals": ["CLK", "A", "B", "", "Y", "N", "X", "Q", "C0", "C1"],
  "outputs": {"Y": {"and": ["A", "B"]}, "N": {"not": "A"}, "X": {"xor": ["A", "B"]},
              "Q": {"delay": "A", "patterns": 1},
              "C0": {"counter": "CLK", "bit": 0}, "C1": {"counter": "CLK", "bit": 1}}
  %STUCK%}})";

std::string Circuit(const std::string& stuck = "") {
  std::string text(kCircuit);
  text.replace(text.find("%STUCK%"), 7, stuck);
  return text;
}

// Slot bits as a host sends them: slot 0 is the most significant binary digit.
std::string Slots(std::initializer_list<int> ones) {
  unsigned value = 0;
  for (const int slot : ones) value |= 0x800U >> slot;
  char text[4];
  std::snprintf(text, sizeof text, "%03X", value);
  return text;
}

class DigitestResponderTest : public BoardTest {
 protected:
  DigitestResponderTest() { MakeFromScenario(Circuit()); }
};

TEST_F(DigitestResponderTest, CcSaysReadyThenListsTheSignalsInRequestOrder) {
  EXPECT_EQ(Exchange("CC"), "test ready: digital test board\r\n");
  EXPECT_EQ(Exchange("CC"), "signals:CLK,A,B,,Y,N,X,Q,C0,C1;\r\n");
  EXPECT_EQ(Exchange("CC"), "test ready: digital test board\r\n");
}

TEST_F(DigitestResponderTest, PacketAnswerHasThePacketsLayoutAndLengthWithoutLineEnd) {
  const std::string packet = ".EFC:" + Slots({1, 2}) + ":" + Slots({0, 1}) + ";";
  const std::string answer = Send(packet);
  ASSERT_EQ(answer.size(), packet.size());
  EXPECT_EQ(answer.substr(0, 5), ".EFC:");  // pin types come back as sent
  // A and B: Y = 1, N = 0, X = 0; no delay history yet, no clock edge.
  EXPECT_EQ(answer.substr(5, 4), Slots({1, 2, 4}) + ":");
  // A alone, CLK rising: N = 0, X = 1, Q = A of the pattern before = 1, count 1.
  EXPECT_EQ(answer.substr(9), Slots({0, 1, 6, 7, 8}) + ";");
}

TEST_F(DigitestResponderTest, OutputsFollowTheirFunctions) {
  struct Step {
    std::initializer_list<int> inputs;
    std::initializer_list<int> expected;
  };
  // CLK slot 0, A 1, B 2; Y 4, N 5, X 6, Q 7, C0 8, C1 9.
  const Step steps[] = {
      {{}, {5}},                        // A = 0: N
      {{0}, {0, 5, 8}},                 // clock edge 1
      {{1}, {1, 6, 8}},                 // A: X; count held without an edge
      {{0, 1, 2}, {0, 1, 2, 4, 7, 9}},  // edge 2; Q = A before
      {{0, 2}, {0, 2, 5, 6, 7, 9}},     // no edge (CLK stays high); Q = A before
  };
  for (const Step& step : steps) {
    std::string request = Slots(step.inputs);
    request += '0';  // slots 12 to 15 need a fourth digit: C0/C1 live in digit 3
    const std::string answer = Send(":" + request + ";");
    unsigned value = 0;
    for (const int slot : step.expected) value |= 0x8000U >> slot;
    char expected[8];
    std::snprintf(expected, sizeof expected, ":%04X;", value);
    EXPECT_EQ(answer, expected);
  }
}

TEST_F(DigitestResponderTest, DollarEndsTheTestAndRestartsCountersAndDelays) {
  Send(":" + Slots({0, 1}) + "0;");
  EXPECT_EQ(Send("$"), "$");
  // After the restart: no clock edge counted yet for a steady high, Q starts from 0.
  EXPECT_EQ(Send(":0000;"), ":0400;");
  EXPECT_EQ(Exchange("CC"), "test ready: digital test board\r\n");
}

class DigitestFaultTest : public BoardTest {};

TEST_F(DigitestFaultTest, AStuckOutputStaysWhateverItsInputs) {
  MakeFromScenario(Circuit(R"(, "stuck_at": {"Y": 0, "N": 1})"));
  // A and B: Y would be 1, and N 0.
  EXPECT_EQ(Send(":" + Slots({1, 2}) + ";"), ":" + Slots({1, 2, 5}) + ";");
}

TEST_F(DigitestFaultTest, WithoutACircuitCcIsUnknown) { EXPECT_EQ(Exchange("CC"), "[x01]\r\n"); }

TEST_F(DigitestResponderTest, MalformedPacketsAreRefused) { EXPECT_EQ(Send(":0G0;"), "[x05]\r\n"); }

// On a paced line the board drives and answers each line once it is whole, while the rest of
// the packet is still coming in: the whole answer is out one line and the ';' after the packet,
// never sooner than the line allows, rather than a whole packet's time later.
TEST_F(DigitestResponderTest, OnAPacedLineEachLineIsAnsweredOnceItIsWhole) {
  const std::string packet = ":" + Slots({1, 2}) + ":" + Slots({0, 1}) + ":" + Slots({1}) + ";";
  const std::string answer = Send(packet);  // unpaced, for reference
  BoardSetup setup;
  std::string error;
  ASSERT_EQ(setup.scenario.Parse(Circuit(), error), 0) << error;
  setup.faults.baudPacing = true;
  Make(std::move(setup));
  constexpr Duration kChar = OutputQueue::kCharTime;
  const auto chars = static_cast<long>(packet.size());  // 13
  board_->Receive(packet, now_);
  const TimePoint whole = now_ + chars * kChar;
  board_->Tick(whole);
  // The first line is known whole when the second one starts, with its fifth character.
  EXPECT_EQ(board_->TakeOutput(whole + (5 - 1) * kChar), answer.substr(0, chars - 1));
  EXPECT_EQ(board_->TakeOutput(whole + 5 * kChar), answer.substr(chars - 1));
}

struct ScenarioErrorCase {
  const char* section;
  const char* error;
};

class DigitestScenarioTest : public ::testing::TestWithParam<ScenarioErrorCase> {};

TEST_P(DigitestScenarioTest, NamesTheFaultyPlace) {
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Parse(std::string(R"({"digitest": )") + GetParam().section + "}", error), 1);
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, DigitestScenarioTest,
    ::testing::Values(
        ScenarioErrorCase{R"({"outputs": {}})", "digitest: missing \"signals\""},
        ScenarioErrorCase{R"({"signals": ["A", "A"]})", "digitest.signals[1]: \"A\" twice"},
        ScenarioErrorCase{R"({"signals": ["A,B"]})",
                          "digitest.signals[0]: a name holds no blank, ',', ';' or ':'"},
        ScenarioErrorCase{R"({"signals": ["A", "Y"], "outputs": {"Z": {"copy": "A"}}})",
                          "digitest.outputs: \"Z\" is not one of the signals"},
        ScenarioErrorCase{R"({"signals": ["A", "Y"], "outputs": {"Y": {"copy": "Y"}}})",
                          "digitest.outputs.Y.copy: \"Y\" is an output; functions take inputs"},
        ScenarioErrorCase{R"({"signals": ["A", "Y"], "outputs": {"Y": {"and": ["A"]}}})",
                          "digitest.outputs.Y.and: expected a list of two or more inputs"},
        ScenarioErrorCase{R"({"signals": ["A", "Y"], "outputs": {"Y": {"delay": "A"}}})",
                          "digitest.outputs.Y: missing \"patterns\""},
        ScenarioErrorCase{R"({"signals": ["A", "Y"], "outputs": {"Y": {"nand": ["A"]}}})",
                          "digitest.outputs.Y: expected one of \"copy\", \"not\", \"and\", "
                          "\"or\", \"xor\", \"counter\", \"delay\""},
        ScenarioErrorCase{R"({"signals": ["A"], "stuck_at": {"A": 2}})",
                          "digitest.stuck_at.A: expected a whole number from 0 to 1"}));

}  // namespace
}  // namespace corvex::board

// The Digitest side of the trace decoder: the signal list command, the packets of pin types and
// patterns, the end of the test, and what the digital test board answers to each.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "digitest/digitest.h"

namespace corvex::decode {
namespace {

// Fields as "name = value", which a failure prints legibly.
std::vector<std::string> Texts(const std::vector<Field>& fields) {
  // Joins each field in decode order, so a fields expectation must list them in that order.
  std::vector<std::string> texts;
  for (const Field& field : fields) texts.push_back(field.name + " = " + field.value);
  return texts;
}

// One request row: label names the generated test and is what PrintTo shows; sent is the text
// given to explainRequest; name and fields are the expected explanation, with fields in the "name
// = value" form that Texts builds.
struct RequestCase {
  std::string label;
  SentText sent;
  std::string name;
  std::vector<std::string> fields;
};

// Found by gtest through argument-dependent lookup, so a failing row prints its label instead of
// its raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.label; }

class DigitestRequestTest : public ::testing::TestWithParam<RequestCase> {};

// Each row must be recognised at all (has_value), marked known, and carry exactly the expected
// name and fields in order.
TEST_P(DigitestRequestTest, IsNamedWithItsLines) {
  const RequestCase& c = GetParam();
  const auto request = DigitestDecoder().explainRequest(c.sent);
  ASSERT_TRUE(request.has_value()) << c.sent.text;
  EXPECT_TRUE(request->known);
  EXPECT_EQ(request->name, c.name);
  EXPECT_EQ(Texts(request->fields), c.fields);
}

// The lambda turns each label into the test name, so labels must be unique and made only of
// letters, digits and underscores. In a packet such as ".EFC:040:C38:698;", a "." line holds pin
// types, each ":" line holds a pattern, and ";" ends the packet: four lines, three of them
// patterns. The signal list is the only row sent with the flag set to true.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, DigitestRequestTest,
    ::testing::Values(RequestCase{"SignalList",
                                  {kSignalListCommand, true},
                                  "Digitest signal list",
                                  {"board command = CC Digitest"}},
                      RequestCase{"EndOfTest", {kEndTestText, false}, "Digitest end of test", {}},
                      RequestCase{
                          "PinTypesAndPatterns",
                          {".EFC:040:C38:698;", false},
                          "Digitest packet",
                          {"lines = 4 (3 patterns)", "line 1 = pin types EFC",
                           "line 2 = pattern 040", "line 3 = pattern C38", "line 4 = pattern 698"}},
                      RequestCase{"OnePattern",
                                  {":A64;", false},
                                  "Digitest packet",
                                  {"lines = 1 (1 pattern)", "line 1 = pattern A64"}},
                      // A board that lists no signals gets patterns without digits.
                      RequestCase{"PatternsOfNoSlot",
                                  {".::;", false},
                                  "Digitest packet",
                                  {"lines = 3 (2 patterns)", "line 1 = pin types (no slots)",
                                   "line 2 = pattern (no slots)", "line 3 = pattern (no slots)"}}),
    [](const auto& info) { return info.param.label; });

// Every text here, whether it belongs to another side or is malformed, must get nullopt rather
// than an unknown explanation.
class DigitestForeignRequestTest : public ::testing::TestWithParam<SentText> {};

TEST_P(DigitestForeignRequestTest, IsNotNamed) {
  EXPECT_EQ(DigitestDecoder().explainRequest(GetParam()), std::nullopt) << GetParam().text;
}

// The first and third rows are the right texts with the framing flag flipped, so the decoder
// checks the flag as well as the text. The last four rows show that a packet needs a line start,
// an end, upper-case hex digits and at least one line.
INSTANTIATE_TEST_SUITE_P(OtherSidesAndOtherShapes, DigitestForeignRequestTest,
                         ::testing::Values(SentText{"CC", false},       // the command unframed
                                           SentText{"CC00", true},      // with a parameter
                                           SentText{"$", true},         // the end framed
                                           SentText{"00F", false},      // NFC's text
                                           SentText{"A001", true},      // NFC's SDD
                                           SentText{"180320", true},    // a pass-through
                                           SentText{".EFG;", false},    // no hex digit
                                           SentText{":040", false},     // no end
                                           SentText{";", false},        // no line
                                           SentText{"040;", false},     // no line start
                                           SentText{":0a0;", false}));  // lower case

// Like RequestCase, but it adds the board's reply and the notes expected on its explanation.
struct ReplyCase {
  std::string label;
  SentText sent;
  std::string reply;
  std::string name;
  std::vector<std::string> fields;
  std::vector<std::string> notes;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.label; }

class DigitestReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// The same reply is read against the text it answers, so each row pairs a sent text with a reply.
// A recognised reply must also be marked known.
TEST_P(DigitestReplyTest, ReadsAsTheRunReadsIt) {
  const ReplyCase& c = GetParam();
  const Explanation reply = DigitestDecoder().explainReply(c.sent, c.reply);
  EXPECT_TRUE(reply.known) << c.reply;
  EXPECT_EQ(reply.name, c.name);
  EXPECT_EQ(Texts(reply.fields), c.fields);
  EXPECT_EQ(reply.notes, c.notes);
}

// Shared sent texts. kPacket has a pin-types line and two patterns, so a packet reply is compared
// with it line by line.
const SentText kSignalList{kSignalListCommand, true};
const SentText kPacket{".EFC:040:C38;", false};
// The note every row expects as soon as any pattern in the reply differs from the one sent.
constexpr std::string_view kDifferenceNote = "the run compares them under its masks and tolerances";

// Slots are counted four per hex digit, starting at the top bit of the first digit. Sent C38
// against replied C28 differ only in the second digit, 3 (0011) against 2 (0010), and only in its
// last bit, so the difference is slot 8. 0F against F0 differ in all eight bits. A reply with
// fewer lines than were sent is named by what it holds, one pattern here, and its note says none
// of its patterns count as answered.
INSTANTIATE_TEST_SUITE_P(
    EveryAnswer, DigitestReplyTest,
    ::testing::Values(
        ReplyCase{"TestReady",
                  kSignalList,
                  "test ready: digital test board\r\n",
                  "test ready",
                  {"board = digital test board"},
                  {"asked again until the signal list comes"}},
        ReplyCase{
            "SignalListWithAnEmptySlot",
            kSignalList,
            "signals:CLK,A,,Y;\r\n",
            "signal list",
            {"slots = 4 (1 empty)", "slot 1 = CLK", "slot 2 = A", "slot 3 = (empty)", "slot 4 = Y"},
            {}},
        ReplyCase{"SignalListEndingAtTheLineEnd",
                  kSignalList,
                  "signals:A,B\r\n",
                  "signal list",
                  {"slots = 2 (0 empty)", "slot 1 = A", "slot 2 = B"},
                  {}},
        ReplyCase{"PatternsAsSent",
                  kPacket,
                  ".EFC:040:C38;",
                  "2 patterns, as sent",
                  {"line 1 = pin types EFC (as sent)", "line 2 = pattern 040 (as sent)",
                   "line 3 = pattern C38 (as sent)"},
                  {}},
        ReplyCase{"OnePatternDiffers",
                  kPacket,
                  ".EFC:040:C28;",
                  "2 patterns, 1 differs",
                  {"line 1 = pin types EFC (as sent)", "line 2 = pattern 040 (as sent)",
                   "line 3 = pattern C28 (sent C38; slot 8 differs)"},
                  {std::string(kDifferenceNote)}},
        ReplyCase{"SeveralSlotsDiffer",
                  {":0F:A5;", false},
                  ":F0:A4;",
                  "2 patterns, 2 differ",
                  {"line 1 = pattern F0 (sent 0F; slots 1, 2, 3, 4, 5, 6, 7, 8 differ)",
                   "line 2 = pattern A4 (sent A5; slot 8 differs)"},
                  {std::string(kDifferenceNote)}},
        ReplyCase{"AnswerCutShort",
                  kPacket,
                  ".EFC:040;",
                  "1 pattern, as sent",
                  {"line 1 = pin types EFC (as sent)", "line 2 = pattern 040 (as sent)"},
                  {"not the packet's layout: the run takes none of its patterns as answered"}},
        ReplyCase{"EndOfTest", {kEndTestText, false}, "$", "test ended", {}, {}}),
    [](const auto& info) { return info.param.label; });

// Replies of no recognised shape: a signal-list answer without the list, a packet without its ";",
// a packet with a non-hex digit, and anything but "$" after the end of test. Each gives known
// false and the shared kUnknownName.
TEST(DigitestReplyTest, AnswersOfNoFormAreUnknown) {
  const std::vector<std::pair<SentText, std::string>> cases = {
      {kSignalList, "no list here\r\n"},
      {kPacket, ".EFC:040:C38"},
      {kPacket, ".EFC:0G0:C38;"},
      {{kEndTestText, false}, "x"},
  };
  // Runs every pair in one test, so a failure is identified only by the streamed reply text.
  for (const auto& [sent, reply] : cases) {
    const Explanation explained = DigitestDecoder().explainReply(sent, reply);
    EXPECT_FALSE(explained.known) << reply;
    EXPECT_EQ(explained.name, kUnknownName);
  }
}

}  // namespace
}  // namespace corvex::decode

// The board's own commands, each with an answer of the kind the board gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decoders.h"

namespace corvex::decode {
namespace {

// One board command: its payload, plus the names and fields expected for the request and for the
// reply the board gives.
struct BoardCase {
  std::string payload;
  std::string request;               // the explanation's name
  std::vector<Field> requestFields;  // after "board command"
  std::string reply;
  std::string replyName;
  std::vector<Field> replyFields;
};

class BoardDecodeTest : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardDecodeTest, NamesTheCommandAndReadsItsAnswer) {
  const BoardCase& c = GetParam();
  // The second value true marks the payload as framed, which every table entry uses.
  const SentText sent{c.payload, true};
  const auto request = BoardDecoder().explainRequest(sent);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name, c.request);
  // Checked before the front field is read, so an empty field list fails here instead of reading
  // past the end.
  ASSERT_FALSE(request->fields.empty());
  EXPECT_EQ(request->fields.front().name, "board command");
  // Every request starts with the board-command field; the fields after it are compared as a whole
  // list, in order.
  EXPECT_EQ(std::vector<Field>(request->fields.begin() + 1, request->fields.end()),
            c.requestFields);
  const Explanation reply = BoardDecoder().explainReply(sent, c.reply);
  // known must be set for every listed reply, even the bare done replies that have no fields.
  EXPECT_TRUE(reply.known);
  EXPECT_EQ(reply.name, c.replyName);
  EXPECT_EQ(reply.fields, c.replyFields);
}

// Each reply is written in the board's own form, and "[00]" reads as done with or without a
// trailing CRLF. In a block read the request fields give the start register and the count, and the
// bracketed values go to consecutive registers from that start, 07 then 08 here; starting at 17
// they are named ID byte 0 and ID byte 1 instead.
INSTANTIATE_TEST_SUITE_P(
    Commands, BoardDecodeTest,
    ::testing::Values(
        BoardCase{"FF",
                  "identification",
                  {},
                  "MXD5230 EVM 1.2\r\n",
                  "board identification",
                  {{"board", "MXD5230 EVM 1.2"}}},
        BoardCase{"FE", "firmware version", {}, "1.2", "firmware version", {{"version", "1.2"}}},
        BoardCase{"F0", "echo off", {}, "[00]", "done", {}},
        BoardCase{"F1", "echo on", {}, "[00]", "done", {}},
        BoardCase{"F0FF", "AGC on", {}, "[00]", "done", {}},
        BoardCase{"F000", "AGC off", {}, "[00]", "done", {}},
        BoardCase{"F1FF", "main channel AM", {}, "[00]", "done", {}},
        BoardCase{"F100", "main channel PM", {}, "[00]", "done", {}},
        BoardCase{"0300", "chip enable", {}, "[00]\r\n", "done", {}},
        BoardCase{"03FF", "chip disable", {}, "[00]\r\n", "done", {}},
        BoardCase{"150F", "direct command: reset FIFO", {}, "[00]", "done", {}},
        BoardCase{"100921",
                  "register write",
                  {{"register 09 Modulator Control", "21"}},
                  "[00]",
                  "done",
                  {}},
        BoardCase{"120C",
                  "register read",
                  {{"register", "0C IRQ Status"}},
                  "[1F]\r\n",
                  "register value",
                  {{"register 0C IRQ Status", "1F"}}},
        BoardCase{
            "130207",
            "register block read",
            {{"first register", "07 RX No Response Wait Time"}, {"registers", "2"}},
            "[0E][1F]",
            "register values",
            {{"register 07 RX No Response Wait Time", "0E"}, {"register 08 RX Wait Time", "1F"}}},
        BoardCase{"130217",
                  "register block read",
                  {{"first register", "17 ID"}, {"registers", "2"}},
                  "[4D][58]",
                  "register values",
                  {{"ID byte 0", "4D"}, {"ID byte 1", "58"}}}));

TEST(BoardDecodeTest, AnIsoControlWriteSaysWhatTheSetUpIsWhenAProtocolOwnsIt) {
  const auto request = BoardDecoder().explainRequest(SentText{"1000210100", true});
  ASSERT_TRUE(request.has_value());
  // One write fills two consecutive registers, and each field is named by its register.
  EXPECT_EQ(request->FieldValue("register 00 Chip Status Control"), "21");
  // The value's meaning is the owning protocol's; the digits come first either way.
  EXPECT_TRUE(request->FieldValue("register 01 ISO Control").starts_with("00"));
}

TEST(BoardDecodeTest, PayloadsOfOtherShapesAreLeftToOthers) {
  // Other commands and near misses of the board's own, cut short, lengthened or with other
  // argument bytes, all get no explanation.
  for (const char* payload : {"18202B", "14060100", "FF00", "0301", "10", "1009", "1200AB", "1302",
                              "F0AA", "A001", "CC"}) {
    EXPECT_FALSE(BoardDecoder().explainRequest(SentText{payload, true})) << payload;
  }
  // Unframed text other than the exit text is not read as a board request either.
  EXPECT_FALSE(BoardDecoder().explainRequest(SentText{"$", false}));
}

TEST(BoardDecodeTest, TheExitTextIsNamedUnframedOnly) {
  // The exit text is the one board request that is read from unframed text.
  const auto exit = BoardDecoder().explainRequest(SentText{"00F", false});
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->name, "exit text");
}

TEST(BoardDecodeTest, AShortRegisterBlockIsSaid) {
  const Explanation reply = BoardDecoder().explainReply(SentText{"130407", true}, "[0E][1F]");
  // A block reply shorter than asked for is still read, with a note giving both counts.
  EXPECT_EQ(reply.notes, std::vector<std::string>{"asked for 4, got 2"});
}

TEST(BoardDecodeTest, AnIdentificationWithoutTheChipFamilyIsPointedOut) {
  const Explanation reply = BoardDecoder().explainReply(SentText{"FF", true}, "OTHER 2.0\r\n");
  EXPECT_EQ(reply.FieldValue("board"), "OTHER 2.0");
  // The board's name is still given as a field, and the missing chip family is only noted.
  EXPECT_EQ(reply.notes.size(), 1U);
}

}  // namespace
}  // namespace corvex::decode

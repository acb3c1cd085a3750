// NFC file transfer: the packets a file is sent in and the status that tells whether every one
// was acknowledged; the target's receiver fed with scripted board output, as a state machine:
// items split over ticks, the quiet and file bits, refusals, the idle close, and file names
// that try to leave the receive folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/hex_field.h"
#include "protocol_fixture.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Collects every callback of a transfer in order, so a test can check what the sender or receiver
// reported and how often; nothing here answers back or changes the transfer.
class RecordingView final : public NfcTransferView {
 public:
  void MessageReceived(std::string_view text) override { messages.emplace_back(text); }
  void FileReceived(const NfcReceivedFile& file) override { files.push_back(file); }
  void ReceiveFailed(std::string_view message) override { failures.emplace_back(message); }
  // Only the last summary is kept; it stays default-built if the send never finishes.
  void SendFinished(const NfcSendSummary& summary) override { sent = summary; }
  void ProgressShown(int percent) override { progress.push_back(percent); }
  // Turns each packet's running totals into one line. For a 100-byte file the header gives "0
  // bytes in 1 of 100", because bytesSent counts file data only while sends counts the header as
  // well.
  void PacketSent(const NfcSendSummary& sofar, std::int64_t fileBytes) override {
    packets.push_back(FormatText("%lld bytes in %d of %lld",
                                 static_cast<long long>(sofar.bytesSent), sofar.sends,
                                 static_cast<long long>(fileBytes)));
  }
  // One line per data packet written: the name, the bytes so far and the announced size, or "?"
  // when the header gave none, as in "u.bin 74 of ?".
  void BytesReceived(std::string_view name, std::int64_t received,
                     std::optional<std::int64_t> announced) override {
    arrivals.push_back(std::string(name) + ' ' + std::to_string(received) + " of " +
                       (announced ? std::to_string(*announced) : "?"));
  }

  std::vector<std::string> messages;
  std::vector<NfcReceivedFile> files;
  std::vector<std::string> failures;
  std::vector<int> progress;
  std::vector<std::string> packets;   // the figures after each packet sent
  std::vector<std::string> arrivals;  // the bytes of a file written so far, after each packet
  NfcSendSummary sent;
};

// Cycles through 26 letters from first, so Bytes(28) is the alphabet followed by "ab". The content
// varies enough that a packet taken from the wrong offset would not compare equal.
std::string Bytes(std::size_t count, char first = 'a') {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(first + i % 26);
  return bytes;
}

// A data exchange as the target's board reports it: packet number, length field, data.
std::string Item(unsigned flags, std::string_view data) {
  // Two hex digits per byte, so the length field below counts digits, not bytes.
  const std::string digits = BytesToHex(data);
  // The four-digit field is the flag bits plus that digit count. Item(0, "hello") has ten digits,
  // so it reads "[00000A", then the digits, then "]", 18 characters in all. A receiver checks this
  // count against the data that follows it.
  return "[00" + FormatText("%4.4X", flags + static_cast<unsigned>(digits.size())) + digits + "]";
}

// A header goes as a file packet with more to follow. Its text is "<<FILE>>" and then the name,
// ";" and the size, as in "a.bin;100".
std::string Header(std::string_view nameAndSize) {
  return Item(nfc::kFilePacketBit | nfc::kMorePacketBit, "<<FILE>>" + std::string(nameAndSize));
}

class NfcSendTest : public testing::ProtocolFixture {
 protected:
  // Every payload that starts with D4 is answered "[00]", the reply the sender takes as an
  // acknowledgement; tests that want losses answer differently or queue their own replies.
  NfcSendTest() { board.Answer("D4", "[00]"); }

  // Writes the content into the test's folder and sends it from there. status starts as "stale" so
  // each test sees whether SendNfcFile set it, and result keeps the return code.
  std::string Send(const std::string& name, const std::string& content) {
    std::ofstream(dir.Path() / name, std::ios::binary) << content;
    std::string status = "stale";
    result = SendNfcFile((dir.Path() / name).string(), view, status);
    return status;
  }

  RecordingView view;
  // -1 until Send runs.
  int result = -1;
};

TEST_F(NfcSendTest, AHundredBytesGoInAHeaderAndTwoPackets) {
  const std::string content = Bytes(100);
  EXPECT_EQ(Send("a.bin", content), "[DONE]");
  EXPECT_EQ(result, 0);
  const auto payloads = board.Payloads();
  // 100 bytes go as the header and two data packets of 74 and 26 bytes. 74 is the most a packet
  // carries here: 148 bytes take two packets and 7 × 74 take seven.
  ASSERT_EQ(payloads.size(), 3U);
  // Only the file's name goes in the header, not its folder.
  EXPECT_EQ(payloads[0], "D417D41600C022" + BytesToHex("<<FILE>>a.bin;100"));
  EXPECT_EQ(payloads[1], "D450D41600C094" + BytesToHex(content.substr(0, 74)));
  EXPECT_EQ(payloads[2], "D420D416004034" + BytesToHex(content.substr(74)));
  EXPECT_EQ(NfcPacketCounter(), 3);
  EXPECT_EQ(view.sent.bytesSent, 100);
  EXPECT_EQ(view.sent.sends, 3);
  // The totals after each send: the header adds a send but no bytes.
  EXPECT_THAT(view.packets,
              ElementsAre("0 bytes in 1 of 100", "74 bytes in 2 of 100", "100 bytes in 3 of 100"));
  EXPECT_THAT(FileLog(), Contains("DONE; 100 bytes transfered in 0 seconds (0)."));
  EXPECT_THAT(FileLog(), Contains("    No retries."));
  // The transmitting flag is cleared once the send is over.
  EXPECT_EQ(NfcTransmittingFlag(), 0);
}

TEST_F(NfcSendTest, AFileOfWholePacketsEndsWithTheEndOfFileLine) {
  // 148 bytes fill two packets exactly, so the last data packet keeps the leading field of a
  // middle one and the log closes with the separator line.
  EXPECT_EQ(Send("b.bin", Bytes(148)), "[DONE]");
  const auto payloads = board.Payloads();
  ASSERT_EQ(payloads.size(), 3U);
  EXPECT_THAT(payloads[2], ::testing::StartsWith("D450D41600C094"));
  EXPECT_THAT(FileLog(), Contains("======================="));
}

TEST_F(NfcSendTest, AnEmptyFileIsItsHeaderAlone) {
  // An empty file is sent as its header alone and reports no progress percentage.
  EXPECT_EQ(Send("empty", ""), "[DONE]");
  EXPECT_THAT(board.Payloads(), ElementsAre("D415D41600C01E" + BytesToHex("<<FILE>>empty;0")));
  EXPECT_THAT(view.progress, IsEmpty());
}

TEST_F(NfcSendTest, UnacknowledgedPacketsAreCountedNotResentAndNotDone) {
  // "[01]" is no acknowledgement. Each of the three packets counts as lost, yet none is sent
  // again, the status reads lost over sent, "[LOST-3/3]", and the return code is still 0; only the
  // log's INCOMPLETE line tells it apart.
  board.Answer("D4", "[01]");
  EXPECT_EQ(Send("a.bin", Bytes(100)), "[LOST-3/3]");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(board.Payloads().size(), 3U);
  EXPECT_THAT(FileLog(), Contains("INCOMPLETE; 100 bytes transfered in 0 seconds (0)."));
  EXPECT_THAT(FileLog(), Contains("    3 (3) retries."));
  EXPECT_THAT(FileLog(), Not(Contains(HasSubstr("DONE"))));
}

// Every fourth acknowledgement lost on the way or garbled: each such packet counts once, and
// the transfer goes on without sending it again.
struct LostAckRow {
  // Names the instance; see the lambda at the instantiation.
  const char* name;
  // The reply to packets 4 and 8: "" for an acknowledgement that never comes, "[0#]" for one that
  // cannot be read.
  const char* fourthReply;
};

class NfcLostAckTest : public NfcSendTest, public ::testing::WithParamInterface<LostAckRow> {};

TEST_P(NfcLostAckTest, EveryFourthPacketCountsAsARetry) {
  std::vector<std::string> replies;
  // 7 × 74 bytes make seven data packets, so with the header there are eight sends, and packets 4
  // and 8 get the faulty reply.
  for (int packet = 1; packet <= 8; ++packet) {
    replies.emplace_back(packet % 4 == 0 ? GetParam().fourthReply : "[00]");
  }
  board.QueueReplies(replies);
  // Two of eight lost gives "[LOST-2/8]", and there are still only eight payloads, so nothing was
  // resent.
  EXPECT_EQ(Send("a.bin", Bytes(7 * 74)), "[LOST-2/8]");
  EXPECT_EQ(board.Payloads().size(), 8U);
  EXPECT_THAT(FileLog(), Contains("    2 (8) retries."));
}

// Names each instance after its row, as in
// Faults/NfcLostAckTest.EveryFourthPacketCountsAsARetry/Dropped.
INSTANTIATE_TEST_SUITE_P(Faults, NfcLostAckTest,
                         ::testing::Values(LostAckRow{"Dropped", ""},
                                           LostAckRow{"Garbled", "[0#]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NfcSendTest, ASendTheLinkRefusesEndsTheTransferAsFailed) {
  // With the chip flag off the first send is refused. The transfer stops at once with "[FAILED]"
  // and return 1, and nothing reaches the board. The shell shows one box asking for the chip, and
  // the log still closes with an INCOMPLETE line of 0 bytes.
  SetChipEnabledFlag(0);
  EXPECT_EQ(Send("a.bin", Bytes(100)), "[FAILED]");
  EXPECT_EQ(result, 1);
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Enable MXD5230"));
  EXPECT_THAT(FileLog(), Contains("INCOMPLETE; 0 bytes transfered in 0 seconds (0)."));
  EXPECT_EQ(NfcTransmittingFlag(), 0);
}

TEST_F(NfcSendTest, AHeaderTooLongForTheReceiverIsRefusedBeforeAnythingIsSent) {
  const std::string name = std::string(100, 'n') + ".bin";  // header: 8 + 104 + 2 characters
  // The header would be "<<FILE>>", the 104-character name and ";1". It is refused with return 1
  // and an empty status, and the box names the whole path.
  EXPECT_EQ(Send(name, "x"), "");
  EXPECT_EQ(result, 1);
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("File name too long to send: " + (dir.Path() / name).string()));
}

TEST_F(NfcSendTest, AFileThatCannotBeOpenedSendsNothing) {
  // A name that does not exist and a directory both fail to open; the status is cleared even
  // though it held "[DONE]" before.
  for (const char* name : {"missing", "."}) {
    std::string status = "[DONE]";
    EXPECT_EQ(SendNfcFile((dir.Path() / name).string(), view, status), kNfcFileNotOpened) << name;
    EXPECT_EQ(status, "");
  }
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

// Its size goes ahead of it, so a file whose size its system cannot tell is not sent at all (a
// pipe is not even opened: that would wait for a writer).
TEST_F(NfcSendTest, AFileThatCannotBeSizedTrulyIsRefusedBeforeAnythingIsSent) {
  // Files under /proc list a size of 0 on Linux whatever they hold, so the test needs one to
  // exist.
  ASSERT_TRUE(std::filesystem::exists("/proc/version"));
  const std::string pipe = (dir.Path() / "pipe").string();
  // A FIFO in the test folder, readable and writable by the current user only.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Both are refused as not regular files, each with return 1, an empty status and one box, before
  // any payload is sent.
  for (const std::string& path : {std::string("/proc/version"), pipe}) {
    std::string status = "stale";
    EXPECT_EQ(SendNfcFile(path, view, status), 1) << path;
    EXPECT_EQ(status, "") << path;
  }
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Can not send /proc/version: not a regular file",
                                            "Can not send " + pipe + ": not a regular file"));
}

// Acknowledgements carry no packet number: one left over from before (late for its own
// packet) must not pass for the next packet's.
TEST_F(NfcSendTest, InputLeftOverFromBeforeIsNotTakenForAnAcknowledgement) {
  board.Answer("D4", "");  // the target never answers
  // The port is opened first so that the stale reply below sits in its input when the send starts;
  // opened later, that input would be gone.
  OpenPort(true);
  // An acknowledgement left over from an earlier exchange.
  board.Emit("[00]\r\n");
  // All three packets count as lost, so the leftover "[00]" was not matched to the header.
  EXPECT_EQ(Send("a.bin", Bytes(100)), "[LOST-3/3]");
  EXPECT_THAT(FileLog(), Contains("    3 (3) retries."));
}

class NfcReceiverTest : public testing::ProtocolFixture {
 protected:
  NfcReceiverTest() {
    board.Answer("D41", "");  // the board answers the page's D410 and D411 over the air
    // The receiver writes into this folder and does not create it;
    // AFileThatCannotBeCreatedIsRefused shows what a missing folder does.
    std::filesystem::create_directory(save);
    OpenPort(true);  // as Set Protocol leaves it: opening the port later would drop its input
  }

  // Output the board has for the next tick.
  void Feed(const std::string& text) {
    // One Feed is one tick's worth of board output, so a test splits an item over ticks by
    // splitting its text over Feeds.
    board.Emit(text);
    receiver.Tick();
  }

  // Ticks with no new output. They count toward the idle close, which comes on the twentieth.
  void IdleTicks(int count) {
    for (int i = 0; i < count; ++i) receiver.Tick();
  }

  [[nodiscard]] std::string Saved(const std::string& name) const {
    // A missing file reads as "", because the failed stream yields an empty range.
    std::ifstream file(save / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // Everything under the test's folder but the log.
  [[nodiscard]] std::vector<std::string> Written() const {
    // Paths are relative to the test folder, with "/" between parts, and folders are included, so
    // "save" itself shows up. They are sorted so that ElementsAre can compare them.
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
      const auto relative = entry.path().lexically_relative(dir.Path()).string();
      // The log lives in the same folder and is not a received file.
      if (relative != kLogFileName) paths.push_back(relative);
    }
    std::ranges::sort(paths);
    return paths;
  }

  std::filesystem::path save = dir.Path() / "save";
  RecordingView view;
  NfcPortLink link;
  // Declared after save, view and link, so these are built before the receiver takes them.
  NfcReceiver receiver{view, link, save};
};

TEST_F(NfcReceiverTest, AFileArrivesWholeAndEachPacketIsAccepted) {
  const std::string content = Bytes(100);
  Feed(Header("a.bin;100"));
  // The header opens the file at once, before any data comes.
  EXPECT_TRUE(receiver.FileOpen());
  Feed(Item(nfc::kFilePacketBit | nfc::kMorePacketBit, content.substr(0, 74)));
  Feed(Item(nfc::kFilePacketBit, content.substr(74)));
  // The header and both data packets are each accepted with D410.
  EXPECT_THAT(board.Payloads(), ElementsAre("D410", "D410", "D410"));
  // A file packet without the more bit ends the file, here with 100 of 100 bytes in.
  EXPECT_FALSE(receiver.FileOpen());
  EXPECT_EQ(Saved("a.bin"), content);
  EXPECT_THAT(Written(), ElementsAre("save", "save/a.bin"));
  ASSERT_EQ(view.files.size(), 1U);
  EXPECT_TRUE(view.files[0].complete);
  EXPECT_EQ(view.files[0].received, 100);
  // One arrival line per data packet and none for the header.
  EXPECT_THAT(view.arrivals, ElementsAre("a.bin 74 of 100", "a.bin 100 of 100"));
  EXPECT_THAT(FileLog(), Contains("DONE"));
  EXPECT_EQ(NfcTransmittingFlag(), 0);
}

TEST_F(NfcReceiverTest, AnEmptyFileIsClosedAtItsHeader) {
  // With size 0 the file is created and closed at its header, under its final name.
  Feed(Header("empty;0"));
  EXPECT_FALSE(receiver.FileOpen());
  EXPECT_THAT(Written(), ElementsAre("save", "save/empty"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D410"));
}

TEST_F(NfcReceiverTest, AnItemSplitOverTicksIsPutBackTogether) {
  // 18 characters: "[", "00", the four-digit field, ten data digits and "]".
  const std::string item = Item(0, "hello");
  Feed(item.substr(0, 4));
  Feed(item.substr(4, 7));
  // Neither piece holds a "]", so nothing has been read out yet.
  EXPECT_THAT(view.messages, IsEmpty());
  // One tick brings the rest of the first item, a link status item and the first three characters
  // of a second copy. The first item is shown, the status sets the connected flag, and the second
  // copy waits for its end.
  Feed(item.substr(11) + "[s1]" + item.substr(0, 3));
  EXPECT_THAT(view.messages, ElementsAre("hello"));
  EXPECT_EQ(NfcConnectedFlag(), 1);
  Feed(item.substr(3));
  EXPECT_THAT(view.messages, ElementsAre("hello", "hello"));
  // Two data items get two acceptances; "[s1]" gets none.
  EXPECT_THAT(board.Payloads(), ElementsAre("D410", "D410"));
}

TEST_F(NfcReceiverTest, LinkStatusItemsAreNotAnswered) {
  // "[s1]" and "[s0]" set and clear the connected flag; text before a "[" is skipped.
  Feed("[s1]");
  EXPECT_EQ(NfcConnectedFlag(), 1);
  Feed("junk[s0]");
  EXPECT_EQ(NfcConnectedFlag(), 0);
  Feed(Item(0, "x"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D410"));
}

TEST_F(NfcReceiverTest, QuietPacketsAreAcceptedWithoutBeingShown) {
  // Both items arrive in one tick. The quiet one is accepted but never reaches MessageReceived.
  Feed(Item(nfc::kQuietPacketBit, "secret") + Item(0, "shown"));
  EXPECT_THAT(view.messages, ElementsAre("shown"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D410", "D410"));
}

TEST_F(NfcReceiverTest, AFilePacketWithoutAnOpenFileIsRefusedWithWhatFollows) {
  // The file packet is refused with one D411. "later", in the same tick's input, is neither shown
  // nor accepted.
  Feed(Item(nfc::kFilePacketBit, "data") + Item(0, "later"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D411"));
  EXPECT_THAT(view.messages, IsEmpty());
  EXPECT_THAT(FileLog(), Contains("File NAK"));
}

TEST_F(NfcReceiverTest, AnItemLeftUnfinishedIsRefusedOnceAndDropped) {
  // An item with no "]".
  Feed("[00C0");
  IdleTicks(1);
  EXPECT_THAT(board.Payloads(), IsEmpty());
  // It is refused on the second tick with no new input, and only once: ten more idle ticks send
  // nothing.
  IdleTicks(1);
  EXPECT_THAT(board.Payloads(), ElementsAre("D411"));
  IdleTicks(10);
  Feed("22]" + Item(0, "next"));  // a piece that holds a "]" ends the tick's reading
  // The item after the stray "22]" is read on this next tick.
  receiver.Tick();
  EXPECT_THAT(view.messages, ElementsAre("next"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D411", "D410"));
}

TEST_F(NfcReceiverTest, TextBeyondTheCollectingLimitIsDropped) {
  // An unfinished item of 703 characters, more than the receiver collects. It is dropped without
  // any answer.
  Feed("[00" + std::string(700, '4'));
  Feed(Item(0, "after"));
  EXPECT_THAT(view.messages, ElementsAre("after"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D410"));
}

TEST_F(NfcReceiverTest, PacketsThatCannotBeReadAreNotTakenForData) {
  Feed("[]");  // too short to be a packet: not answered, or a board that echoes would loop
  // A Z in the length field.
  Feed("[00000Z41]");
  // A G among the data digits.
  Feed("[00000441G1]");
  Feed("[0000064142]");  // two bytes where the length field says three
  // Each of the three malformed items gets one refusal, and no data is shown.
  EXPECT_THAT(board.Payloads(), ElementsAre("D411", "D411", "D411"));
  EXPECT_THAT(view.messages, IsEmpty());
}

TEST_F(NfcReceiverTest, AFileShortOfItsSizeAfterTwentyIdleTicksIsKeptAsPart) {
  const std::string content = Bytes(74);
  Feed(Header("a.bin;100"));
  // 74 of the announced 100 bytes arrive, then silence.
  Feed(Item(nfc::kFilePacketBit | nfc::kMorePacketBit, content));
  // Nineteen idle ticks keep the file open; the twentieth closes it.
  IdleTicks(19);
  EXPECT_TRUE(receiver.FileOpen());
  IdleTicks(1);
  EXPECT_FALSE(receiver.FileOpen());
  // A file short of its size keeps the ".part" name it was written under and is reported as
  // incomplete.
  EXPECT_THAT(Written(), ElementsAre("save", "save/a.bin.part"));
  EXPECT_EQ(Saved("a.bin.part"), content);
  ASSERT_EQ(view.files.size(), 1U);
  EXPECT_FALSE(view.files[0].complete);
  EXPECT_THAT(FileLog(), Contains("INCOMPLETE; 74 of 100 bytes received, kept as " +
                                  (save / "a.bin.part").string()));
  EXPECT_THAT(FileLog(), Not(Contains("DONE")));
}

TEST_F(NfcReceiverTest, AHeaderWhileAFileIsOpenClosesItAsIncompleteFirst) {
  Feed(Header("a.bin;100"));
  Feed(Item(nfc::kFilePacketBit | nfc::kMorePacketBit, Bytes(74)));
  // A "b.bin" header comes while "a.bin" holds 74 of 100 bytes. "a.bin" is closed first and left
  // as "a.bin.part", then "b.bin" is received whole.
  Feed(Header("b.bin;3") + Item(nfc::kFilePacketBit, "xyz"));
  EXPECT_THAT(Written(), ElementsAre("save", "save/a.bin.part", "save/b.bin"));
  EXPECT_EQ(Saved("b.bin"), "xyz");
  ASSERT_EQ(view.files.size(), 2U);
  EXPECT_FALSE(view.files[0].complete);
  EXPECT_TRUE(view.files[1].complete);
  // Two headers and two data packets are all accepted; the early close refuses nothing.
  EXPECT_THAT(board.Payloads(), ElementsAre("D410", "D410", "D410", "D410"));
}

TEST_F(NfcReceiverTest, AFileThatCannotBeCreatedIsRefused) {
  // A folder that does not exist, so no file can be created in it.
  receiver.SetFolder(dir.Path() / "no such folder");
  Feed(Header("a.bin;3"));
  Feed(Item(nfc::kFilePacketBit, "xyz"));
  // The header and the data packet after it are both refused.
  EXPECT_THAT(board.Payloads(), ElementsAre("D411", "D411"));
  // The file is first created under its name plus ".part"; the reason given is the system's error
  // text.
  const std::string why = "Can not create " +
                          (dir.Path() / "no such folder" / "a.bin.part").string() +
                          ": No such file or directory";
  EXPECT_THAT(FileLog(), Contains(why));
  EXPECT_THAT(view.failures, ElementsAre(why));
  // The transfer is over for this side, whatever the sender goes on with.
  EXPECT_EQ(NfcTransmittingFlag(), 0);
}

// Packet lines keep the log a text file whatever the bytes; printable data stays as it is.
TEST_F(NfcReceiverTest, PacketBytesOutsidePrintableAsciiAreLoggedEscaped) {
  // Seven bytes: a, space, b, 0x01, 0xFF, backslash, ~.
  Feed(Item(0, std::string("a b\x01\xFF\\~", 7)));
  // 0x01 and 0xFF are written as \x escapes, and so is the backslash itself, so every backslash in
  // a logged line starts an escape. Letters, the space and ~ stay as they are.
  EXPECT_THAT(FileLog(), Contains("..002+ len=7, data='a b\\x01\\xFF\\x5C~'"));
}

// A peer chooses the names: nothing in the folder is replaced or emptied, whatever it sends.
struct FreeNameCase {
  // Files already in the folder, each holding "old " and its name.
  std::vector<std::string> existing;
  // The name in the header.
  std::string announced;
  // The name the file must be saved under.
  std::string written;
};

class FreeNameTest : public NfcReceiverTest, public ::testing::WithParamInterface<FreeNameCase> {};

TEST_P(FreeNameTest, AReceivedFileTakesTheFirstFreeName) {
  const FreeNameCase& c = GetParam();
  for (const std::string& name : c.existing) std::ofstream(save / name) << "old " << name;
  Feed(Header(c.announced + ";2") + Item(nfc::kFilePacketBit, "ok"));
  EXPECT_THAT(board.Payloads(), ElementsAre("D410", "D410"));
  // None of the files already there is changed.
  for (const std::string& name : c.existing) EXPECT_EQ(Saved(name), "old " + name) << name;
  EXPECT_EQ(Saved(c.written), "ok");
  std::vector<std::string> expected = {"save", "save/" + c.written};
  for (const std::string& name : c.existing) expected.push_back("save/" + name);
  std::ranges::sort(expected);
  EXPECT_EQ(Written(), expected);
  ASSERT_EQ(view.files.size(), 1U);
  EXPECT_EQ(view.files[0].name, c.written);
  // A two-byte file whose last packet has no more bit is complete when it arrives.
  EXPECT_THAT(FileLog(), Contains("Received " + c.written + ": 2 bytes, complete"));
}

// A taken name gets " (n)" before its last extension, or at its end when it has none, counting up
// from 1. A ".part" file already there is left untouched yet does not take the final name:
// "report.part" leaves "report" free and "a.bin.part" leaves "a.bin" free.
INSTANTIATE_TEST_SUITE_P(
    Folders, FreeNameTest,
    ::testing::Values(FreeNameCase{{"payload.bin"}, "payload.bin", "payload (1).bin"},
                      FreeNameCase{
                          {"payload.bin", "payload (1).bin"}, "payload.bin", "payload (2).bin"},
                      FreeNameCase{{"README"}, "README", "README (1)"},
                      FreeNameCase{{"report.part"}, "report", "report"},
                      FreeNameCase{{"a.bin.part"}, "a.bin", "a.bin"},
                      FreeNameCase{{"a.bin", "a.bin.part"}, "a.bin", "a (1).bin"}));

// What a header says, read as the sender meant it; a size that cannot be read is no size, never
// the size of the file before.
struct HeaderCase {
  // The text after "<<FILE>>" in the header.
  std::string nameAndSize;
  std::string written;
  // The size the view should get: empty when none can be read.
  std::optional<std::int64_t> announced;
};

class HeaderTest : public NfcReceiverTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, TheNameEndsAtTheLastSemicolonAndAnUnreadableSizeIsUnknown) {
  const HeaderCase& c = GetParam();
  // A first complete file of 3 bytes, so a size left over from it would show if an unreadable size
  // fell back to it.
  Feed(Header("first.bin;3") + Item(nfc::kFilePacketBit, "xyz"));
  const std::string content = Bytes(80);
  Feed(Header(c.nameAndSize));
  Feed(Item(nfc::kFilePacketBit | nfc::kMorePacketBit, content.substr(0, 74)));
  // The file stays open while packets carry the more bit and closes at the one without, even when
  // no size was announced.
  EXPECT_TRUE(receiver.FileOpen());
  Feed(Item(nfc::kFilePacketBit, content.substr(74)));  // the last packet
  EXPECT_FALSE(receiver.FileOpen());
  EXPECT_EQ(Saved(c.written), content);
  EXPECT_THAT(Written(), UnorderedElementsAre("save", "save/" + c.written, "save/first.bin"));
  ASSERT_EQ(view.files.size(), 2U);
  EXPECT_EQ(view.files[1].name, c.written);
  EXPECT_EQ(view.files[1].received, 80);
  EXPECT_EQ(view.files[1].announced, c.announced);
  EXPECT_TRUE(view.files[1].complete);
  EXPECT_EQ(NfcTransmittingFlag(), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest,
                         ::testing::Values(HeaderCase{"semi;colon.bin;80", "semi;colon.bin", 80},
                                           HeaderCase{"no size.bin", "no size.bin", {}},
                                           HeaderCase{"bad.bin;8O", "bad.bin", {}},
                                           HeaderCase{"empty size;", "empty size", {}}));

TEST_F(NfcReceiverTest, AFileOfUnknownSizeCutShortIsKeptAsPart) {
  // Header and packet come in one tick. With no size known, only the idle close can end the file
  // early.
  Feed(Header("u.bin") + Item(nfc::kFilePacketBit | nfc::kMorePacketBit, Bytes(74)));
  IdleTicks(20);
  EXPECT_THAT(Written(), ElementsAre("save", "save/u.bin.part"));
  ASSERT_EQ(view.files.size(), 1U);
  EXPECT_FALSE(view.files[0].complete);
  EXPECT_EQ(view.files[0].announced, std::nullopt);
  EXPECT_THAT(view.arrivals, ElementsAre("u.bin 74 of ?"));
  EXPECT_THAT(FileLog(), Contains("Received u.bin.part: 74 bytes (size unknown), partial"));
}

TEST_F(NfcReceiverTest, TheFolderSetLastTakesTheNextFile) {
  std::filesystem::create_directory(dir.Path() / "other");
  // A folder set after the receiver is built takes the next file, and "save" stays empty.
  receiver.SetFolder(dir.Path() / "other");
  Feed(Header("c;1") + Item(nfc::kFilePacketBit, "c"));
  EXPECT_THAT(Written(), ElementsAre("other", "other/c", "save"));
}

struct NameCase {
  std::string announced;
  std::string written;  // "" when refused
};

class ReceivedNameTest : public NfcReceiverTest, public ::testing::WithParamInterface<NameCase> {};

// Only the part after the last "/" or "\" is kept, so "../x", "/etc/x" and "a\..\b" land in the
// folder as "x", "x" and "b".
TEST_P(ReceivedNameTest, NothingIsWrittenOutsideTheFolder) {
  const NameCase& c = GetParam();
  Feed(Header(c.announced + ";2") + Item(nfc::kFilePacketBit, "ok"));
  // A name that leaves "", "." or "..", or that holds a tab, is refused. The header gets one D411,
  // the data after it in the same tick gets no answer, nothing is written, and the log says
  // "refused".
  if (c.written.empty()) {
    EXPECT_THAT(Written(), ElementsAre("save"));
    EXPECT_THAT(board.Payloads(), ElementsAre("D411"));
    EXPECT_THAT(FileLog(), Contains(HasSubstr("refused")));
  } else {
    EXPECT_THAT(Written(), ElementsAre("save", "save/" + c.written));
    EXPECT_EQ(Saved(c.written), "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, ReceivedNameTest,
                         ::testing::Values(NameCase{"../x", "x"}, NameCase{"/etc/x", "x"},
                                           NameCase{"a\\..\\b", "b"}, NameCase{"..", ""},
                                           NameCase{".", ""}, NameCase{"", ""},
                                           NameCase{"dir/", ""}, NameCase{"a\tb", ""},
                                           NameCase{"a\\..", ""}));

}  // namespace
}  // namespace corvex

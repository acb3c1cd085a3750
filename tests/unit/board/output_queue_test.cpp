/*
 * Checks how an OutputQueue holds replies before they leave for the host and applies the
 * configured faults. Push takes a reply with its time and returns its fate: queued, dropped or
 * garbled. NextDue gives the moment the next characters may leave, and TakeDue returns every
 * character due by the given time, in push order. Delay, split gaps and baud pacing set those
 * moments; pacing sends one character per kCharTime and keeps the line busy from one reply to the
 * next.
 */
#include "output_queue.h"

#include <gtest/gtest.h>

namespace corvex::board {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Fate = OutputQueue::Fate;

const TimePoint kT0 = TimePoint() + std::chrono::hours(1);
constexpr Duration kChar = OutputQueue::kCharTime;

TEST(OutputQueueTest, WithoutFaultsRepliesLeaveAtOnceInOrder) {
  OutputQueue queue({});
  // Without faults each reply is due at the very moment it is pushed.
  EXPECT_EQ(queue.Push("[00]\r\n", kT0), Fate::kQueued);
  EXPECT_EQ(queue.Push("[01]\r\n", kT0), Fate::kQueued);
  EXPECT_EQ(queue.NextDue(), kT0);
  // Both replies leave in one call, joined in push order, which empties the queue.
  EXPECT_EQ(queue.TakeDue(kT0), "[00]\r\n[01]\r\n");
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.NextDue().has_value());
}

TEST(OutputQueueTest, DropEveryNthReply) {
  OutputQueue queue({.dropEvery = 3});
  std::string fates;
  for (char c = '1'; c <= '7'; ++c) {
    // Every push counts toward the drop cycle, so with dropEvery 3 the third and sixth of seven
    // replies are dropped.
    fates += queue.Push(std::string(1, c), kT0) == Fate::kDropped ? 'D' : 'Q';
  }
  EXPECT_EQ(fates, "QQDQQDQ");
  // Dropped replies never leave, and the others keep their order.
  EXPECT_EQ(queue.TakeDue(kT0), "12457");
}

TEST(OutputQueueTest, GarbleEveryNthReplyKeepsItsLineEnd) {
  OutputQueue queue({.garbleEvery = 2});
  EXPECT_EQ(queue.Push("[00]\r\n", kT0), Fate::kQueued);
  EXPECT_EQ(queue.Push("[00]\r\n", kT0), Fate::kGarbled);
  EXPECT_EQ(queue.Push("MXD5230\r\n", kT0), Fate::kQueued);
  EXPECT_EQ(queue.Push("MXD5230\r\n", kT0), Fate::kGarbled);
  // The counter runs across all pushes, so the 2nd and 4th replies are hit; a garbled copy keeps
  // its length and its "\r\n", while every character before that changes.
  EXPECT_EQ(queue.TakeDue(kT0), "[00]\r\nZ11\\\r\nMXD5230\r\nLYE4321\r\n");
}

TEST(OutputQueueTest, DelayHoldsEachReply) {
  OutputQueue queue({.delay = milliseconds(50)});
  queue.Push("A", kT0);
  queue.Push("B", kT0 + milliseconds(10));
  // Each reply is due its own delay after its push: A at 50 ms, B at 10 + 50 = 60 ms.
  EXPECT_EQ(queue.NextDue(), kT0 + milliseconds(50));
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(50) - nanoseconds(1)), "");
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(50)), "A");
  EXPECT_EQ(queue.NextDue(), kT0 + milliseconds(60));
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(60)), "B");
}

TEST(OutputQueueTest, SplitReplyLeavesInTwoPiecesWithTheGapBetween) {
  OutputQueue queue({.splitGap = milliseconds(20)});
  queue.Push("[00]\r\n", kT0);
  // The reply is cut in half: the first three of its six characters leave at once, and the rest
  // one gap later.
  EXPECT_EQ(queue.TakeDue(kT0), "[00");
  EXPECT_EQ(queue.NextDue(), kT0 + milliseconds(20));
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(19)), "");
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(20)), "]\r\n");
}

TEST(OutputQueueTest, GapIsCountedFromWhenTheFirstHalfActuallyLeft) {
  OutputQueue queue({.splitGap = milliseconds(20)});
  queue.Push("AB", kT0);
  queue.Push("CD", kT0);
  // A late take at 5 ms sends "A", the first half of "AB", and the 20 ms gap starts from then.
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(5)), "A");
  // The second reply waits behind the first reply's second half.
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(24)), "");
  // At 25 ms "B" leaves, and "C", the first half of the next reply, goes straight after it; "D"
  // then waits until 45 ms.
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(25)), "BC");
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(45)), "D");
}

TEST(OutputQueueTest, BaudPacingSendsNoFasterThanTheLine) {
  OutputQueue queue({.baudPacing = true});
  queue.Push("0123456789", kT0);
  // Under pacing even the first character needs one character time on the line, so nothing leaves
  // at the push itself.
  EXPECT_EQ(queue.TakeDue(kT0), "");
  EXPECT_EQ(queue.NextDue(), kT0 + kChar);
  std::string sent;
  for (int k = 1; k <= 10; ++k) {
    // Character k is due at kT0 + k × kChar; one nanosecond earlier it has not left.
    sent += queue.TakeDue(kT0 + k * kChar - nanoseconds(1));
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(k - 1)) << "just before character " << k;
    sent += queue.TakeDue(kT0 + k * kChar);
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(k)) << "at character " << k;
  }
  EXPECT_EQ(sent, "0123456789");
}

TEST(OutputQueueTest, BaudPacingKeepsTheLineBusyAcrossReplies) {
  OutputQueue queue({.baudPacing = true});
  queue.Push("ABC", kT0);
  queue.Push("DEF", kT0 + kChar);
  // "D", pushed after one character time, waits behind "ABC" and leaves fourth, at 4 × kChar.
  EXPECT_EQ(queue.TakeDue(kT0 + 4 * kChar), "ABCD");
  EXPECT_EQ(queue.NextDue(), kT0 + 5 * kChar);
  // A late wake-up catches up with everything the line would have sent meanwhile.
  EXPECT_EQ(queue.TakeDue(kT0 + milliseconds(10)), "EF");
  queue.Push("G", kT0 + milliseconds(20));
  // The line has been idle since before 20 ms, so pacing for "G" starts from its push.
  EXPECT_EQ(queue.NextDue(), kT0 + milliseconds(20) + kChar);
}

TEST(OutputQueueTest, BaudPacingMatchesA115200BitPerSecond8N1Line) {
  // 18 characters of 10 bits at 115200 bit/s take exactly 1.5625 ms.
  OutputQueue queue({.baudPacing = true});
  queue.Push("MXD5230 EVM V1.0\r\n", kT0);
  // At 115200 / 10 = 11520 characters per second the exact total is 1562500 ns, yet only 17 have
  // left by then and the 18th leaves by 1563000 ns, so 18 × kCharTime lies just above the exact
  // total.
  EXPECT_EQ(queue.TakeDue(kT0 + nanoseconds(1562500)).size(), 17u);
  EXPECT_EQ(queue.TakeDue(kT0 + nanoseconds(1563000)).size(), 1u);
}

}  // namespace
}  // namespace corvex::board

/*
 * Checks the frame BuildFrame wraps around a payload of hex text. The cases show the layout: "01",
 * four hex digits of byte count with the low byte first, a fixed "0304" at offset 6, the payload
 * from offset 10, and "0000" at the end. Extra data is not written into the frame; it only adds to
 * the count.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/link.h"

namespace corvex {
namespace {

// One expected frame. The count in the header is the frame's characters halved and rounded down,
// plus (extra + 1) / 2. Only the first characters are compared, through the count, so one string
// covers any payload length.
struct FrameCase {
  std::string payload;
  int extra;
  std::string expectedStart;  // the frame's first characters
  std::size_t expectedSize;
};

// Prints the payload's length rather than its text, because the largest case runs to thousands of
// characters.
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.payload.size() << "-character payload, extra " << c.extra;
}

class BuildFrameTest : public ::testing::TestWithParam<FrameCase> {};

// Each case also checks the parts every frame shares, so a payload can't shift the fixed fields or
// the trailer.
TEST_P(BuildFrameTest, HeaderCarriesTheByteCountLowByteFirst) {
  const FrameCase& c = GetParam();
  const std::string frame = BuildFrame(c.payload, c.extra);
  EXPECT_EQ(frame.size(), c.expectedSize);
  EXPECT_EQ(frame.substr(0, c.expectedStart.size()), c.expectedStart);
  EXPECT_EQ(frame.substr(6, 4), "0304");
  EXPECT_EQ(frame.substr(10, c.payload.size()), c.payload);
  EXPECT_EQ(frame.substr(frame.size() - 4), "0000");
}

// Worked cases: "FF" gives 16 characters, which is 8 bytes, written 0800. 498 A's give 512
// characters, which is 256 bytes, written 0001. "FF" with extra 4 adds (4 + 1) / 2 = 2, giving 10,
// written 0A00.
INSTANTIATE_TEST_SUITE_P(
    Payloads, BuildFrameTest,
    ::testing::Values(FrameCase{"FF", 0, "0108000304FF0000", 16},
                      // An odd payload rounds the byte count down.
                      FrameCase{"ABC", 0, "010800", 17}, FrameCase{"", 0, "010700", 14},
                      // The largest payload: 0x0420 bytes.
                      FrameCase{std::string(kMaxPayloadLength, 'A'), 0, "012004", 2113},
                      FrameCase{std::string(496, 'A'), 0, "01FF00", 510},
                      FrameCase{std::string(498, 'A'), 0, "010001", 512},
                      // extra adds (extra + 1) / 2 bytes.
                      FrameCase{"FF", 1, "010900", 16}, FrameCase{"FF", 4, "010A00", 16}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
      // Builds names like Payload2Extra1 from length and extra. Every pair in the list differs, so
      // the names stay unique.
      return "Payload" + std::to_string(info.param.payload.size()) + "Extra" +
             std::to_string(info.param.extra);
    });

}  // namespace
}  // namespace corvex

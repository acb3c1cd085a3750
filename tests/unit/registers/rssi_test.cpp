// The RSSI register's three-number text form, both ways.
#include "registers/rssi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace corvex {
namespace {

TEST(RssiTest, FormatSplitsStableAuxAndActive) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"42", "1.0.2"}, {"40", "1.0.0"}, {"7F", "1.7.7"}, {"3f", "0.7.7"},
      {"00", "0.0.0"}, {"FF", "1.7.7"}, {"", "0.0.0"},   {"zz", "0.0.0"}};
  for (const auto& [hex, text] : cases) EXPECT_EQ(FormatRssi(hex), text) << hex;
}

TEST(RssiTest, ParseJoinsTheThreeNumbersOrGivesZero) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1.0.2", "42"},
      {"0.7.7", "3F"},
      {"0.0.0", "00"},
      {" 1. 2. 3", "53"},
      {"1.0", "00"},
      {"a.b.c", "00"},
      {"", "00"},
      {"1.0.2 extra", "42"},
      // Numbers beyond their bits are joined in full, not cut to a byte.
      {"9.9.9", "249"},
      {"4.0.0", "100"}};
  for (const auto& [text, hex] : cases) EXPECT_EQ(ParseRssi(text), hex) << text;
}

TEST(RssiTest, EveryRegisterValueSurvivesTheRoundTripBelowBitSeven) {
  for (unsigned value = 0; value < 0x80; ++value) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", value);
    EXPECT_EQ(ParseRssi(FormatRssi(hex)), hex);
  }
}

}  // namespace
}  // namespace corvex

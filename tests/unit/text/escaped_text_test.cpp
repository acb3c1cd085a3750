/*
 * Checks EscapedText, which keeps printable characters and writes any other byte, and the
 * backslash too, as \x with two uppercase hex digits.
 */
#include "text/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace corvex {
namespace {

struct EscapeCase {
  std::string text;
  std::string shown;
};

class EscapedTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedTextTest, KeepsPrintableTextAndWritesEveryOtherByteAsItsCode) {
  EXPECT_EQ(EscapedText(GetParam().text), GetParam().shown);
}

// The fifth case is built with an explicit length so that its leading NUL is kept; '~' stays as it
// is, while 0x7F is escaped.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapedTextTest,
    ::testing::Values(EscapeCase{"", ""}, EscapeCase{"[00A1]", "[00A1]"},
                      EscapeCase{"[00]\r\n", "[00]\\x0D\\x0A"}, EscapeCase{"a\\b", "a\\x5Cb"},
                      EscapeCase{std::string("\0\x1b[2J\x7f\xff", 7), "\\x00\\x1B[2J\\x7F\\xFF"},
                      EscapeCase{"~ end", "~ end"}));

}  // namespace
}  // namespace corvex

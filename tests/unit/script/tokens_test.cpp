// Keyword lookup, the load-time token reader, the runner's word splitter and CombineHex.
#include "script/tokens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {
namespace {

struct KeywordCase {
  std::string_view word;
  int expected;
};

// A word is found only when it equals an entry exactly, case included, so "Send", "sen" and "send
// " all miss. Only a leading '#' makes a comment word, so "x#" is an ordinary unknown word.
TEST(FindKeywordTest, LooksWordsUpExactlyAndTellsCommentsApart) {
  const KeywordCase cases[] = {{"continue", 0},
                               {"moveto", 10},
                               {"send", 17},
                               {"Send", kNoKeyword},
                               {"SEND", kNoKeyword},
                               {"send_raw", 18},
                               {"sen", kNoKeyword},
                               {"send ", kNoKeyword},
                               {"?", 24},
                               {"??", 25},
                               {"?-", 26},
                               {"digiset", 28},
                               {"", kNoKeyword},
                               {"#send", kCommentWord},
                               {"#", kCommentWord},
                               {"x#", kNoKeyword}};
  for (const auto& c : cases) EXPECT_EQ(FindKeyword(c.word, TestKeywords), c.expected) << c.word;
}

TEST(FindKeywordTest, ACommentWordIsNeverLookedUp) {
  constexpr std::string_view table[] = {"a", "#note"};
  // The comment test comes before the table search, so "#note" is reported as a comment even
  // though the table lists it.
  EXPECT_EQ(FindKeyword("#note", table), kCommentWord);
  EXPECT_EQ(FindKeyword("a", table), 0);
}

// Any table works: kDigisetOptions, where nlines sits at index 1, and an empty table, where every
// word gives -1.
TEST(FindKeywordTest, FindsTheLastEntryOfAnyTable) {
  EXPECT_EQ(FindKeyword("nlines", kDigisetOptions), 1);
  EXPECT_EQ(FindKeyword("timeout", kDigisetOptions), 0);
  EXPECT_EQ(FindKeyword("digiset", kDigisetOptions), -1);
  EXPECT_EQ(FindKeyword("send", KeywordTable{}), -1);
}

// Callers switch on the index, so a hole or a duplicate would silently shift every keyword after
// it.
TEST(FindKeywordTest, EveryCommonKeywordHasItsOwnIndex) {
  // A duplicate fails the set insert, and a different index from FindKeyword also exposes an
  // earlier entry shadowing a later one.
  std::set<std::string_view> seen;
  for (std::size_t index = 0; index < TestKeywords.size(); ++index) {
    const std::string_view keyword = TestKeywords[index];
    EXPECT_FALSE(keyword.empty()) << index;
    EXPECT_TRUE(seen.insert(keyword).second) << keyword;
    EXPECT_EQ(FindKeyword(keyword, TestKeywords), static_cast<int>(index)) << keyword;
  }
}

// One line to read, every token expected from it in order, and the cursor expected after the first
// token.
struct TokenCase {
  std::string_view line;
  std::vector<std::string> tokens;
  std::string_view restAfterFirst;  // the cursor after the first token
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << "line \"" << c.line << '"'; }

// Every call names the same thing, file and line, so every case ends with one identical Short
// message. token_ starts as "previous" to show that a failing read leaves the token alone.
class NextTokenTest : public ::testing::TestWithParam<TokenCase> {
 protected:
  int Next(std::string_view& cursor) {
    return NextToken(cursor, token_, "command", errorCount_, "C:\\tp\\main.tp", 7, message_);
  }

  std::string token_ = "previous";
  int errorCount_ = 0;
  std::string message_;
};

TEST_P(NextTokenTest, ReadsEveryTokenThenReportsTheLineShort) {
  const TokenCase& c = GetParam();
  std::string_view cursor = c.line;
  std::vector<std::string> tokens;
  // NextToken returns 0 for each token read and nonzero once the line runs out, so every line,
  // even an empty one, ends with exactly one error.
  while (Next(cursor) == 0) {
    tokens.push_back(token_);
    if (tokens.size() == 1) {
      EXPECT_EQ(cursor, c.restAfterFirst);
    }
    ASSERT_LE(tokens.size(), c.tokens.size()) << "runaway on \"" << c.line << '"';
  }
  EXPECT_EQ(tokens, c.tokens);
  EXPECT_EQ(errorCount_, 1);
  EXPECT_EQ(message_, "Short 'command' (C:\\tp\\main.tp:7)");
  EXPECT_EQ(cursor, "");
  EXPECT_EQ(token_, c.tokens.empty() ? "previous" : c.tokens.back());
}

// Blanks and commas separate tokens. A quote of either kind opens a token that ends at the next
// quote of either kind or at the line's end, while a quote inside a word is ordinary, as in it's.
// The cursor after a quoted token sits just past its closing quote, so 'a'b gives a, then b.
INSTANTIATE_TEST_SUITE_P(
    Lines, NextTokenTest,
    ::testing::Values(
        TokenCase{"send 0102", {"send", "0102"}, " 0102"},
        TokenCase{" ,\t send,,0102\r\n", {"send", "0102"}, ",,0102\r\n"},
        TokenCase{"'a b, c' next", {"a b, c", "next"}, " next"},
        TokenCase{"\"a b\",next", {"a b", "next"}, ",next"},
        TokenCase{"'opened single\" next", {"opened single", "next"}, " next"},
        TokenCase{"\"opened double' next", {"opened double", "next"}, " next"},
        TokenCase{"'' next", {"", "next"}, " next"}, TokenCase{"'a'b", {"a", "b"}, "b"},
        TokenCase{
            "x 'to the end, unclosed ", {"x", "to the end, unclosed "}, " 'to the end, unclosed "},
        TokenCase{"it's \"quoted\" later", {"it's", "quoted", "later"}, " \"quoted\" later"},
        TokenCase{"", {}, ""}, TokenCase{" , ,\t\v\f,\r", {}, ""}),
    [](const ::testing::TestParamInfo<TokenCase>& info) {
      // Lines hold quotes and blanks that a test name cannot, so cases are named by their index.
      return "Line" + std::to_string(info.index);
    });

TEST(NextTokenShortTest, NamesWhatWasExpectedAndAddsToTheCallersCount) {
  std::string_view cursor = "  ,, ";
  std::string token = "kept";
  std::string message = "old text";
  int errorCount = 3;

  // On a short read NextToken returns 1 and replaces the message with the thing expected, the file
  // and the line. It also adds one to the caller's count, keeps the token and leaves the cursor
  // empty.
  EXPECT_EQ(NextToken(cursor, token, "data value", errorCount, "D:\\x.tp", 1022, message), 1);

  EXPECT_EQ(message, "Short 'data value' (D:\\x.tp:1022)");
  EXPECT_EQ(errorCount, 4);
  EXPECT_EQ(token, "kept");
  EXPECT_EQ(cursor, "");
}

TEST(NextTokenShortTest, ASuccessfulReadLeavesMessageAndCountAlone) {
  std::string_view cursor = "flag";
  std::string token;
  std::string message = "untouched";
  int errorCount = 2;

  EXPECT_EQ(NextToken(cursor, token, "flag", errorCount, "", 0, message), 0);

  EXPECT_EQ(token, "flag");
  EXPECT_EQ(message, "untouched");
  EXPECT_EQ(errorCount, 2);
}

// Unlike NextToken, this splitter treats quotes as ordinary characters, so 'a b' splits into 'a
// and b'.
TEST(TakeWordTest, SplitsAtBlanksAndCommasWithQuotesAsOrdinaryCharacters) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"? [01] 02", {"?", "[01]", "02"}},
      {" ,x,,\ty \r\n", {"x", "y"}},
      {"'a b' \"c,d\"", {"'a", "b'", "\"c", "d\""}},
      {"", {}},
      {" ,\t", {}}};
  for (const auto& [line, expected] : cases) {
    std::string_view cursor = line;
    std::string word;
    std::vector<std::string> words;
    while (TakeWord(cursor, word) == 0 && words.size() <= expected.size()) words.push_back(word);
    EXPECT_EQ(words, expected) << line;
  }
}

TEST(TakeWordTest, LeavesTheCursorOnTheSeparatorAfterTheWord) {
  std::string_view cursor = "  first, second";
  std::string word;
  ASSERT_EQ(TakeWord(cursor, word), 0);
  EXPECT_EQ(word, "first");
  EXPECT_EQ(cursor, ", second");
}

TEST(TakeWordTest, AtTheEndKeepsThePreviousWordAndTheCursor) {
  std::string_view cursor = "last , \t";
  std::string word;
  ASSERT_EQ(TakeWord(cursor, word), 0);
  ASSERT_EQ(word, "last");

  // At the end TakeWord returns 1 and changes neither the word nor the cursor, whereas NextToken
  // empties the cursor.
  EXPECT_EQ(TakeWord(cursor, word), 1);
  EXPECT_EQ(word, "last");
  EXPECT_EQ(cursor, " , \t");
}

struct CombineCase {
  std::string target;
  std::string_view mask;
  char op;
  std::string_view expected;
};

// Pairs are combined only where both strings have two digits, and combined pairs are written
// uppercase; the rest of the target stays as it came. For example, "f0a5c" & "0F" gives 00 for the
// first pair and keeps "a5c".
TEST(CombineHexTest, CombinesCompletePairsAndKeepsTheRestAsItCame) {
  const CombineCase cases[] = {
      {"F0A5", "0FFF", '&', "00A5"},
      {"F0A5", "0F0F", '|', "FFAF"},
      {"F0A5", "FF00", '^', "0FA5"},
      {"a5c3e1", "a5c3e1", '^', "000000"},
      {"abcdef", "000000", '|', "ABCDEF"},
      {"abcdef", "ffffff", '&', "ABCDEF"},
      // A mask shorter than the target: what it does not cover is left as it was.
      {"f0a5", "0F", '&', "00a5"},
      {"f0a5c", "0F", '&', "00a5c"},
      // An odd last digit has no pair to combine.
      {"f0a", "0f0f", '^', "FFa"},
      {"a", "FF", '|', "a"},
      // A mask longer than the target is used only as far as the target goes.
      {"12", "FFFF", '&', "12"},
      {"", "FF", '|', ""},
      {"1234", "", '|', "1234"},
      // A pair is worth its leading hexadecimal digits, nothing without one.
      {"1G", "00", '|', "01"},
      {"G1", "00", '|', "00"},
      {"zz", "0F", '|', "0F"},
      {"FF", "x0", '&', "00"},
  };
  // Each case is copied because CombineHex changes the target in place; before keeps the input for
  // the failure message.
  for (CombineCase c : cases) {
    const std::string before = c.target;
    EXPECT_EQ(CombineHex(c.target, c.mask, c.op), 0);
    EXPECT_EQ(c.target, c.expected) << before << ' ' << c.op << ' ' << c.mask;
  }
}

// 254 digits fit whole, while 300 are cut to kCombinedHexCapacity. With a two-digit mask only the
// first pair is uppercased, and the rest of the kept digits stay lowercase.
TEST(CombineHexTest, TheResultNeverExceedsItsCapacity) {
  std::string longest(254, 'a');
  EXPECT_EQ(CombineHex(longest, std::string(254, 'F'), '&'), 0);
  EXPECT_EQ(longest, std::string(254, 'A'));

  std::string tooLong(300, 'a');
  EXPECT_EQ(CombineHex(tooLong, std::string(300, 'F'), '&'), 0);
  EXPECT_EQ(tooLong, std::string(kCombinedHexCapacity, 'A'));

  std::string beyondMask(300, 'a');
  EXPECT_EQ(CombineHex(beyondMask, "FF", '&'), 0);
  EXPECT_EQ(beyondMask, "AA" + std::string(kCombinedHexCapacity - 2, 'a'));
}

}  // namespace
}  // namespace corvex

// What every protocol's tag search shares: the set-up first, the poll only after a set-up that
// went through, and the identifiers and the poll's reply handed on only after a poll that did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/tag_search.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the steps below do and were asked, for one case at a time.
struct Steps {
  int setUpResult = 0;
  int pollResult = 0;
  std::vector<std::string> calls;
  std::size_t maximumAsked = 0;
};

Steps& Current() {
  static Steps steps;
  return steps;
}

int SetUp() {
  Current().calls.emplace_back("set up");
  return Current().setUpResult;
}

int Poll(std::string& reply) {
  Current().calls.emplace_back("poll");
  reply = "[A1][B2]";
  return Current().pollResult;
}

std::vector<std::string> Identifiers(std::string_view reply, std::size_t maximum) {
  Current().calls.emplace_back("read " + std::string(reply));
  Current().maximumAsked = maximum;
  return {"A1", "B2"};
}

constexpr ProtocolSearch kSearch{&SetUp, &Poll, &Identifiers};

struct SearchCase {
  const char* name;
  int setUpResult;
  int pollResult;
  int result;
  std::vector<std::string> calls;

  friend void PrintTo(const SearchCase& shown, std::ostream* out) { *out << shown.name; }
};

class ProtocolSearchTest : public ::testing::TestWithParam<SearchCase> {
 protected:
  ProtocolSearchTest() { Current() = Steps{}; }
};

TEST_P(ProtocolSearchTest, PollsOnlyAfterTheSetUpAndReadsOnlyWhatWasPolled) {
  const SearchCase& c = GetParam();
  Current().setUpResult = c.setUpResult;
  Current().pollResult = c.pollResult;
  std::vector<std::string> ids = {"left over"};
  std::string pollReply = "untouched";

  EXPECT_EQ(RunProtocolSearch(kSearch, ids, 7, &pollReply), c.result);

  EXPECT_EQ(Current().calls, c.calls);
  if (c.result == 0) {
    EXPECT_THAT(ids, ElementsAre("A1", "B2"));
    EXPECT_EQ(pollReply, "[A1][B2]");
    EXPECT_EQ(Current().maximumAsked, 7U);
  } else {
    EXPECT_THAT(ids, IsEmpty());
    EXPECT_EQ(pollReply, "untouched");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ProtocolSearchTest,
    ::testing::Values(SearchCase{"Found", 0, 0, 0, {"set up", "poll", "read [A1][B2]"}},
                      SearchCase{"SetUpFailed", 1, 0, 1, {"set up"}},
                      SearchCase{"PollFailed", 0, 1, 1, {"set up", "poll"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolSearchWithoutReplyTest, TakesNoPlaceForTheReply) {
  Current() = Steps{};
  std::vector<std::string> ids;
  EXPECT_EQ(RunProtocolSearch(kSearch, ids, 32, nullptr), 0);
  EXPECT_THAT(ids, ElementsAre("A1", "B2"));
}

}  // namespace
}  // namespace corvex

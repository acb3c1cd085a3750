// Rounds of the tag search against corvex-board with tags of all four kinds in its field: what
// each protocol's poll finds, what goes over the wire, and in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_process.h"
#include "chip/special_functions.h"
#include "core_reset.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "protocols/tag_search.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The payloads of every poll's set-up: the ISO control register, then power and protocol.
std::vector<std::string> SetUpPayloads(const std::string& isoControl) {
  return {"100121", "10002101" + isoControl};
}

// Records the observer's calls, in order.
class RecordingObserver final : public TagSearchObserver {
 public:
  void PollStarting(SearchProtocol protocol) override {
    calls.push_back("start " + std::string(SearchProtocolName(protocol)));
  }
  void PollDone(const TagsFound& found) override {
    calls.push_back("done " + std::string(SearchProtocolName(found.protocol)) + " " +
                    std::to_string(found.ids.size()));
  }
  std::vector<std::string> calls;
};

class TagSearchBoardTest : public ::testing::Test {
 protected:
  TagSearchBoardTest() {
    ResetCore();
    SetPortDirectory(dir.Path().string());
  }
  ~TagSearchBoardTest() override { ResetCore(); }

  void StartBoard(const std::string& scenario) {
    board_ = std::make_unique<testing::BoardProcess>(
        dir.Path(), 3, std::vector<std::string>{"--scenario", scenario, "--trace", "trace"});
    SetPortName("COM3");
  }

  // The payloads of the frames the board received, in order.
  [[nodiscard]] std::vector<std::string> Payloads() const {
    return testing::TracePayloads(dir.ReadFile("trace"));
  }

  void KillBoard() { board_->Kill(); }

  testing::TempDir dir;
  testing::RecordingShell shell;

 private:
  std::unique_ptr<testing::BoardProcess> board_;
};

TEST_F(TagSearchBoardTest, ARoundFindsEveryKindOfTagInThePagesOrder) {
  StartBoard(CORVEX_EXAMPLE_SCENARIOS "/find-tags.json");
  SetTagSearchRunningFlag(1);
  RecordingObserver observer;
  SearchSelection all;
  all.set();
  const std::vector<TagsFound> round = RunTagSearchRound(all, &observer);

  ASSERT_EQ(round.size(), 4U);
  EXPECT_EQ(round[0].protocol, SearchProtocol::k15693);
  EXPECT_THAT(round[0].ids,
              ElementsAre("E004015000A1B2C1", "E007000012345678", "E016000000C0FFEC"));
  EXPECT_EQ(round[1].protocol, SearchProtocol::k14443A);
  EXPECT_THAT(round[1].ids, ElementsAre("11223344", "04A1B2C3D4E5F6", "0811223344556677889A"));
  EXPECT_EQ(round[2].protocol, SearchProtocol::k14443B);
  EXPECT_THAT(round[2].ids, ElementsAre("11223344", "A1B2C3D4"));
  EXPECT_EQ(round[3].protocol, SearchProtocol::kFeliCa);
  // One time slot: the first card of the field answers alone.
  EXPECT_THAT(round[3].ids, ElementsAre("0102030405060708"));
  for (const TagsFound& found : round) EXPECT_EQ(found.result, 0);

  EXPECT_THAT(observer.calls,
              ElementsAre("start 15693", "done 15693 3", "start 14443A", "done 14443A 3",
                          "start 14443B", "done 14443B 2", "start FeliCa", "done FeliCa 1"));
  // Each poll sets its protocol up and sends its first request; while the search runs, no set-up
  // switches AGC or the receive channel.
  std::vector<std::string> expected;
  for (const auto& [isoControl, request] : std::vector<std::pair<std::string, std::string>>{
           {"02", "14060100"}, {"09", "A001"}, {"0C", "B004"}, {"1B", "4400"}}) {
    for (const std::string& payload : SetUpPayloads(isoControl)) expected.push_back(payload);
    expected.push_back(request);
  }
  EXPECT_EQ(Payloads(), expected);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(TagSearchBoardTest, OnlyTheProtocolsSelectedArePolled) {
  StartBoard(CORVEX_EXAMPLE_SCENARIOS "/find-tags.json");
  SetTagSearchRunningFlag(1);
  SearchSelection selection;
  selection.set(SearchIndex(SearchProtocol::kFeliCa));
  selection.set(SearchIndex(SearchProtocol::k14443B));
  const std::vector<TagsFound> round = RunTagSearchRound(selection);
  ASSERT_EQ(round.size(), 2U);
  EXPECT_EQ(round[0].protocol, SearchProtocol::k14443B);
  EXPECT_EQ(round[1].protocol, SearchProtocol::kFeliCa);
  EXPECT_THAT(Payloads(),
              ElementsAre("100121", "100021010C", "B004", "100121", "100021011B", "4400"));
}

TEST_F(TagSearchBoardTest, AnEmptyFieldGivesEmptyListsAndAFailedPollDoesNotEndTheRound) {
  StartBoard(CORVEX_EXAMPLE_SCENARIOS "/empty.json");
  SearchSelection all;
  all.set();
  std::vector<TagsFound> round = RunTagSearchRound(all);
  ASSERT_EQ(round.size(), 4U);
  for (const TagsFound& found : round) {
    EXPECT_EQ(found.result, 0);
    EXPECT_THAT(found.ids, IsEmpty());
  }

  // A board gone: every poll fails, reported, and the round still polls them all.
  KillBoard();
  round = RunTagSearchRound(all);
  ASSERT_EQ(round.size(), 4U);
  for (const TagsFound& found : round) {
    EXPECT_EQ(found.result, 1);
    EXPECT_THAT(found.ids, IsEmpty());
  }
}

TEST(TagSearchNames, TabNamesAreFoundInAnyCase) {
  EXPECT_EQ(FindSearchProtocol("15693"), SearchProtocol::k15693);
  EXPECT_EQ(FindSearchProtocol("14443a"), SearchProtocol::k14443A);
  EXPECT_EQ(FindSearchProtocol("14443B"), SearchProtocol::k14443B);
  EXPECT_EQ(FindSearchProtocol("FELICA"), SearchProtocol::kFeliCa);
  EXPECT_EQ(FindSearchProtocol("felica "), std::nullopt);
  EXPECT_EQ(FindSearchProtocol(""), std::nullopt);
  EXPECT_EQ(FindSearchProtocol("BRISA"), std::nullopt);
}

}  // namespace
}  // namespace corvex

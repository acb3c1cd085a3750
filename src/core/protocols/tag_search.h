// The Find tags search: a round polls each protocol ticked, in the page's order, with that
// protocol's own tag search, and yields per protocol the identifiers found. The Find tags page
// runs one round per timer tick; corvex-cli find runs rounds back to back. Each protocol's
// search (its search.h) is the set-up, the poll and the reading of its reply that
// RunProtocolSearch runs the same way for all.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

enum class SearchProtocol { k15693, k14443A, k14443B, kFeliCa };

inline constexpr std::size_t kSearchProtocolCount = 4;

// The order of a round, which is the page's order.
inline constexpr std::array<SearchProtocol, kSearchProtocolCount> kSearchOrder = {
    SearchProtocol::k15693, SearchProtocol::k14443A, SearchProtocol::k14443B,
    SearchProtocol::kFeliCa};

// How many identifiers one poll keeps.
inline constexpr std::size_t kSearchListCapacity = 32;

// The pause after the ISO 14443A poll, before the next protocol is set up.
inline constexpr std::chrono::milliseconds kIdleAfter14443A{3};

// The protocols a round polls, by their place in kSearchOrder.
using SearchSelection = std::bitset<kSearchProtocolCount>;

[[nodiscard]] constexpr std::size_t SearchIndex(SearchProtocol protocol) {
  return static_cast<std::size_t>(protocol);
}

// The protocol's tab name: "15693", "14443A", "14443B", "FeliCa".
[[nodiscard]] std::string_view SearchProtocolName(SearchProtocol protocol);

// The protocol a tab name stands for, in any case.
[[nodiscard]] std::optional<SearchProtocol> FindSearchProtocol(std::string_view name);

// What one poll found. `result` is the protocol search's own: 0 when it ran, 1 when its set-up
// or its send failed (already reported), and then `ids` is empty. A poll that ran may still have
// been answered by the board's error report (the chip switched off answers "[x06]"): that report
// is kept as received, and nothing was found.
struct TagsFound {
  SearchProtocol protocol;
  int result = 0;
  std::vector<std::string> ids;
  std::string errorReport;
  int collisions = 0;  // slots of the poll's reply in which tags answered at once ("[z")
};

// Told of every poll of a round as it happens, so that a window can show each step at once.
class TagSearchObserver {
 public:
  TagSearchObserver() = default;
  TagSearchObserver(const TagSearchObserver&) = delete;
  TagSearchObserver& operator=(const TagSearchObserver&) = delete;
  virtual ~TagSearchObserver() = default;

  virtual void PollStarting(SearchProtocol /*protocol*/) {}
  virtual void PollDone(const TagsFound& /*found*/) {}
  // Asked before each poll but the first: true ends the round there.
  [[nodiscard]] virtual bool EndsRound() const { return false; }
};

// What one protocol's tag search does: sets the protocol up, sends its poll and reads its reply
// (each 0 when done, else already reported), and takes the identifiers, at most `maximum`, out of
// the reply.
struct ProtocolSearch {
  int (*setUp)();
  int (*poll)(std::string& reply);
  std::vector<std::string> (*identifiers)(std::string_view reply, std::size_t maximum);
};

// Runs `search`; the identifiers found go into `ids`. Returns 1 when the set-up or the send
// failed, and then `ids` is empty, else 0 (even when nothing answered). The poll's reply goes
// into `pollReply` when one is given, so that a caller can tell an answer from the board's error
// report.
int RunProtocolSearch(const ProtocolSearch& search, std::vector<std::string>& ids,
                      std::size_t maximum, std::string* pollReply);

// One poll: the protocol's search, which sets the chip up for it, with kSearchListCapacity.
[[nodiscard]] TagsFound PollTags(SearchProtocol protocol);

// One round over the protocols of `selection`, in kSearchOrder; a failed poll does not end it,
// unless `observer` says so.
// Each poll is announced to `observer` before it starts and handed to it when it is done; the
// pause after the ISO 14443A poll follows its PollDone.
std::vector<TagsFound> RunTagSearchRound(SearchSelection selection,
                                         TagSearchObserver* observer = nullptr);

}  // namespace corvex

/*
 * One table ties each SearchProtocol to its tab name and its find function, and the polls and
 * rounds are built on it. PollTags calls the find function with a reply string, then reads that
 * reply for the board's error report and for collision slots. RunTagSearchRound walks
 * kSearchOrder, polling each selected protocol and telling the observer before and after.
 * RunProtocolSearch runs a ProtocolSearch's set-up, poll and identifier parsing in that order.
 */
#include "protocols/tag_search.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "link/reply_groups.h"
#include "protocols/felica/search.h"
#include "protocols/iso14443a/search.h"
#include "protocols/iso14443b/search.h"
#include "protocols/iso15693/search.h"

namespace corvex {
namespace {

struct SearchEntry {
  std::string_view name;
  int (*find)(std::vector<std::string>& ids, std::size_t maximum, std::string* pollReply);
};

// In SearchProtocol order.
constexpr std::array<SearchEntry, kSearchProtocolCount> kSearchEntries = {{
    {"15693", &ScanUIDs15693},
    {"14443A", &Find14443ATags},
    {"14443B", &Find14443BTags},
    {"FeliCa", &FindFeliCaTags},
}};

// at() throws std::out_of_range rather than reading past the table; the table must keep enum
// order, since SearchIndex is just the enum's value.
const SearchEntry& Entry(SearchProtocol protocol) {
  return kSearchEntries.at(SearchIndex(protocol));
}

// A reply without the line end the board puts after it.
std::string WithoutLineEnd(std::string reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  // A board reply ending in "\r\n" loses both characters; a reply of only line ends becomes empty.
  return reply;
}

// Slots whose group begins with "z" or "Z": answers that collided.
int CollisionSlots(std::string_view reply) {
  int slots = 0;
  // For example, "[z12][34][Zab]" counts 2 slots.
  for (std::size_t at = reply.find('['); at != std::string_view::npos;
       at = reply.find('[', at + 1)) {
    // The bound check keeps a '[' at the very end from being read past.
    if (at + 1 < reply.size() && (reply[at + 1] == 'z' || reply[at + 1] == 'Z')) ++slots;
  }
  return slots;
}

bool SameIgnoringCase(std::string_view left, std::string_view right) {
  // ranges::equal also compares lengths, so a prefix never matches; the unsigned char parameters
  // keep tolower defined for bytes above 127.
  return std::ranges::equal(left, right, [](unsigned char a, unsigned char b) {
    return std::tolower(a) == std::tolower(b);
  });
}

}  // namespace

std::string_view SearchProtocolName(SearchProtocol protocol) { return Entry(protocol).name; }

std::optional<SearchProtocol> FindSearchProtocol(std::string_view name) {
  // The tab names are tried in round order, so "felica" or "FELICA" both yield kFeliCa.
  for (const SearchProtocol protocol : kSearchOrder) {
    if (SameIgnoringCase(name, SearchProtocolName(protocol))) return protocol;
  }
  return std::nullopt;
}

int RunProtocolSearch(const ProtocolSearch& search, std::vector<std::string>& ids,
                      std::size_t maximum, std::string* pollReply) {
  // Emptied first so that either early return leaves no identifiers.
  ids.clear();
  std::string reply;
  // Short-circuit evaluation means the poll is not sent when the set-up failed.
  if (search.setUp() != 0 || search.poll(reply) != 0) return 1;
  if (pollReply != nullptr) *pollReply = reply;
  ids = search.identifiers(reply, maximum);
  return 0;
}

TagsFound PollTags(SearchProtocol protocol) {
  // Each search empties the list first, so a failed one leaves it empty.
  TagsFound found{protocol, 0, {}, {}};
  std::string reply;
  found.result = Entry(protocol).find(found.ids, kSearchListCapacity, &reply);
  // Both checks are made only when the poll ran, since a failed search leaves nothing in the reply
  // worth reading.
  if (found.result == 0 && IsFirmwareErrorReply(reply)) found.errorReport = WithoutLineEnd(reply);
  if (found.result == 0) found.collisions = CollisionSlots(reply);
  return found;
}

std::vector<TagsFound> RunTagSearchRound(SearchSelection selection, TagSearchObserver* observer) {
  std::vector<TagsFound> round;
  for (const SearchProtocol protocol : kSearchOrder) {
    if (!selection.test(SearchIndex(protocol))) continue;
    // EndsRound is asked only once some poll is in the round, so the first selected protocol is
    // always polled.
    if (observer != nullptr && !round.empty() && observer->EndsRound()) break;
    if (observer != nullptr) observer->PollStarting(protocol);
    round.push_back(PollTags(protocol));
    // back() is the poll just pushed, so the observer sees it before the 14443A pause.
    if (observer != nullptr) observer->PollDone(round.back());
    // The chip is given a moment after the ISO 14443A poll before it is set up again.
    if (protocol == SearchProtocol::k14443A) std::this_thread::sleep_for(kIdleAfter14443A);
  }
  return round;
}

}  // namespace corvex

// The NFC peer-to-peer side of one board: what its host set it up as and, for a target, how far
// an initiator has brought the link. The boards of one process reach each other's peer through
// the NfcField they share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock.h"
#include "fault_options.h"

namespace corvex::board {

struct BoardState;

struct NfcPeer {
  enum class Role { kNone, kTarget, kInitiator };
  // A target's link, as its initiator moves it on.
  enum class Link {
    kIdle,        // waiting to be found
    kFound,       // an initiator's SDD or Polling heard it
    kSelected,    // Select named it
    kActivated,   // Attribute (or Wake up) answered: data exchanges reach its host
    kDeselected,  // asleep until Wake up or Release
  };

  // Text for this board's host that another board's command brought about: a link status, a
  // packet, an acknowledgement. An empty text sends nothing and only has `note` logged.
  struct Notice {
    std::string text;
    Duration delay{};
    std::string note;
  };

  static constexpr std::size_t kNfcid3Length = 10;
  // The low digit of an NFC mode byte: bit rate and passive or active mode.
  static constexpr std::uint8_t kRateDigit = 0x0F;
  // What a target's host reads when the link comes up and when it ends.
  static constexpr std::string_view kLinkUp = "[s1]";
  static constexpr std::string_view kLinkDown = "[s0]";

  // `text` for the host, `delay` late; a note for the board's log.
  void Tell(std::string text, Duration delay = {}) {
    notices.push_back({std::move(text), delay, {}});
  }
  void Log(std::string note) { notices.push_back({{}, {}, std::move(note)}); }

  Role role = Role::kNone;
  std::array<std::uint8_t, kNfcid3Length> nfcid3{};  // a target's, from its set-up
  Link link = Link::kIdle;
  BoardState* initiator = nullptr;  // the initiator that found the target; nullptr while idle
  std::uint8_t did = 0;             // given by Attribute or Wake up
  bool packetUnanswered = false;    // its host has a packet it has not answered yet
  AckFaults ackFaults;
  long acknowledgements = 0;  // data exchange acknowledgements that passed this board
  std::vector<Notice> notices;
};

}  // namespace corvex::board

// Line faults a board can be told to simulate, so hosts can be tested against lost, late,
// broken and slow replies.
#pragma once

#include <chrono>
#include <optional>

namespace corvex::board {

// Faults of the acknowledgements ("[00]") that an NFC target's host gives the data exchanges of
// its initiator. They count acknowledgements, not replies, and apply on whichever board of the
// pair they are given: lost on the target's side of the air or on the initiator's line, the
// initiator's host sees the same.
struct AckFaults {
  int dropEvery = 0;                      // every Nth acknowledgement never arrives (0: never)
  int lateEvery = 0;                      // every Nth acknowledgement arrives late (0: never)
  std::chrono::milliseconds lateBy{150};  // by this much: past the 100 ms a host waits

  friend bool operator==(const AckFaults&, const AckFaults&) = default;
};

struct FaultOptions {
  int dropEvery = 0;                   // every Nth reply is not sent (0: never)
  int garbleEvery = 0;                 // every Nth reply has its characters corrupted (0: never)
  std::chrono::milliseconds delay{0};  // each reply leaves this much later
  std::optional<std::chrono::milliseconds> splitGap{};  // each reply leaves in two pieces
  bool baudPacing = false;  // characters leave no faster than a 115200 bit/s 8N1 line
  AckFaults acks{};

  friend bool operator==(const FaultOptions&, const FaultOptions&) = default;
};

}  // namespace corvex::board

// One virtual evaluation board: takes the characters a host writes, answers them the way the
// firmware would, and hands back the characters to send. It knows nothing of ports or
// processes, so one event loop can serve several boards and tests can drive one directly.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board_state.h"
#include "clock.h"
#include "command_registry.h"
#include "fault_options.h"
#include "frame_parser.h"
#include "input_pacer.h"
#include "nfc_field.h"
#include "output_queue.h"
#include "received_text.h"
#include "replay/recording.h"
#include "replay/replay_player.h"
#include "scenario.h"

namespace corvex::board {

struct BoardSetup {
  std::string name;   // the port, such as "COM3"; starts the board's log lines
  Scenario scenario;  // an empty field unless given
  FaultOptions faults;
  int exitAfter = 0;              // stop after this many received texts (0: never)
  std::ostream* log = nullptr;    // the board's own notes: errors answered, faults applied
  std::ostream* trace = nullptr;  // every received text, one line each, flushed per line
  // The radio field shared with the other boards of the process, which must outlive the board;
  // nullptr: a field of its own.
  NfcField* field = nullptr;
  // Answers from this recording instead of from the board's model (the scenario goes unused).
  std::optional<Recording> replay;
  ReplayPlayer::Order replayOrder = ReplayPlayer::Order::kStrict;
};

class Board {
 public:
  explicit Board(BoardSetup setup);
  // The field knows the board by its address.
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  ~Board();

  void Receive(std::string_view chars, TimePoint now);

  // Ends a text on silence and sends what other boards of the field had this one tell its host;
  // call when NextDeadline has passed.
  void Tick(TimePoint now);

  // The characters that may go to the host by `now`.
  std::string TakeOutput(TimePoint now);

  // The next time Tick or TakeOutput has work; nullopt when idle.
  [[nodiscard]] std::optional<TimePoint> NextDeadline() const;

  // The board has received its last text (--exit-after) and sent everything.
  [[nodiscard]] bool Finished() const;

  [[nodiscard]] const std::string& Name() const { return setup_.name; }

  // The replay of a board that answers from a recording; nullptr for one that answers itself.
  [[nodiscard]] const ReplayPlayer* Replay() const { return replay_.get(); }

  // A replaying board has played its whole recording and sent everything.
  [[nodiscard]] bool ReplayPlayed() const;

 private:
  // With pacing: hands the characters that have arrived by `now` to the parser.
  void TakeArrivedInput(TimePoint now);
  void Serve(const ReceivedText& received, TimePoint now);
  // `lineEnd` is cleared for an answer that goes without one.
  Reply Answer(const ReceivedText& received, bool& lineEnd);
  Reply AnswerFrame(std::string_view payload);
  [[nodiscard]] bool ExitReached() const;
  [[nodiscard]] TimePoint AnswerStart(const ReceivedText& received, TimePoint whole) const;
  void Note(std::string_view text) const;
  void Queue(std::string out, TimePoint now);
  void QueueReplayed(std::vector<ReplayPlayer::Output> outputs);

  BoardSetup setup_;
  std::unique_ptr<NfcField> ownField_;
  InputPacer input_;  // used with pacing only
  FrameParser parser_;
  CommandRegistry registry_;
  BoardState state_;
  OutputQueue output_;
  std::unique_ptr<ReplayPlayer> replay_;
  long texts_ = 0;
};

}  // namespace corvex::board

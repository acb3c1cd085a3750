/*
 * Builds a board by putting its command handlers and protocol responders into one registry,
 * seeding the state from the scenario and joining a radio field. Characters from Receive reach the
 * parser either at once or, with baud pacing, through the input pacer. Each complete text goes to
 * Serve, which either passes it to the replay player or answers it through the registry, and then
 * puts the result in the output queue. Tick ends texts on silence, starts a replay and sends what
 * other boards left, and NextDeadline tells the loop when Tick or TakeOutput next has work.
 */
#include "board.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "air_requests.h"
#include "board_commands.h"
#include "board_error.h"
#include "chip_commands.h"
#include "hex_text.h"
#include "host_exit_text.h"
#include "printable_text.h"
#include "responders/brisa/responder.h"
#include "responders/digitest/responder.h"
#include "responders/epc/responder.h"
#include "responders/felica/responder.h"
#include "responders/iso14443a/responder.h"
#include "responders/iso14443b/responder.h"
#include "responders/iso15693/responder.h"
#include "responders/nfc/responder.h"

namespace corvex::board {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kErrorStart = "[x";

// Log lines stay readable even for an overflowing text.
std::string Shortened(std::string_view text) {
  // For example, a 100-character text is logged as its first 80 characters followed by "... (100
  // chars)".
  constexpr std::size_t kShown = 80;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " chars)";
}

}  // namespace

Board::Board(BoardSetup setup) : setup_(std::move(setup)), output_(setup_.faults) {
  registry_.Add(std::make_unique<BoardCommands>());
  registry_.Add(std::make_unique<ChipCommands>());
  registry_.Add(std::make_unique<HostExitText>());
  // AirRequests keeps a reference to the registry and looks up responders only when it handles a
  // request, so the responders added below are found.
  registry_.Add(std::make_unique<AirRequests>(registry_));
  registry_.Add(std::make_unique<DigitestCommand>());
  registry_.Add(std::make_unique<DigitestPackets>());
  registry_.AddResponder(std::make_unique<Iso15693Responder>());
  registry_.AddResponder(std::make_unique<Iso14443AResponder>());
  registry_.AddResponder(std::make_unique<Iso14443BResponder>());
  registry_.AddResponder(std::make_unique<FeliCaResponder>());
  registry_.AddResponder(std::make_unique<BrisaResponder>());
  registry_.AddResponder(std::make_unique<EpcResponder>());
  registry_.AddResponder(std::make_unique<NfcResponder>());
  for (const auto& [address, value] : setup_.scenario.RegisterPresets()) {
    state_.registers.Preset(address, value);
  }
  state_.firmwareVersion = setup_.scenario.FirmwareVersion();
  state_.field = setup_.scenario.Field();
  state_.circuit = setup_.scenario.Circuit();
  state_.nfc.ackFaults = setup_.faults.acks;
  // With no shared field, the board owns one. ownField_ is destroyed only after the destructor
  // body has called Leave.
  if (setup_.field == nullptr) {
    ownField_ = std::make_unique<NfcField>();
    setup_.field = ownField_.get();
  }
  setup_.field->Join(state_);
  // The recording moves into the player, and the setup's copy is emptied.
  if (setup_.replay) {
    replay_ = std::make_unique<ReplayPlayer>(std::move(*setup_.replay), setup_.replayOrder);
    setup_.replay.reset();
  }
}

Board::~Board() { setup_.field->Leave(state_); }

void Board::Receive(std::string_view chars, TimePoint now) {
  // Once the exit is reached or the replay has diverged, incoming characters are dropped.
  if (ExitReached() || (replay_ && replay_->Diverged())) return;
  if (!setup_.faults.baudPacing) {
    for (const ReceivedText& received : parser_.Feed(chars, now)) Serve(received, now);
    return;
  }
  // What arrived before these characters goes first, so that they queue behind it.
  TakeArrivedInput(now);
  input_.Push(chars, now);
  TakeArrivedInput(now);
}

void Board::TakeArrivedInput(TimePoint now) {
  TimePoint lastArrival{};
  const std::string arrived = input_.TakeArrived(now, lastArrival);
  if (arrived.empty()) return;
  // Answered as of the arrival that completed the text, not as of this later wake-up.
  for (const ReceivedText& received : parser_.Feed(arrived, lastArrival)) {
    Serve(received, lastArrival);
  }
}

void Board::Tick(TimePoint now) {
  // A replay starts on the first Tick, and its opening outputs are queued at once.
  if (replay_ && !replay_->Started()) QueueReplayed(replay_->Start(now));
  TakeArrivedInput(now);
  for (const ReceivedText& received : parser_.Expire(now)) Serve(received, now);
  // Taking the notices empties the list, so NextDeadline stops returning TimePoint::min(). Each
  // notice's text gets a line end and is due after its delay.
  for (NfcPeer::Notice& notice : std::exchange(state_.nfc.notices, {})) {
    if (!notice.note.empty()) Note(notice.note);
    if (!notice.text.empty()) Queue(std::move(notice.text.append(kLineEnd)), now + notice.delay);
  }
}

std::string Board::TakeOutput(TimePoint now) { return output_.TakeDue(now); }

std::optional<TimePoint> Board::NextDeadline() const {
  // Another board has left this one something to send: at once.
  if (!state_.nfc.notices.empty()) return TimePoint::min();
  // A replay starts with the loop's first turn.
  if (replay_ && !replay_->Started()) return TimePoint::min();
  std::optional<TimePoint> next;
  // The earliest of the deadlines that are set. For example, parser 5 ms, no output and input 2 ms
  // give 2 ms.
  for (const auto deadline : {parser_.Deadline(), output_.NextDue(), input_.NextArrival()}) {
    if (deadline && (!next || *deadline < *next)) next = deadline;
  }
  return next;
}

// With exitAfter 0, ExitReached is never true, so the board never finishes.
bool Board::Finished() const {
  return ExitReached() && output_.Empty() && state_.nfc.notices.empty();
}

bool Board::ReplayPlayed() const { return replay_ && replay_->Done() && output_.Empty(); }

// For example, with exitAfter 3 this becomes true once the third text has been served.
bool Board::ExitReached() const { return setup_.exitAfter > 0 && texts_ >= setup_.exitAfter; }

void Board::Serve(const ReceivedText& received, TimePoint now) {
  // Texts that arrive after the last one (--exit-after) fall on a board that is going away.
  if (ExitReached()) return;
  // The count is raised before the replay branch, so replayed texts count toward exitAfter too.
  ++texts_;
  if (setup_.trace != nullptr) *setup_.trace << Printable(received.text) << '\n' << std::flush;
  if (replay_) {
    QueueReplayed(replay_->Take(received.text, now));
    if (replay_->Diverged()) Note(replay_->Divergence());
    return;
  }
  std::string out;
  if (state_.echo) out.append(received.text).append(kLineEnd);
  bool lineEnd = true;
  // lineEnd starts true, and only a handler of an unframed text can clear it.
  const Reply reply = Answer(received, lineEnd);
  // An empty reply, such as for codes 0A to 0C, adds nothing, though the echo may still be queued.
  if (reply) {
    if (reply->starts_with(kErrorStart)) {
      Note("answered " + *reply + " to " + Shortened(received.text));
    }
    out.append(*reply);
    // An error report is a line whoever answered.
    if (lineEnd || reply->starts_with(kErrorStart)) out.append(kLineEnd);
  }
  // Error reports and echo-only output leave at `now`; real answers may start earlier through
  // AnswerStart.
  const bool answeredInPart = reply && !reply->starts_with(kErrorStart);
  if (!out.empty()) Queue(std::move(out), answeredInPart ? AnswerStart(received, now) : now);
}

// With pacing, an answer given part by part as the text comes in begins once the part it needs
// has arrived: the line time of the rest before the text was whole. Its characters then leave
// as the line would have carried them meanwhile.
TimePoint Board::AnswerStart(const ReceivedText& received, TimePoint whole) const {
  if (!setup_.faults.baudPacing || received.kind != ReceivedText::Kind::kUnframed) return whole;
  const TextHandler* handler = registry_.FindText(received.text);
  if (handler == nullptr) return whole;
  // For example, a 10-character text whose handler needs 4 characters starts 6 character times
  // before `whole`. The min keeps the subtraction from wrapping when a handler asks for more
  // characters than the text has.
  const std::size_t needed =
      std::min(handler->CharsBeforeAnswer(received.text), received.text.size());
  return whole - static_cast<long>(received.text.size() - needed) * OutputQueue::kCharTime;
}

void Board::Queue(std::string out, TimePoint now) {
  // A dropped or garbled reply is written to the board's log.
  switch (output_.Push(std::move(out), now)) {
    case OutputQueue::Fate::kDropped:
      Note("reply dropped (fault option)");
      break;
    case OutputQueue::Fate::kGarbled:
      Note("reply garbled (fault option)");
      break;
    case OutputQueue::Fate::kQueued:
      break;
  }
}

void Board::QueueReplayed(std::vector<ReplayPlayer::Output> outputs) {
  for (ReplayPlayer::Output& output : outputs) Queue(std::move(output.text), output.due);
}

Reply Board::Answer(const ReceivedText& received, bool& lineEnd) {
  switch (received.kind) {
    case ReceivedText::Kind::kFrame:
      return AnswerFrame(received.payload);
    case ReceivedText::Kind::kUnframed:
      if (TextHandler* handler = registry_.FindText(received.text)) {
        lineEnd = handler->EndsLine();
        return handler->Handle(received.text, state_);
      }
      // An unframed text that no handler recognises is reported as malformed, [x02].
      return ErrorReport(BoardError::kMalformed);
    case ReceivedText::Kind::kMalformed:
      return ErrorReport(received.error);
  }
  // Reached only for a kind value outside the enum.
  return ErrorReport(BoardError::kMalformed);
}

Reply Board::AnswerFrame(std::string_view payload) {
  // A payload that is not hex gives [x05], and an empty one gives [x01]. The first byte is the
  // command code, and the handler is chosen with the chip registers, then given the remaining
  // bytes.
  const auto bytes = ParseHexBytes(payload);
  if (!bytes) return ErrorReport(BoardError::kBadParameters);
  if (bytes->empty()) return ErrorReport(BoardError::kUnknownCommand);
  const std::uint8_t code = bytes->front();
  CommandHandler* handler = registry_.FindCommand(code, state_.registers);
  if (handler == nullptr) return ErrorReport(BoardError::kUnknownCommand);
  return handler->Handle(code, std::span(*bytes).subspan(1), state_);
}

void Board::Note(std::string_view text) const {
  // Written only when a log stream is set, prefixed with the board's name.
  if (setup_.log != nullptr) *setup_.log << setup_.name << ": " << Printable(text) << std::endl;
}

}  // namespace corvex::board

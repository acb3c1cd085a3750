/*
 * Turns a log or a recording, fed one line at a time, into DecodedExchange values that are handed
 * to a sink as soon as the next exchange begins. Log lines are gathered with their continuation
 * lines into a pending entry, while recording lines are parsed as JSON events; both become
 * TraceEntry values that Take routes. A sent frame starts an exchange read by ReadSent, replies
 * are explained by ReadAnswer once per reading, and other lines become context. Readings are
 * cached by set-up, framing and text. Finish must end every run.
 */
#include "decode/trace_decoder.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "decode/exchange_text.h"
#include "decode/frame_text.h"
#include "decode/readings.h"
#include "link/link.h"
#include "link/reply_groups.h"

namespace corvex::decode {
namespace {

constexpr std::string_view kSentPrefix = "--> ";
constexpr std::string_view kReplyPrefix = "<-- ";
constexpr std::string_view kPolledPrefix = "<.- ";

// "hh:mm:ss.mmm" and a tab.
constexpr std::size_t kStampLength = 12;
// A longer entry is cut here: a log line never comes near it, a damaged file may.
constexpr std::size_t kMaxEntryText = std::size_t{64} * 1024;
// Context lines kept with one exchange; more are handed on in blocks of their own.
constexpr std::size_t kMaxContextLines = 1000;
// Logs repeat the same frames and replies over and over: their readings are kept, up to this
// many, for texts up to this long.
constexpr std::size_t kMaxCachedReadings = 4096;
// Longer keys are never cached, which bounds what the cache's keys can hold.
constexpr std::size_t kMaxCachedText = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `line` begins with a time stamp and a tab.
bool HasStamp(std::string_view line) {
  // For example, "12:34:56.789" followed by a tab passes: positions 2 and 5 must be ':', 8 must be
  // '.', the rest digits, and position 12 a tab. Digits are not range-checked, so "99:99:99.999"
  // passes too.
  if (line.size() < kStampLength + 1 || line[kStampLength] != '\t') return false;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    const bool separator = i == 2 || i == 5 || i == 8;
    const char expected = i == 8 ? '.' : ':';
    if (separator ? line[i] != expected : !IsDigit(line[i])) return false;
  }
  return true;
}

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// One entry of the trace: a log line with its continuation lines, or a recording event.
struct TraceEntry {
  enum class Kind { kSent, kReply, kContext };
  Kind kind = Kind::kContext;
  ReplyKind replyKind = ReplyKind::kReply;
  int line = 0;
  std::string time;
  std::string text;
};

// How the entry text of a log line reads.
void ClassifyLogText(TraceEntry& entry) {
  std::string_view text = entry.text;
  auto take = [&](std::string_view prefix, TraceEntry::Kind kind, ReplyKind replyKind) {
    if (!text.starts_with(prefix)) return false;
    entry.kind = kind;
    entry.replyKind = replyKind;
    entry.text.erase(0, prefix.size());
    return true;
  };
  // The late prefix is tried first because, as the ReplyKind comments give it, it begins with the
  // plain reply prefix; in the other order, late replies would be filed as ordinary ones.
  if (take(kStaleInputPrefix, TraceEntry::Kind::kReply, ReplyKind::kLate) ||
      take(kSentPrefix, TraceEntry::Kind::kSent, ReplyKind::kReply) ||
      take(kReplyPrefix, TraceEntry::Kind::kReply, ReplyKind::kReply) ||
      take(kPolledPrefix, TraceEntry::Kind::kReply, ReplyKind::kPolled)) {
    return;
  }
  // Only a text equal to the time-out message becomes a reply, with empty text; any other
  // unprefixed line stays context.
  if (text == kReadTimeoutMessage) {
    entry.kind = TraceEntry::Kind::kReply;
    entry.replyKind = ReplyKind::kTimeout;
    entry.text.clear();
  }
}

std::string RecordingTime(long long ms) { return std::to_string(ms) + " ms"; }

// Readings already made, by what they were made from; emptied when full.
template <typename Value>
class ReadingCache {
 public:
  const Value* Find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }
  // When full, Keep clears every entry at once rather than the oldest, so a pointer from Find must
  // not be held across a Keep.
  void Keep(std::string key, const Value& value) {
    if (key.size() > kMaxCachedText) return;
    if (entries_.size() >= kMaxCachedReadings) entries_.clear();
    entries_.emplace(std::move(key), value);
  }

 private:
  std::unordered_map<std::string, Value> entries_;
};

struct SentReadings {
  std::vector<Reading> readings;
  std::string protocolNote;
  std::vector<const CommandDecoder*> decoders;
};

}  // namespace

struct TraceDecoder::State {
  std::optional<TraceProtocol> forced;
  ExchangeSink exchanges;
  MalformedSink malformed;

  enum class Format { kUnknown, kLog, kRecording };
  Format format = Format::kUnknown;
  int lineNumber = 0;
  std::optional<TraceEntry> pendingLogEntry;  // waits for its continuation lines

  SetUpTracker tracker;
  ReadingCache<SentReadings> sentCache;
  ReadingCache<std::vector<Explanation>> replyCache;
  std::string openKey;  // what the readings of `open` were made from
  std::optional<DecodedExchange> open;
  std::vector<const CommandDecoder*> openDecoders;  // one per reading of `open`
  // Set by the first reply. After it, context lines no longer go to `between`, and a polled read
  // starts an unasked exchange.
  bool openAnswered = false;
  // The last frame sent, for the board's unasked output.
  std::string lastSent;
  bool lastSentFramed = true;
  std::vector<std::string> context;

  void Feed(std::string_view line);
  void FeedLog(std::string_view line);
  void FeedRecording(std::string_view line);
  void Take(TraceEntry entry);
  void StartExchange(const TraceEntry& entry);
  void Read(const SentText& sent);
  void StartUnasked(const TraceEntry& entry);
  void AddReply(const TraceEntry& entry);
  [[nodiscard]] bool ContinuesLastReply(const TraceEntry& entry) const;
  void JoinLastReply(const TraceEntry& entry);
  std::vector<Explanation> ReadingsOf(ReplyKind kind, const std::string& text);
  void Hand();
  void FlushContextIfFull();
};

// lineNumber counts every line, including blank ones before the format is known, so numbers match
// the file. The first non-empty line fixes the format for good: '{' means a recording.
void TraceDecoder::State::Feed(std::string_view line) {
  ++lineNumber;
  line = WithoutCarriageReturn(line);
  if (format == Format::kUnknown) {
    if (line.empty()) return;
    format = line.front() == '{' ? Format::kRecording : Format::kLog;
  }
  if (format == Format::kLog) {
    FeedLog(line);
  } else {
    FeedRecording(line);
  }
}

// An unstamped line continues the pending entry. A stamped one hands the pending entry on and
// starts a new one, which stays pending until the next stamped line or Finish shows it has no more
// continuation lines.
void TraceDecoder::State::FeedLog(std::string_view line) {
  if (!HasStamp(line)) {
    if (!pendingLogEntry) {
      malformed(lineNumber, "no time stamp, and no log line before it to continue");
      return;
    }
    std::string& text = pendingLogEntry->text;
    // A continuation that would pass kMaxEntryText with its "\r\n" is dropped whole: 65530
    // characters plus a 10-character line plus 2 gives 65542, over 65536.
    if (text.size() + line.size() + 2 <= kMaxEntryText) text.append("\r\n").append(line);
    return;
  }
  if (pendingLogEntry) Take(*std::exchange(pendingLogEntry, std::nullopt));
  TraceEntry entry;
  entry.line = lineNumber;
  entry.time = std::string(line.substr(0, kStampLength));
  entry.text = std::string(line.substr(kStampLength + 1, kMaxEntryText));
  ClassifyLogText(entry);
  pendingLogEntry = std::move(entry);
}

void TraceDecoder::State::FeedRecording(std::string_view line) {
  if (line.empty()) return;
  // With exceptions off, bad JSON parses to a discarded value, which fails is_object and is
  // reported like any other non-object.
  const auto event = nlohmann::json::parse(line, nullptr, false);
  if (!event.is_object()) {
    malformed(lineNumber, "not a JSON object");
    return;
  }
  if (event.contains("format")) return;  // the header
  const auto ms = event.find("ms");
  if (ms == event.end() || !ms->is_number_integer()) {
    malformed(lineNumber, "no \"ms\"");
    return;
  }
  TraceEntry entry;
  entry.line = lineNumber;
  entry.time = RecordingTime(ms->get<long long>());
  const auto text = [&](const char* key) -> const nlohmann::json* {
    const auto found = event.find(key);
    return found != event.end() && found->is_string() ? &*found : nullptr;
  };
  // Tried in this order, so an event with both "write" and "read" counts as a write. Open,
  // time-out and close events stay context entries, and an empty read is a time-out.
  if (const auto* written = text("write")) {
    entry.kind = TraceEntry::Kind::kSent;
    entry.text = written->get<std::string>();
  } else if (const auto* read = text("read")) {
    entry.kind = TraceEntry::Kind::kReply;
    entry.text = read->get<std::string>();
    if (entry.text.empty()) entry.replyKind = ReplyKind::kTimeout;
  } else if (const auto* opened = text("open")) {
    entry.text = "open " + opened->get<std::string>();
    if (const auto* device = text("device")) entry.text += " (" + device->get<std::string>() + ")";
  } else if (event.contains("timeouts")) {
    entry.text = "time-outs " + event["timeouts"].dump();
  } else if (event.contains("close")) {
    entry.text = "close";
  } else {
    malformed(lineNumber, "an event of no known kind");
    return;
  }
  Take(std::move(entry));
}

void TraceDecoder::State::Take(TraceEntry entry) {
  switch (entry.kind) {
    case TraceEntry::Kind::kSent:
      // The open exchange is handed on before the new frame starts, so at most one exchange is
      // held at a time.
      Hand();
      StartExchange(entry);
      return;
    case TraceEntry::Kind::kReply:
      if (ContinuesLastReply(entry)) {
        JoinLastReply(entry);
        return;
      }
      // A polling read after an answered exchange is the board speaking unasked.
      if (!open || (entry.replyKind == ReplyKind::kPolled && openAnswered)) {
        Hand();
        StartUnasked(entry);
      }
      AddReply(entry);
      return;
    case TraceEntry::Kind::kContext:
      // Lines between a frame and its first reply stay with it, up to kMaxContextLines. Any other
      // line closes the open exchange and waits as the next one's context.
      if (open && !openAnswered && open->between.size() < kMaxContextLines) {
        open->between.push_back(std::move(entry.text));
      } else {
        Hand();
        context.push_back(std::move(entry.text));
        FlushContextIfFull();
      }
      return;
  }
}

// The frame is read before tracker.Follow, so a set-up write is read under the set-up before it,
// and the new protocol applies from the next frame. A frame problem replaces any note that Read
// set.
void TraceDecoder::State::StartExchange(const TraceEntry& entry) {
  open.emplace();
  open->line = entry.line;
  open->time = entry.time;
  open->sent = entry.text;
  open->context = std::exchange(context, {});
  const FrameText frame = UnwrapFrame(entry.text);
  open->framed = frame.framed;
  const SentText sent{frame.framed ? frame.payload : std::string_view(entry.text), frame.framed};
  Read(sent);
  if (!frame.problem.empty()) open->protocolNote = frame.problem;
  tracker.Follow(sent);
  lastSent = std::string(sent.text);
  lastSentFramed = sent.framed;
  openAnswered = false;
}

// Sent stays empty to mark the exchange unasked. The last frame is read again so its replies get
// decoders, under the set-up as it stands now.
void TraceDecoder::State::StartUnasked(const TraceEntry& entry) {
  open.emplace();
  open->line = entry.line;
  open->time = entry.time;
  open->context = std::exchange(context, {});
  Read(SentText{lastSent, lastSentFramed});
  openAnswered = false;
}

// The key is one set-up character ('A' plus the protocol's number, or '-'), then 'F' or 'U', then
// the text: protocol 2 and framed "0102" give "CF0102". A hit copies the stored readings; a miss
// runs ReadSent and stores its result.
void TraceDecoder::State::Read(const SentText& sent) {
  const std::optional<TraceProtocol> setUp = forced ? forced : tracker.Current();
  openKey.assign(1, setUp ? static_cast<char>('A' + static_cast<int>(*setUp)) : '-');
  openKey.append(1, sent.framed ? 'F' : 'U').append(sent.text);
  if (const SentReadings* known = sentCache.Find(openKey)) {
    open->readings = known->readings;
    open->protocolNote = known->protocolNote;
    openDecoders = known->decoders;
    return;
  }
  ReadSent(sent, forced, tracker, *open, openDecoders);
  sentCache.Keep(openKey, SentReadings{open->readings, open->protocolNote, openDecoders});
}

// The key is openKey, a '\0', the kind's digit and the reply text, so the same reply is cached
// separately under each sent reading and kind. One explanation per decoder keeps the reply in step
// with the exchange's readings.
std::vector<Explanation> TraceDecoder::State::ReadingsOf(ReplyKind kind, const std::string& text) {
  std::string key = openKey;
  key.append(1, '\0').append(1, static_cast<char>('0' + static_cast<int>(kind))).append(text);
  if (const auto* known = replyCache.Find(key)) return *known;
  std::vector<Explanation> readings;
  const SentText sent{lastSent, lastSentFramed};
  for (const CommandDecoder* decoder : openDecoders) {
    readings.push_back(ReadAnswer(decoder, sent, kind, text));
  }
  replyCache.Keep(std::move(key), readings);
  return readings;
}

void TraceDecoder::State::AddReply(const TraceEntry& entry) {
  DecodedReply reply{entry.line, entry.time, entry.replyKind, entry.text,
                     ReadingsOf(entry.replyKind, entry.text)};
  open->replies.push_back(std::move(reply));
  openAnswered = true;
}

// A polling read hands on what has come so far: a packet can arrive over several reads, and the
// line end after it in one of its own.
bool TraceDecoder::State::ContinuesLastReply(const TraceEntry& entry) const {
  // Only a polled read after a polled reply can join it. It joins when the last reply has a '['
  // with no ']' after it (as "[00 12" followed by "34]"), or when it holds only line ends or
  // nothing.
  if (!open || open->replies.empty() || entry.replyKind != ReplyKind::kPolled) return false;
  const DecodedReply& last = open->replies.back();
  if (last.kind != ReplyKind::kPolled) return false;
  const std::size_t opened = last.text.rfind('[');
  const bool unclosed =
      opened != std::string::npos && last.text.find(']', opened) == std::string::npos;
  return unclosed || entry.text.find_first_not_of("\r\n") == std::string::npos;
}

void TraceDecoder::State::JoinLastReply(const TraceEntry& entry) {
  DecodedReply& last = open->replies.back();
  // A join that would pass kMaxEntryText is dropped; otherwise the whole joined text is read
  // again.
  if (last.text.size() + entry.text.size() > kMaxEntryText) return;
  last.text += entry.text;
  last.readings = ReadingsOf(last.kind, last.text);
}

// openAnswered is left as it is; the next StartExchange or StartUnasked resets it.
void TraceDecoder::State::Hand() {
  if (!open) return;
  exchanges(std::move(*open));
  open.reset();
  openDecoders.clear();
}

// The block has no frame or replies, only the context and the current line number.
void TraceDecoder::State::FlushContextIfFull() {
  if (context.size() < kMaxContextLines) return;
  DecodedExchange block;
  block.line = lineNumber;
  block.context = std::exchange(context, {});
  exchanges(std::move(block));
}

TraceDecoder::TraceDecoder(std::optional<TraceProtocol> protocol, ExchangeSink exchanges,
                           MalformedSink malformed)
    : state_(std::make_shared<State>()) {
  state_->forced = protocol;
  state_->exchanges = std::move(exchanges);
  state_->malformed = std::move(malformed);
}

void TraceDecoder::FeedLine(std::string_view line) { state_->Feed(line); }

// The pending log entry goes first, since it may be the open exchange's last reply; the exchange
// and then the leftover context follow, in file order.
void TraceDecoder::Finish() {
  State& state = *state_;
  if (state.pendingLogEntry) state.Take(*std::exchange(state.pendingLogEntry, std::nullopt));
  state.Hand();
  if (!state.context.empty()) {
    DecodedExchange block;
    block.line = state.lineNumber;
    block.context = std::exchange(state.context, {});
    state.exchanges(std::move(block));
  }
}

}  // namespace corvex::decode

namespace corvex::decode {
namespace {

// The line of `lines` that holds the log entry line `index` belongs to: itself, or the stamped
// line its continuation lines follow.
std::optional<std::size_t> EntryLine(const std::vector<std::string_view>& lines,
                                     std::size_t index) {
  // Counts down from index to 0 inclusive: for index 3 it checks 3, 2, 1 and 0.
  for (std::size_t i = index + 1; i-- > 0;) {
    if (HasStamp(WithoutCarriageReturn(lines[i]))) return i;
  }
  return std::nullopt;
}

// A final '\n' leaves no empty last line, so "a\nb\n" gives "a" and "b"; carriage returns are
// kept.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A frame line counts only when something was sent. An unasked exchange's line is its first
// reply's, which the replies already cover.
bool Holds(const DecodedExchange& exchange, int line) {
  if (!exchange.sent.empty() && exchange.line == line) return true;
  return std::ranges::any_of(exchange.replies,
                             [line](const DecodedReply& reply) { return reply.line == line; });
}

}  // namespace

std::optional<std::string> ExplainLogLine(std::string_view logText, std::size_t lineIndex) {
  const std::vector<std::string_view> lines = SplitLines(logText);
  if (lineIndex >= lines.size()) return std::nullopt;
  const auto entry = EntryLine(lines, lineIndex);
  if (!entry) return std::nullopt;
  const int wanted = static_cast<int>(*entry) + 1;
  std::optional<DecodedExchange> found;
  TraceDecoder decoder(
      std::nullopt,
      [&](DecodedExchange&& exchange) {
        if (!found && Holds(exchange, wanted)) found = std::move(exchange);
      },
      [](int, std::string_view) {});
  // A pane whose oldest lines were trimmed may begin inside an entry.
  std::size_t first = 0;
  while (first < lines.size() && !HasStamp(WithoutCarriageReturn(lines[first]))) ++first;
  // Lines before the first stamp are fed as empty lines so the decoder's line numbers still match
  // the indices; empty lines before the format is known are skipped.
  for (std::size_t i = 0; i < first; ++i) decoder.FeedLine("");
  for (std::size_t i = first; i < lines.size(); ++i) decoder.FeedLine(lines[i]);
  decoder.Finish();
  if (!found) return std::nullopt;
  // Context from before the frame is dropped, while the lines between the frame and its reply
  // stay.
  found->context.clear();
  return ExchangeText(*found);
}

}  // namespace corvex::decode

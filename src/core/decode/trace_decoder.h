// Reads a log file ("rfid-reader.log") or a recording line by line and explains each exchange
// with the board: what went out, and what came back. Memory stays bounded: an exchange is handed
// on as soon as the next one begins.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/explanation.h"
#include "decode/protocol_decoder.h"

namespace corvex::decode {

enum class ReplyKind {
  kReply,    // "<-- "
  kPolled,   // "<.- ": a polling read that found something
  kLate,     // "<-- (late, dropped) "
  kTimeout,  // "*** Read TIMEOUT ***", or a recorded read that brought nothing
};

// One way of reading what went out: as the board's own command, as the request of the protocol
// the chip was set up for, or, when the set-up is not in the file, as each protocol that could
// have sent it.
struct Reading {
  std::optional<TraceProtocol> protocol;  // nothing: a board command
  Explanation request;
};

struct DecodedReply {
  int line = 0;  // in the file, from 1
  std::string time;
  ReplyKind kind = ReplyKind::kReply;
  std::string text;  // as it came, line ends included
  // One per reading of the exchange, in the same order.
  std::vector<Explanation> readings;
};

struct DecodedExchange {
  int line = 0;  // of the frame line; of the first reply when no frame went out
  std::string time;
  std::string sent;  // as logged after "--> " (secrets masked); empty: the board spoke unasked
  bool framed = true;
  std::vector<Reading> readings;
  // Set when the chip's set-up for the request is not in the file and more than one protocol
  // could have sent it.
  std::string protocolNote;
  std::vector<DecodedReply> replies;
  // The lines logged since the last exchange that are neither frames nor replies: the runner's
  // program lines, notices.
  std::vector<std::string> context;
  // Such lines logged between the frame and its first reply: the port's name as it opens, a
  // failed write.
  std::vector<std::string> between;
};

class TraceDecoder {
 public:
  using ExchangeSink = std::function<void(DecodedExchange&&)>;
  // A line that is neither a log line nor a recording event: its number and why.
  using MalformedSink = std::function<void(int line, std::string_view why)>;

  // `protocol`: what every pass-through request is read as, whatever the file sets up.
  TraceDecoder(std::optional<TraceProtocol> protocol, ExchangeSink exchanges,
               MalformedSink malformed);

  // One line of the file, without its line feed (a carriage return before it is allowed). The
  // first line that is not empty tells whether the file is a log or a recording.
  void FeedLine(std::string_view line);
  // The end of the file: hands on the exchange still open.
  void Finish();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The decoding of the frame or reply on line `lineIndex` (from 0) of a log text, as the log pane
// shows it, together with its partner (the reply to a frame, the frame of a reply), in the text
// form of ExchangeText; nothing when that line holds neither.
std::optional<std::string> ExplainLogLine(std::string_view logText, std::size_t lineIndex);

}  // namespace corvex::decode

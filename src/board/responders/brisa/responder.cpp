/*
 * Simulates Brisa tags for the reader. AnswerCommand handles the SID poll, listing each tag that
 * is not quiet. Transceive decodes a request word with its optional SID, finds the tags the
 * request reaches and runs the matching kCommands entry on each. Commands change the tags in
 * state.field.brisa in place, so a Quiet or a Put Block lasts for later requests. Answers are
 * turned into hex texts and handed to the shared answer helpers, which group them.
 */
#include "responders/brisa/responder.h"

#include <algorithm>
#include <array>
#include <string>

#include "board_error.h"
#include "hex_text.h"
#include "responders/request_word.h"
#include "responders/status_answer.h"

namespace corvex::board {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kBrisaIsoControl = 0x13;

constexpr unsigned kAddressedBit = 0x02;
constexpr unsigned kCodeShift = 3;
constexpr unsigned kSidPollCode = 0x0A;
constexpr std::uint8_t kNoInfo = 0x00;
constexpr std::uint8_t kInfo = 0x80;

struct Request {
  unsigned code = 0;
  std::optional<Bytes> sid;  // addressed requests only
  std::span<const std::uint8_t> params;
};

// The poll the firmware sends: its request word, then whether the tags add their information.
bool IsSidPoll(std::span<const std::uint8_t> params) {
  // The addressed bit is masked off, so both 0x0A << 3 = 0x50 and 0x52 count as the poll. The
  // third byte must be one of the two info flags.
  return params.size() == 3 &&
         (RequestWord(params) & ~kAddressedBit) == kSidPollCode << kCodeShift &&
         (params[2] == kNoInfo || params[2] == kInfo);
}

// nullopt when the request ends before its SID: no tag can tell whether it is meant.
std::optional<Request> ParseRequest(std::span<const std::uint8_t> bytes) {
  const unsigned word = RequestWord(bytes);
  Request request;
  // The shift drops the addressed bit along with the two other low bits, leaving the command code.
  // For example, word 0x2A gives code 0x05 with a SID following.
  request.code = word >> kCodeShift;
  auto rest = bytes.subspan(2);
  if ((word & kAddressedBit) != 0) {
    // A request that names a SID but does not carry all of it is dropped here, and Transceive
    // answers it with "[]".
    if (rest.size() < BrisaTag::kSidBytes) return std::nullopt;
    request.sid = Bytes(rest.begin(), rest.begin() + BrisaTag::kSidBytes);
    rest = rest.subspan(BrisaTag::kSidBytes);
  }
  // params points into the caller's bytes, so a Request stays valid only as long as the request
  // span does.
  request.params = rest;
  return request;
}

bool Reaches(const Request& request, const BrisaTag& tag) {
  // A named tag is reached even when quiet, so a quieted tag can still be addressed. An unnamed
  // request reaches every tag that is not quiet.
  return request.sid ? *request.sid == tag.sid : !tag.quiet;
}

bool BlockExists(const BrisaTag& tag, std::uint8_t block) { return block < tag.blocks.size(); }

TagAnswer WriteBlock(BrisaTag& tag, std::span<const std::uint8_t> params, bool lock) {
  // Perform has checked the length, so params holds the block number and exactly blockSize bytes
  // of data. A locked block is refused before anything is written.
  const std::uint8_t block = params[0];
  if (!BlockExists(tag, block)) return Failed(TagError::kBlockUnavailable);
  if (tag.locked[block]) return Failed(TagError::kLocked);
  tag.blocks[block].assign(params.begin() + 1, params.end());
  if (lock) tag.locked[block] = true;
  return Done();
}

struct Command {
  unsigned code;
  std::size_t paramBytes;  // the block number, when there is one
  bool withData;           // a block of data follows
  TagAnswer (*perform)(BrisaTag& tag, std::span<const std::uint8_t> params);
};

// Parameters are checked against each command's shape before `perform` runs.
constexpr auto kCommands = std::to_array<Command>({
    {0x03, 0, false,  // Get Version
     [](BrisaTag& tag, std::span<const std::uint8_t>) { return Done(tag.version); }},
    {0x01, 1, false,  // Get Block
     [](BrisaTag& tag, std::span<const std::uint8_t> params) {
       if (!BlockExists(tag, params[0])) return Failed(TagError::kBlockUnavailable);
       return Done(tag.blocks[params[0]]);
     }},
    {0x05, 1, true,  // Put Block
     [](BrisaTag& tag, std::span<const std::uint8_t> params) {
       return WriteBlock(tag, params, false);
     }},
    {0x07, 1, true,  // Put Block Lock
     [](BrisaTag& tag, std::span<const std::uint8_t> params) {
       return WriteBlock(tag, params, true);
     }},
    {0x08, 1, false,  // Lock Block
     [](BrisaTag& tag, std::span<const std::uint8_t> params) {
       if (!BlockExists(tag, params[0])) return Failed(TagError::kBlockUnavailable);
       if (tag.locked[params[0]]) return Failed(TagError::kAlreadyLocked);
       tag.locked[params[0]] = true;
       return Done();
     }},
    {0x0B, 0, false,  // Quiet: never answered
     [](BrisaTag& tag, std::span<const std::uint8_t>) -> TagAnswer {
       tag.quiet = true;
       return std::nullopt;
     }},
});

TagAnswer Perform(BrisaTag& tag, const Request& request) {
  const auto* command = std::ranges::find(kCommands, request.code, &Command::code);
  if (command == std::end(kCommands)) return Failed(TagError::kNotSupported);
  // For example, Put Block on a tag with 4-byte blocks needs 1 + 4 = 5 parameter bytes, while Get
  // Version needs none. Any other count gives kFormat before perform runs.
  if (request.params.size() != command->paramBytes + (command->withData ? tag.blockSize : 0)) {
    return Failed(TagError::kFormat);
  }
  return command->perform(tag, request.params);
}

std::string PollAnswer(const BrisaTag& tag, bool withInfo) {
  std::string answer = HexText(tag.sid);
  if (withInfo) {
    // The block count minus one fits a byte for up to 256 blocks. For example, 8 blocks of 4 bytes
    // add "0704" after the SID and a comma.
    const Bytes info = {static_cast<std::uint8_t>(tag.blocks.size() - 1),
                        static_cast<std::uint8_t>(tag.blockSize)};
    answer += "," + HexText(info);
  }
  return answer;
}

}  // namespace

BrisaResponder::BrisaResponder()
    : ProtocolResponder(kBrisaIsoControl, kBrisaIsoControl, {kSidPoll}) {}

Reply BrisaResponder::AnswerCommand(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                                    BoardState& state) {
  // The command code is not looked at; the parameters alone must form the poll.
  if (!IsSidPoll(params)) return ErrorReport(BoardError::kBadParameters);
  std::vector<std::string> answers;
  // When Hears is false, no tag is listed and the answer holds no groups.
  if (Hears(state.registers)) {
    for (const BrisaTag& tag : state.field.brisa) {
      if (!tag.quiet) answers.push_back(PollAnswer(tag, params[2] == kInfo));
    }
  }
  return AnswerGroups(answers);
}

Reply BrisaResponder::Transceive(std::span<const std::uint8_t> request, BoardState& state) {
  // Fewer than two bytes cannot hold the request word.
  if (request.size() < 2) return ErrorReport(BoardError::kBadParameters);
  const auto parsed = ParseRequest(request);
  if (!parsed) return "[]";
  std::vector<std::string> answers;
  for (BrisaTag& tag : state.field.brisa) {
    if (!Reaches(*parsed, tag)) continue;
    // Each reached tag runs the command itself, so an unaddressed Put Block writes every tag that
    // is not quiet. Quiet yields no answer and adds nothing.
    if (const TagAnswer answer = Perform(tag, *parsed)) answers.push_back(HexText(*answer));
  }
  return HeardAnswer(answers);
}

}  // namespace corvex::board

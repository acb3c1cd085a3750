// decode: every exchange of a log file or a recording, explained.
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/commands.h"
#include "decode/exchange_text.h"
#include "decode/line_stream.h"
#include "decode/trace_decoder.h"

namespace corvex::cli {
namespace {

// The operand that names standard input instead of a file.
constexpr std::string_view kStandardInput = "-";

// --json has an empty valueName, so ReadArguments refuses "--json=..." as an option that takes no
// value.
constexpr std::array kDecodeOptions = {
    OptionSpec{.name = "--protocol",
               .valueName = "NAME",
               .description = "read every request passed through to the tags as one of this "
                              "protocol (15693, 14443A, 14443B, FeliCa, Brisa, EPC, NFC), "
                              "whatever set-up the file shows"},
    OptionSpec{.name = "--json",
               .valueName = "",
               .description = "one JSON object per exchange, one per line"},
};

// What ParseDecode read, captured by value in the run so it outlives the parsed arguments.
struct DecodeRequest {
  std::vector<std::string> files;  // "-" for standard input
  std::optional<decode::TraceProtocol> protocol;
  bool json = false;
};

// Decodes one file onto stdout; false when it could not be read whole or held malformed lines
// (each said on stderr).
bool DecodeStream(std::istream& in, std::string_view name, const DecodeRequest& request) {
  // Cleared by any complaint, from the decoder or from the line reader, so one bad line marks the
  // file as not whole while decoding carries on.
  bool whole = true;
  auto complain = [&](int line, std::string_view why) {
    std::cerr << "corvex-cli: " << name << ":" << line << ": " << why << '\n';
    whole = false;
  };
  // The decoder calls back for each exchange it yields, which is printed as text or as one JSON
  // line; complain is given to it as its fault report.
  decode::TraceDecoder decoder(
      request.protocol,
      [&](decode::DecodedExchange&& exchange) {
        if (request.json) {
          std::cout << decode::ExchangeJson(exchange) << '\n';
        } else {
          std::cout << decode::ExchangeText(exchange) << '\n';
        }
      },
      complain);
  // Lines are fed in order; an over-long line is reported with its line number through complain.
  const bool read = decode::ForEachLine(
      in, [&](std::string_view line) { decoder.FeedLine(line); },
      [&](int line) { complain(line, "longer than a log line can be; read cut"); });
  // Finish runs even when reading failed, so whatever the decoder still holds is settled before
  // the read error is reported.
  decoder.Finish();
  if (!read) {
    // A folder opens as a file and fails at its first read.
    std::error_code ignored;
    // The folder case is told apart first, because a folder gets no clear reason from errno.
    const std::string why = std::filesystem::is_directory(std::string(name), ignored)
                                ? "it is a folder"
                                : std::strerror(errno);
    std::cerr << "corvex-cli: cannot read " << name << " to its end: " << why << '\n';
    return false;
  }
  return whole;
}

int RunDecode(const DecodeRequest& request) {
  bool whole = true;
  for (const std::string& file : request.files) {
    // Each "-" reads standard input at its place among the files.
    if (file == kStandardInput) {
      // DecodeStream is called before `whole` is combined, so a failed file does not keep the
      // files after it from being decoded.
      whole = DecodeStream(std::cin, "standard input", request) && whole;
      continue;
    }
    // A file that cannot be opened is reported and skipped, and the remaining files are still
    // decoded.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "corvex-cli: cannot read " << file << ": " << std::strerror(errno) << '\n';
      whole = false;
      continue;
    }
    whole = DecodeStream(in, file, request) && whole;
  }
  // Errors in writing stdout may only show once the output is flushed; they fail the run even when
  // every file was read whole.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "corvex-cli: the decoding could not be written whole: " << std::strerror(errno)
              << '\n';
    return kExitFailed;
  }
  return whole ? kExitDone : kExitFailed;
}

std::variant<CommandRun, UsageError> ParseDecode(const ParsedArguments& arguments) {
  DecodeRequest request;
  request.files = arguments.Operands();
  // With no FILE operand, standard input is read, as if "-" had been given.
  if (request.files.empty()) request.files.emplace_back(kStandardInput);
  request.json = arguments.Has("--json");
  // Value takes the last --protocol given; an unknown name is a usage error raised before any file
  // is read.
  if (const auto name = arguments.Value("--protocol")) {
    request.protocol = decode::ProtocolOfName(*name);
    if (!request.protocol) {
      return UsageError{"unknown protocol '" + *name +
                        "' (15693, 14443A, 14443B, FeliCa, Brisa, EPC or NFC)"};
    }
  }
  // The Session goes unused, since decode sends nothing and opens no port.
  return CommandRun([request](Session& /*session*/) { return RunDecode(request); });
}

}  // namespace

// opensLog is false, so no log file is opened or locked for this command.
constinit const Command kDecodeCommand = {
    .name = "decode",
    .operands = "[FILE...]",
    .summary = "explain every exchange of a log file or a recording",
    .help =
        "Reads log files (\"rfid-reader.log\") and recordings made with --record (standard\n"
        "input without FILE, or for \"-\") and prints each exchange with the board: the\n"
        "frame's board command by name, a protocol request by its standard name with its\n"
        "fields, and what each reply says. The protocol of a request passed through to the\n"
        "tags is the one the last set-up in the file chose; where the file shows none, every\n"
        "protocol that could have sent it is named, unless --protocol says which. Sends\n"
        "nothing and opens no port.\n",
    .options = kDecodeOptions,
    .notes =
        "A line that is neither a log line nor a recording event is named on stderr with\n"
        "its line number and skipped. Exit status: 0 when every file was read whole, 1\n"
        "when a file could not be read or held such a line, 2 for a usage error.\n",
    .parse = &ParseDecode,
    .opensLog = false,
};

}  // namespace corvex::cli

// nfc-send: one file to an NFC target, as the NFC-PP page's "Connect" and "Send" do, then
// "Disconnect".
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "commands/nfc_mode.h"
#include "json_output.h"
#include "progress_text.h"
#include "protocols/nfc/connect.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "session.h"
#include "stop_signals.h"
#include "text/format_text.h"
#include "text/sha256.h"

namespace corvex::cli {
namespace {

constexpr std::array kNfcSendOptions = {kNfcSpeedOption, kNfcActiveOption, kJsonOption};

// Built at parse time and copied into the run's lambda, so it outlives the parsed arguments.
struct NfcSendRequest {
  std::string path;
  NfcMode mode;
  bool json = false;
};

// The progress line follows the packets; the summary lines go to stdout as the transfer ends,
// with the count of packets that may not have arrived when there are any. With JSON, the summary
// is kept for the result object instead.
class SendReport final : public NfcTransferView {
 public:
  // start_ is taken when the view is built, just before connecting, so the elapsed time in the
  // progress text counts the connect time too.
  SendReport(ProgressLine& progress, bool json)
      : progress_(progress), json_(json), start_(std::chrono::steady_clock::now()) {}

  void PacketSent(const NfcSendSummary& sofar, std::int64_t fileBytes) override {
    // Packets sent while the progress line is not due draw nothing; the next due packet shows the
    // running totals.
    if (!progress_.Due()) return;
    progress_.ShowWork(SendProgressText(sofar.bytesSent, fileBytes, sofar.sends,
                                        std::chrono::steady_clock::now() - start_));
  }

  void SendFinished(const NfcSendSummary& summary) override {
    // Kept in both modes, but only the JSON result reads it back; with JSON the summary lines stay
    // off stdout so that it carries one object.
    summary_ = summary;
    if (json_) return;
    for (const std::string& line : NfcSendSummaryLines(summary)) std::cout << line << '\n';
    // For example, 3 of 20 packets unacknowledged adds kUnacknowledgedLine filled with 3 and 20.
    if (summary.unacknowledged != 0) {
      std::cout << FormatText(nfc::kUnacknowledgedLine, summary.unacknowledged, summary.sends)
                << '\n';
    }
    std::cout << std::flush;
  }

  [[nodiscard]] const std::optional<NfcSendSummary>& Summary() const { return summary_; }

 private:
  ProgressLine& progress_;
  bool json_;
  std::chrono::steady_clock::time_point start_;
  std::optional<NfcSendSummary> summary_;
};

// The file, and what became of its transfer when one ran, with the exit status.
int PrintResult(const NfcSendRequest& request, const std::string& digest,
                const std::optional<NfcSendSummary>& summary, int status) {
  // The error_code form of file_size keeps a file that is gone or unreadable by now from throwing;
  // it gives "size": null instead.
  std::error_code error;
  const auto size = std::filesystem::file_size(request.path, error);
  JsonObject object = {{"file", request.path},
                       {"size", error ? JsonObject(nullptr) : JsonObject(size)},
                       {"sha256", digest}};
  // Without a summary, as when no target was connected, the object has only file, size, sha256 and
  // status. "complete" is false when a send was refused or any packet went unacknowledged.
  if (summary) {
    object["sent"] = summary->bytesSent;
    object["packets"] = summary->sends;
    object["unacknowledged"] = summary->unacknowledged;
    object["seconds"] = summary->seconds;
    object["complete"] = !summary->refused && summary->unacknowledged == 0;
  }
  object["status"] = status;
  PrintJson(object);
  return status;
}

// The order matters: file checks first, then the port and NFC setup, then connect, send and
// disconnect. Each stage checks for a signal, so a stop maps to exit 3 rather than 1.
int RunNfcSend(const NfcSendRequest& request, Session& session) {
  // Before its hash is read: a pipe would never end.
  if (const auto refusal = NfcFileRefusal(request.path)) {
    std::cerr << "corvex-cli: " << *refusal << '\n';
    return kExitFailed;
  }
  // Hashing before the port search lets an unreadable file fail without touching the board.
  const auto digest = Sha256OfFile(request.path);
  if (!digest) {
    std::cerr << "corvex-cli: cannot read " << request.path << '\n';
    return kExitFailed;
  }
  // Constructed only after the local checks, so from here a signal during the port search or the
  // link setup ends through FinishInterrupted instead of exit 1.
  const StopSignals signals;
  if (!session.ChoosePort()) return StopSignals::Requested() ? FinishInterrupted() : kExitFailed;
  // false sets the board up as the initiator side of the link.
  if (SetUpNfcLink(request.mode, false) != 0) {
    return StopSignals::Requested() ? FinishInterrupted() : kExitFailed;
  }
  // Text mode prints the digest, two spaces and the path before connecting; endl flushes it so it
  // shows while the transfer runs.
  if (!request.json) std::cout << *digest << "  " << request.path << std::endl;
  SendReport view(session.Shell().Progress(), request.json);
  // From here on the run has a result: with JSON, it is printed whatever the exit.
  const auto finish = [&](int status) {
    return request.json ? PrintResult(request, *digest, view.Summary(), status) : status;
  };
  // Prints the JSON result with status 3 when JSON is on, then leaves through FinishInterrupted.
  const auto interrupted = [&finish] {
    finish(kExitStopped);
    return FinishInterrupted();
  };
  const NfcConnectResult connected = ConnectNfcTarget();
  // The signal is checked before the connect result, so a connect cut short counts as stopped, not
  // as a missing target.
  if (StopSignals::Requested()) return interrupted();
  if (connected != NfcConnectResult::kConnected) {
    std::cerr << "corvex-cli: no NFC link to a target\n";
    return finish(kExitFailed);
  }
  std::string status;
  const int result = SendNfcFile(request.path, view, status);
  // This only reports on stderr; the exit status still comes from result and status below.
  if (result == kNfcFileNotOpened)
    std::cerr << "corvex-cli: " << nfc::kCanNotOpenMessage << request.path << '\n';
  // Stopped: nothing more is sent, not even the link's end.
  if (StopSignals::Requested()) return interrupted();
  // Reached only when no signal came, so a stopped transfer never sends Disconnect.
  DisconnectNfcTarget();
  // Success needs a zero result and a status equal to nfc::kSentStatus; a zero result with any
  // other status still exits 1.
  return finish(result == 0 && status == nfc::kSentStatus ? kExitDone : kExitFailed);
}

std::variant<CommandRun, UsageError> ParseNfcSend(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'nfc-send' takes 1 argument"};
  auto mode = ReadNfcMode(arguments);
  // A bad --speed is returned as ReadNfcMode's usage error before the request is built.
  if (auto* error = std::get_if<UsageError>(&mode)) return std::move(*error);
  NfcSendRequest request{arguments.Operands().front(), std::get<NfcMode>(mode),
                         arguments.Has(kJsonOption.name)};
  return CommandRun([request](Session& session) { return RunNfcSend(request, session); });
}

}  // namespace

constinit const Command kNfcSendCommand = {
    .name = "nfc-send",
    .operands = "FILE",
    .summary = "send FILE to an NFC target as the NFC-PP page does",
    .help =
        "Sets the board up as NFC initiator, activates the target in the field (as the NFC-PP\n"
        "page's \"Connect\"), sends FILE as its \"Send\" does, one packet of at most 74 bytes\n"
        "at a time after a header naming the file, and ends the link (\"Disconnect\"). Prints\n"
        "the file's SHA-256 and its path, then the transfer's summary lines:\n"
        "  DONE; 100 bytes transfered in 0 seconds (0).\n"
        "      No retries.\n"
        "A packet the target did not acknowledge is not sent again; the summary then begins\n"
        "with INCOMPLETE, counts the retries and adds \"N of M packets unacknowledged\".\n"
        "Only a regular file can be sent: its size goes ahead of it.\n"
        "\n"
        "With --json, one object instead once the board is set up: {\"file\": FILE, \"size\",\n"
        "\"sha256\", then, when the transfer ran, the bytes \"sent\", \"packets\",\n"
        "\"unacknowledged\", \"seconds\" and whether it is \"complete\", and the exit "
        "\"status\"}.\n",
    .options = kNfcSendOptions,
    .notes =
        "SIGINT or SIGTERM stops the transfer once the packet under way has had its answer:\n"
        "no more packets, no \"Disconnect\"; the log says so and is closed. A second signal\n"
        "ends the program at once.\n"
        "\n"
        "Exit status: 0 when every packet was acknowledged; 1 when no target was activated, a\n"
        "send was refused, the file cannot be read or is no regular file, or any packet went\n"
        "unacknowledged; 2 for a usage error; 3 when a signal stopped it.\n",
    .parse = &ParseNfcSend,
};

}  // namespace corvex::cli

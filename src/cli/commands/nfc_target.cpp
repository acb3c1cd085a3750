// nfc-target: the NFC-PP page's target receive without a window. Files go into the folder
// given; each file and each plain message is printed as it arrives.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "commands/commands.h"
#include "commands/nfc_mode.h"
#include "json_output.h"
#include "link/link.h"
#include "progress_text.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "session.h"
#include "stop_signals.h"
#include "text/escaped_text.h"
#include "text/sha256.h"

namespace corvex::cli {
namespace {

constexpr std::array kNfcTargetOptions = {
    OptionSpec{.name = "--save-in",
               .valueName = "DIR",
               .description = "the folder for received files (required)",
               .required = true},
    kNfcSpeedOption,
    kNfcActiveOption,
    OptionSpec{
        .name = "--for", .valueName = "SECONDS", .description = "stop after this many seconds"},
    kJsonOption,
};

// The page's receive timer.
constexpr std::chrono::milliseconds kTickPeriod(20);

struct NfcTargetRequest {
  std::string folder;
  NfcMode mode;
  std::optional<std::chrono::seconds> duration;  // until a signal when empty
  bool json = false;
};

// One line per file ("file", the name written, bytes received, bytes announced or "size
// unknown", SHA-256 of what was written) and per message ("message", its text with bytes outside
// printable ASCII as \xNN, so that it stays one line and cannot steer a terminal), fields
// separated by tabs. A received name has no control characters, so no tab. Why a file could not
// be written goes to stderr. The progress line follows the bytes of a file as they come.
// With JSON, one object per file ({"file", "received", "announced" (null when unknown),
// "sha256" (null when the file cannot be read), "complete"}) and per message ({"message"}).
class ReceiveReport final : public NfcTransferView {
 public:
  ReceiveReport(ProgressLine& progress, bool json) : progress_(progress), json_(json) {}

  void BytesReceived(std::string_view name, std::int64_t received,
                     std::optional<std::int64_t> announced) override {
    if (progress_.Due()) progress_.ShowWork(ReceiveProgressText(name, received, announced));
  }

  void MessageReceived(std::string_view text) override {
    if (json_) {
      PrintJson({{"message", text}});
      return;
    }
    std::cout << "message\t" << EscapedText(text) << std::endl;
  }

  void FileReceived(const NfcReceivedFile& file) override {
    ++files_;
    if (!file.complete) ++incomplete_;
    const std::optional<std::string> digest = Sha256OfFile(file.path);
    if (json_) {
      PrintJson({{"file", file.name},
                 {"received", file.received},
                 {"announced", file.announced ? JsonObject(*file.announced) : nullptr},
                 {"sha256", digest ? JsonObject(*digest) : nullptr},
                 {"complete", file.complete}});
      return;
    }
    std::cout << "file\t" << file.name << '\t' << file.received << '\t'
              << (file.announced ? std::to_string(*file.announced) : std::string(nfc::kSizeUnknown))
              << '\t' << digest.value_or("-") << std::endl;
  }

  void ReceiveFailed(std::string_view message) override {
    std::cerr << "corvex-cli: " << message << std::endl;
  }

  [[nodiscard]] int Files() const { return files_; }
  [[nodiscard]] int Incomplete() const { return incomplete_; }

 private:
  ProgressLine& progress_;
  bool json_;
  int files_ = 0;
  int incomplete_ = 0;
};

// The board's port, noting a read that found no port to open: the board has gone away, and a
// target that went on would only fail to open it again on every tick.
class WatchedPortLink final : public NfcReceiverLink {
 public:
  int Read(std::string& piece, std::size_t size) override {
    const int count = port_.Read(piece, size);
    if (count < 0) gone_ = true;
    return count;
  }
  void Send(std::string_view payload) override { port_.Send(payload); }
  [[nodiscard]] bool BoardGone() const { return gone_; }

 private:
  NfcPortLink port_;
  bool gone_ = false;
};

int RunNfcTarget(const NfcTargetRequest& request, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  if (SetUpNfcLink(request.mode, true) != 0) return kExitFailed;
  const StopSignals signals;
  ReceiveReport report(session.Shell().Progress(), request.json);
  bool boardGone = false;
  {
    WatchedPortLink link;
    NfcReceiver receiver(report, link, request.folder);
    const auto start = std::chrono::steady_clock::now();
    auto tick = start;
    while (!link.BoardGone() && !StopSignals::Requested() &&
           (!request.duration || tick - start < *request.duration)) {
      receiver.Tick();
      // A tick that ran long is not made up for with a burst of ticks.
      tick = std::max(tick + kTickPeriod, std::chrono::steady_clock::now());
      std::this_thread::sleep_until(tick);
    }
    boardGone = link.BoardGone();
    // The receiver closes a file still open as it stands, and reports it.
  }
  ClosePort();
  const int status = boardGone || report.Incomplete() != 0 ? kExitFailed : kExitDone;
  if (request.json) {
    PrintJson({{"files", report.Files()},
               {"incomplete", report.Incomplete()},
               {"board_gone", boardGone},
               {"status", status}});
  }
  return status;
}

std::variant<CommandRun, UsageError> ParseNfcTarget(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'nfc-target' takes no argument"};
  NfcTargetRequest request;
  const auto folder = arguments.Value("--save-in");
  if (!folder) return UsageError{"'nfc-target' needs '--save-in DIR'"};
  std::error_code error;
  if (!std::filesystem::is_directory(*folder, error)) {
    return UsageError{"'--save-in' names no folder: '" + *folder + "'"};
  }
  request.folder = *folder;
  request.json = arguments.Has(kJsonOption.name);
  auto mode = ReadNfcMode(arguments);
  if (auto* modeError = std::get_if<UsageError>(&mode)) return std::move(*modeError);
  request.mode = std::get<NfcMode>(mode);
  if (const auto seconds = arguments.Value("--for")) {
    const auto count = ParseCount(*seconds, 1, std::numeric_limits<int>::max());
    if (!count)
      return UsageError{"'--for' takes a number of seconds, 1 or more, not '" + *seconds + "'"};
    request.duration = std::chrono::seconds(*count);
  }
  return CommandRun([request](Session& session) { return RunNfcTarget(request, session); });
}

}  // namespace

constinit const Command kNfcTargetCommand = {
    .name = "nfc-target",
    .operands = "",
    .summary = "receive NFC files and messages as the NFC-PP page's target does",
    .help =
        "Sets the board up as NFC target and receives as the NFC-PP page does in target mode,\n"
        "polling the board every 20 ms, until SIGINT or SIGTERM or the time given, or until\n"
        "its board's port can no longer be opened (the board has gone away). Files go\n"
        "into DIR under the last component of the name their sender gave, never over a file\n"
        "that is there: then under the first free name \"NAME (1).EXT\", \"NAME (2).EXT\", ...;\n"
        "a file that stops short of the size announced, or that cannot be written (the reason\n"
        "goes to stderr), is kept as NAME.part. Prints one line per file and per plain message\n"
        "as it arrives, fields separated by tabs:\n"
        "  file     NAME-WRITTEN  BYTES-RECEIVED  BYTES-ANNOUNCED  SHA-256\n"
        "  message  TEXT (bytes outside printable ASCII shown as \\xNN)\n"
        "SHA-256 is that of what was written. A header whose size cannot be read gives \"size "
        "unknown\" for BYTES-ANNOUNCED; such\n"
        "a file ends with its sender's last packet.\n"
        "\n"
        "With --json, one object a line instead: {\"file\": NAME-WRITTEN, \"received\",\n"
        "\"announced\" (null when unknown), \"sha256\", \"complete\"} per file, {\"message\":\n"
        "TEXT} per message, and at the end {\"files\", \"incomplete\", \"board_gone\",\n"
        "\"status\": the exit status}.\n",
    .options = kNfcTargetOptions,
    .notes =
        "Exit status: 0 when every file arrived whole, 1 when no board answered, the board\n"
        "went away or a file arrived incomplete, 2 for a usage error.\n",
    .parse = &ParseNfcTarget,
};

}  // namespace corvex::cli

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

constexpr std::array kNfcTargetOptions = {OptionSpec{"--save-in", "DIR"}, kNfcSpeedOption,
                                          kNfcActiveOption, OptionSpec{"--for", "SECONDS"}};

// The page's receive timer.
constexpr std::chrono::milliseconds kTickPeriod(20);

struct NfcTargetRequest {
  std::string folder;
  NfcMode mode;
  std::optional<std::chrono::seconds> duration;  // until a signal when empty
};

// One line per file ("file", the name written, bytes received, bytes announced or "size
// unknown", SHA-256 of what was written) and per message ("message", its text with bytes outside
// printable ASCII as \xNN, so that it stays one line and cannot steer a terminal), fields
// separated by tabs. A received name has no control characters, so no tab. Why a file could not
// be written goes to stderr. The progress line follows the bytes of a file as they come.
class ReceiveReport final : public NfcTransferView {
 public:
  explicit ReceiveReport(ProgressLine& progress) : progress_(progress) {}

  void BytesReceived(std::string_view name, std::int64_t received,
                     std::optional<std::int64_t> announced) override {
    if (progress_.Due()) progress_.ShowWork(ReceiveProgressText(name, received, announced));
  }

  void MessageReceived(std::string_view text) override {
    std::cout << "message\t" << EscapedText(text) << std::endl;
  }

  void FileReceived(const NfcReceivedFile& file) override {
    if (!file.complete) incomplete_ = true;
    std::cout << "file\t" << file.name << '\t' << file.received << '\t'
              << (file.announced ? std::to_string(*file.announced) : std::string(nfc::kSizeUnknown))
              << '\t' << Sha256OfFile(file.path).value_or("-") << std::endl;
  }

  void ReceiveFailed(std::string_view message) override {
    std::cerr << "corvex-cli: " << message << std::endl;
  }

  [[nodiscard]] bool AnyIncomplete() const { return incomplete_; }

 private:
  ProgressLine& progress_;
  bool incomplete_ = false;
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
  NfcParams().folderName = request.folder;
  if (SetUpNfcLink(request.mode, true) != 0) return kExitFailed;
  const StopSignals signals;
  ReceiveReport report(session.Shell().Progress());
  bool boardGone = false;
  {
    WatchedPortLink link;
    NfcReceiver receiver(report, link);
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
  return boardGone || report.AnyIncomplete() ? kExitFailed : kExitDone;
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
    .synopsis = "nfc-target --save-in DIR [--speed 106|212|424] [--active] [--for SECONDS]",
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
        "  file     NAME-WRITTEN  BYTES-RECEIVED  BYTES-ANNOUNCED  SHA-256 of what was written\n"
        "  message  TEXT (bytes outside printable ASCII shown as \\xNN)\n"
        "A header whose size cannot be read gives \"size unknown\" for BYTES-ANNOUNCED; such\n"
        "a file ends with its sender's last packet.\n"
        "\n"
        "options:\n"
        "  --save-in DIR    the folder for received files (required)\n"
        "  --speed RATE     the bit rate in kbit/s: 106 (default), 212 or 424\n"
        "  --active         active communication mode (default: passive)\n"
        "  --for SECONDS    stop after this many seconds\n"
        "\n"
        "Exit status: 0 when every file arrived whole, 1 when no board answered, the board\n"
        "went away or a file arrived incomplete, 2 for a usage error.\n",
    .options = kNfcTargetOptions,
    .parse = &ParseNfcTarget,
};

}  // namespace corvex::cli

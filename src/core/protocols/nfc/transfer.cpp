#include "protocols/nfc/transfer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "link/hex_field.h"
#include "link/link.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "protocols/nfc/requests.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace nfc;

constexpr std::string_view kNameSeparators = "/\\";
constexpr char kSizeSeparator = ';';
constexpr std::size_t kPollLength = 6;
constexpr std::size_t kReadLength = 80;
constexpr int kStaleIdleTicks = 2;
constexpr int kStaleContinuationTicks = 5;
// Item: the packet number (2 digits) and the length field (4) before the data.
constexpr std::size_t kPacketNumberDigits = 2;
constexpr std::size_t kLengthFieldDigits = 4;

constexpr std::string_view kEndOfFileLine = "=======================";
constexpr const char* kSummaryLine = "DONE; %lld bytes transfered in %d seconds (%g).";
constexpr const char* kLossSummaryLine = "INCOMPLETE; %lld bytes transfered in %d seconds (%g).";
constexpr const char* kRetriesLine = "    %d (%d) retries.";
constexpr std::string_view kNoRetriesLine = "    No retries.";

constexpr const char* kPacketLine = "..002+ len=%d, data='%s'";
constexpr const char* kAddLine = "add toFile strlen=%d, len=%d, tot=%lld, size=%lld, val=%d";
constexpr const char* kCloseLine = "close toFile: tot=%lld, size=%lld";
constexpr std::string_view kProgressLine = "PROGRESS";
constexpr std::string_view kDoneLine = "DONE";
constexpr const char* kIncompleteLine = "INCOMPLETE; %lld of %lld bytes received, kept as %s";
constexpr std::string_view kFileNakLine = "File NAK";
constexpr const char* kShortPacketLine = "Short NFC packet '%s' ignored";
constexpr const char* kUnreadablePacketLine = "Unreadable NFC packet '%s' refused";
constexpr const char* kNameRefusedLine = "File name '%s' refused: %s";
constexpr const char* kCreateFailedLine = "Can not create %s: %s";
constexpr const char* kWriteFailedLine = "Can not write %s: %s";
constexpr const char* kKeepFailedLine = "Can not rename %s: %s";

constexpr std::string_view kEmptyNameReason = "empty name";
constexpr std::string_view kDotNameReason = "not a file name";
constexpr std::string_view kControlNameReason = "control character in the name";

bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

// Log lines stay one line each, whatever a packet carries.
std::string Printable(std::string_view text) {
  std::string shown(text);
  std::ranges::replace_if(shown, IsControl, '.');
  return shown;
}

// The size a header announces, read as "%d" would read a count: nothing when it is not one.
std::optional<std::int64_t> AnnouncedSize(std::string_view text) {
  std::int64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc{} || end == text.data() || size < 0) return std::nullopt;
  return size;
}

// The four digits of a packet's length field.
std::optional<unsigned> LengthField(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string BaseName(std::string_view path) {
  const std::size_t separator = path.find_last_of(kNameSeparators);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace

int SendNfcFile(NfcTransferView& view, std::string& status) {
  status.clear();
  const std::string path = NfcParams().fileName;
  std::ifstream file(path, std::ios::binary);
  std::error_code error;
  // A folder opens for reading here, but there is nothing in it to send.
  if (!file.is_open() || std::filesystem::is_directory(path, error)) return 9;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  const auto size = static_cast<std::int64_t>(error ? 0 : fileSize);

  const std::string header =
      std::string(kFileHeaderStart) + BaseName(path) + kSizeSeparator + std::to_string(size);
  if (header.size() > kMaxHeaderLength) {
    ShowError(FormatText(kHeaderTooLongMessage, path.c_str()));
    return 1;
  }

  NfcSendSummary summary;
  const auto start = std::chrono::steady_clock::now();
  LogMessage(path);
  SetNfcTransmittingFlag(1);
  view.IndicatorsChanged();
  if (size != 0) view.ProgressShown(0);
  portHideFrames();
  portSetPollMode();

  int result = 0;
  std::string digits = BytesToHex(header);
  unsigned lengthField = kFilePacketBit | kMorePacketBit;
  std::array<char, kFilePacketBytes> bytes{};
  std::string answer;
  for (bool first = true;; first = false) {
    AdvanceNfcPacketCounter();  // file packets go out as packet 00 but use up a number
    if (!first) portSetPollMode();
    const std::string payload =
        DataExchangePayload(0, lengthField + static_cast<unsigned>(digits.size()), digits);
    ++summary.sends;
    if (SendCommand(payload, kFramedMode) != 0) {
      result = 1;
      break;
    }
    if (!ReadNfcAckTimed(answer)) ++summary.unacknowledged;
    // Stopped with packets still to send: the transfer failed, as after a refused send.
    if (StopRequested() && !file.eof()) {
      result = 1;
      break;
    }
    if (file.eof()) break;
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    if (count == 0) {
      file.clear();
      LogMessage(kEndOfFileLine);
      break;
    }
    summary.bytesSent += static_cast<std::int64_t>(count);
    if (size != 0) {
      const auto percent = static_cast<int>((summary.bytesSent + 1) * 100 / size);
      if (percent % 10 != 0) view.ProgressShown(std::min(percent, 100));
    }
    digits = BytesToHex(std::string_view(bytes.data(), count));
    lengthField = kFilePacketBit | (count == kFilePacketBytes ? kMorePacketBit : 0);
  }

  summary.seconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count());
  file.close();
  summary.rate =
      summary.seconds == 0 ? 0.0 : static_cast<double>(summary.bytesSent) / summary.seconds;
  summary.refused = result != 0;
  for (const std::string& line : NfcSendSummaryLines(summary)) LogMessage(line);
  if (summary.refused) {
    status = kFailedStatus;
  } else if (summary.unacknowledged != 0) {
    status = FormatText(kLostStatus, summary.unacknowledged, summary.sends);
  } else {
    status = kSentStatus;
  }

  view.ProgressHidden();
  SetNfcTransmittingFlag(0);
  view.IndicatorsChanged();
  view.SendFinished(summary);
  portSetReadMode();
  portShowFrames();
  ResumeLogPane();
  return result;
}

std::array<std::string, 2> NfcSendSummaryLines(const NfcSendSummary& summary) {
  const bool whole = !summary.refused && summary.unacknowledged == 0;
  return {FormatText(whole ? kSummaryLine : kLossSummaryLine,
                     static_cast<long long>(summary.bytesSent), summary.seconds, summary.rate),
          summary.unacknowledged == 0
              ? std::string(kNoRetriesLine)
              : FormatText(kRetriesLine, summary.unacknowledged, summary.sends)};
}

// A tick must not wait on a quiet board: every read takes only what has come.
int NfcPortLink::Read(std::string& piece, std::size_t size) {
  portSetPollMode();
  return PollReply(piece, size);
}

void NfcPortLink::Send(std::string_view payload) { SendCommand(payload, kFramedMode); }

std::optional<std::string> ReceivedFileName(std::string_view name, std::string& whyNot) {
  std::string last = BaseName(name);
  if (last.empty()) {
    whyNot = kEmptyNameReason;
  } else if (last == "." || last == "..") {
    whyNot = kDotNameReason;
  } else if (std::ranges::any_of(name, IsControl)) {
    whyNot = kControlNameReason;
  } else {
    return last;
  }
  return std::nullopt;
}

NfcReceiver::~NfcReceiver() {
  if (file_.is_open()) CloseFile();
}

void NfcReceiver::Tick() {
  SuspendLogPane();
  portHideFrames();
  std::string piece;
  if (link_.Read(piece, kPollLength) <= 0) {
    if (idleTicks_ < std::numeric_limits<int>::max()) ++idleTicks_;
    if (collecting_ &&
        (idleTicks_ == kStaleIdleTicks || continuationTicks_ == kStaleContinuationTicks)) {
      // The rest of the item is not coming: refuse it, and take whatever follows afresh.
      link_.Send(kRefusePayload);
      collected_.clear();
      collecting_ = false;
    }
    if (idleTicks_ == kIdleCloseTicks && file_.is_open()) CloseFile();
    ResumeLogPane();
    return;
  }

  idleTicks_ = 0;
  if (collecting_) {
    ++continuationTicks_;
  } else {
    continuationTicks_ = 0;
    collected_.clear();
  }
  Collect(piece);
  portSetPollMode();
  if (piece.find(']') == std::string::npos && !ReadRestOfItem()) {
    ResumeLogPane();
    return;
  }
  if (!collected_.empty()) TakeItems();
  portShowFrames();
  portSetReadMode();
  ResumeLogPane();
}

void NfcReceiver::Collect(std::string_view piece) {
  if (collecting_) {
    collected_ += piece;
    return;
  }
  const std::size_t open = piece.find('[');
  if (open == std::string_view::npos) return;
  collected_ = piece.substr(open);
  collecting_ = true;
}

bool NfcReceiver::ReadRestOfItem() {
  std::string piece;
  for (;;) {
    const int count = link_.Read(piece, kReadLength);
    if (count <= 0) return true;
    Collect(piece);
    if (collected_.size() > kMaxCollectedLength) {
      collected_.clear();
      collecting_ = false;
      return false;
    }
    if (static_cast<std::size_t>(count) < kReadLength || piece.back() == '\n') return true;
  }
}

void NfcReceiver::TakeItems() {
  std::size_t taken = 0;
  bool refused = false;
  for (;;) {
    const std::size_t close = collected_.find(']', taken);
    if (close == std::string::npos) break;
    // A "[" that another "[" follows before the "]" began an item that never ended.
    const std::size_t open = collected_.rfind('[', close);
    if (open == std::string::npos || open < taken) {
      taken = close + 1;
      continue;
    }
    const std::string item = collected_.substr(open + 1, close - open - 1);
    taken = close + 1;
    if (item.size() == 2 && item[0] == 's') {
      SetNfcConnectedFlag(item[1] == '1' ? 1 : 0);
      view_.IndicatorsChanged();
      continue;
    }
    const Answer answer = TakePacket(item);
    if (answer == Answer::kRefuse) {
      refused = true;
      break;
    }
    if (answer == Answer::kNone) continue;
    link_.Send(kAcceptPayload);
    LogMessage(FormatText(kCloseLine, static_cast<long long>(receivedTotal_),
                          static_cast<long long>(expectedSize_)));
    if (file_.is_open() && receivedTotal_ == expectedSize_) CloseFile();
  }
  collecting_ = false;
  const std::size_t open = refused ? std::string::npos : collected_.find('[', taken);
  if (open != std::string::npos && collected_.find(']', open) == std::string::npos) {
    collected_.erase(0, open);
    collecting_ = true;
  } else {
    collected_.clear();
  }
}

NfcReceiver::Answer NfcReceiver::TakePacket(std::string_view item) {
  if (item.size() < kPacketNumberDigits + kLengthFieldDigits) {
    LogMessage(FormatText(kShortPacketLine, Printable(item).c_str()));
    return Answer::kNone;
  }
  const auto lengthField = LengthField(item.substr(kPacketNumberDigits, kLengthFieldDigits));
  const std::string_view digits = item.substr(kPacketNumberDigits + kLengthFieldDigits);
  const auto bytes =
      lengthField ? HexToBytes(digits.substr(0, *lengthField & kDataLengthMask)) : std::nullopt;
  if (!bytes) {
    LogMessage(FormatText(kUnreadablePacketLine, Printable(item).c_str()));
    Refuse();
    return Answer::kRefuse;
  }
  SetNfcTransmittingFlag(1);
  view_.IndicatorsChanged();
  LogMessage(FormatText(kPacketLine, static_cast<int>(bytes->size()), Printable(*bytes).c_str()));

  if (bytes->starts_with(kFileHeaderStart)) return OpenFile(*bytes);
  if (file_.is_open()) return AppendToFile(*bytes);
  if ((*lengthField & kFilePacketBit) != 0) {
    LogMessage(kFileNakLine);
    Refuse();
    return Answer::kRefuse;
  }
  if ((*lengthField & kQuietPacketBit) != 0) {
    portHideFrames();
  } else {
    view_.MessageReceived(*bytes);
    SetNfcTransmittingFlag(0);
    view_.IndicatorsChanged();
  }
  return Answer::kAccept;
}

NfcReceiver::Answer NfcReceiver::OpenFile(std::string_view header) {
  // A header while a file is open: the old file ends here, as it stands.
  if (file_.is_open()) CloseFile();
  LogMessage(Printable(header));
  const std::string_view rest = header.substr(kFileHeaderStart.size());
  const std::size_t separator = rest.find(kSizeSeparator);
  if (separator != std::string_view::npos) {
    if (const auto size = AnnouncedSize(rest.substr(separator + 1))) expectedSize_ = *size;
  }
  const std::string_view announcedName = rest.substr(0, separator);
  std::string whyNot;
  const auto name = ReceivedFileName(announcedName, whyNot);
  if (!name) {
    LogMessage(FormatText(kNameRefusedLine, Printable(announcedName).c_str(), whyNot.c_str()));
    Refuse();
    return Answer::kRefuse;
  }
  const std::filesystem::path folder(NfcParams().folderName);
  partPath_ = folder / (*name + std::string(kPartSuffix));
  file_.open(partPath_, std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) {
    LogMessage(FormatText(kCreateFailedLine, partPath_.c_str(), std::strerror(errno)));
    Refuse();
    return Answer::kRefuse;
  }
  fileName_ = *name;
  receivedTotal_ = 0;
  portHideFrames();
  if (expectedSize_ != 0) {
    LogMessage(kProgressLine);
    view_.ProgressShown(0);
  }
  return Answer::kAccept;
}

NfcReceiver::Answer NfcReceiver::AppendToFile(std::string_view bytes) {
  file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file_.flush();
  if (!file_) {
    LogMessage(FormatText(kWriteFailedLine, partPath_.c_str(), std::strerror(errno)));
    CloseFile();
    Refuse();
    return Answer::kRefuse;
  }
  receivedTotal_ += static_cast<std::int64_t>(bytes.size());
  const int percent = expectedSize_ > 0 ? static_cast<int>(std::min<std::int64_t>(
                                              (receivedTotal_ + 1) * 100 / expectedSize_, 100))
                                        : 0;
  // The data as text ends at its first NUL.
  const auto textLength = static_cast<int>(std::min(bytes.find('\0'), bytes.size()));
  LogMessage(FormatText(kAddLine, textLength, static_cast<int>(bytes.size()),
                        static_cast<long long>(receivedTotal_),
                        static_cast<long long>(expectedSize_), percent));
  view_.ProgressShown(percent);
  return Answer::kAccept;
}

void NfcReceiver::CloseFile() {
  file_.close();
  NfcReceivedFile closed{fileName_, partPath_, receivedTotal_, expectedSize_, false};
  if (receivedTotal_ >= expectedSize_) {
    const std::filesystem::path whole = partPath_.parent_path() / fileName_;
    std::error_code error;
    std::filesystem::rename(partPath_, whole, error);
    if (error) {
      LogMessage(FormatText(kKeepFailedLine, partPath_.c_str(), error.message().c_str()));
    } else {
      closed.path = whole;
      closed.complete = true;
    }
  }
  if (closed.complete) {
    LogMessage(kDoneLine);
  } else {
    LogMessage(FormatText(kIncompleteLine, static_cast<long long>(receivedTotal_),
                          static_cast<long long>(expectedSize_), closed.path.c_str()));
  }
  view_.ProgressHidden();
  SetNfcTransmittingFlag(0);
  view_.IndicatorsChanged();
  view_.FileReceived(closed);
}

void NfcReceiver::Refuse() { link_.Send(kRefusePayload); }

}  // namespace corvex

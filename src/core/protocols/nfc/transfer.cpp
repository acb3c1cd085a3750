#include "protocols/nfc/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "link/hex_field.h"
#include "link/link.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "protocols/nfc/requests.h"
#include "text/escaped_text.h"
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
constexpr const char* kIncompleteUnknownLine = "INCOMPLETE; %lld bytes received (%s), kept as %s";
constexpr const char* kReceivedLine = "Received %s";
constexpr std::string_view kFileNakLine = "File NAK";
constexpr const char* kShortPacketLine = "Short NFC packet '%s' ignored";
constexpr const char* kUnreadablePacketLine = "Unreadable NFC packet '%s' refused";
constexpr const char* kNameRefusedLine = "File name '%s' refused: %s";
constexpr const char* kCreateFailedLine = "Can not create %s: %s";
constexpr const char* kWriteFailedLine = "Can not write %s: %s";
constexpr const char* kKeepFailedLine = "Can not rename %s: %s";

constexpr const char* kNoFreeNameReason = "no free name";
constexpr std::string_view kEmptyNameReason = "empty name";
constexpr std::string_view kDotNameReason = "not a file name";
constexpr std::string_view kControlNameReason = "control character in the name";

// "stem (1).ext" and on: the names tried after `name`, whose number 0 is the name itself.
constexpr int kMaxNameNumber = 9999;

bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

// `name` with its number before the extension: "payload (1).bin", "README (2)".
std::string NumberedName(const std::string& name, int number) {
  if (number == 0) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + " (" + std::to_string(number) + ")" + path.extension().string();
}

// Creates the partial file of `name` in `folder` under the first free name, never opening a
// file that exists; the descriptor, or -1 with errno set.
int CreatePartialFile(const std::filesystem::path& folder, const std::string& name,
                      std::filesystem::path& path) {
  for (int number = 0; number <= kMaxNameNumber; ++number) {
    path = folder / (NumberedName(name, number) + std::string(kPartSuffix));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the partial file at `from` the first free name of `name` in its folder, never replacing
// a file; that path, or nothing with `whyNot` set.
std::optional<std::filesystem::path> MoveToFreeName(const std::filesystem::path& from,
                                                    const std::string& name, std::string& whyNot) {
  for (int number = 0; number <= kMaxNameNumber; ++number) {
    std::filesystem::path to = from.parent_path() / NumberedName(name, number);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return to;
    }
    // A file system that cannot rename without replacing can still link a second name.
    if ((errno == EINVAL || errno == ENOSYS) && ::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return to;
    }
    if (errno != EEXIST) {
      whyNot = std::strerror(errno);
      return std::nullopt;
    }
  }
  whyNot = kNoFreeNameReason;
  return std::nullopt;
}

// The size a header announces: nothing unless the whole text is a count, for a size read
// wrongly would end the file at the wrong byte.
std::optional<std::int64_t> AnnouncedSize(std::string_view text) {
  std::int64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc{} || end != text.data() + text.size() || size < 0) return std::nullopt;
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

// What came after an acknowledgement's window belongs to no packet still to go: it is read
// and dropped (a read in poll mode takes only what has come). After a packet that got no answer
// at all, its answer may still be on its way: then one more window is given to it, so that the
// next packet does not take it for its own (acknowledgements carry no packet number). False
// when the port could not be opened (already shown).
bool DropLateAcknowledgements(bool awaitLateAnswer) {
  const auto deadline = std::chrono::steady_clock::now() + kAckWindow;
  if (OpenPort(true) == nullptr) return false;
  portSetPollMode();
  std::string stale;
  for (;;) {
    const int count = PollReply(stale);
    if (count < 0) return false;
    if (count > 0) {
      if (stale.find(']') != std::string::npos) awaitLateAnswer = false;
      continue;
    }
    if (!awaitLateAnswer || std::chrono::steady_clock::now() >= deadline) return true;
  }
}

}  // namespace

std::optional<std::string> NfcFileRefusal(const std::string& path) {
  struct stat info {};
  // A file that is not there is for the opening to report. Nothing else is opened: opening a
  // device can be an act of its own, and a pipe would wait for a writer.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  bool sized = S_ISREG(info.st_mode);
  if (sized) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A file of /proc tells the size 0 and holds more: a byte past the size it tells gives it
    // away.
    char beyond = 0;
    sized = ::fstat(fd, &info) == 0 && ::pread(fd, &beyond, 1, info.st_size) == 0;
    ::close(fd);
  }
  if (sized) return std::nullopt;
  return FormatText(kNotRegularFileMessage, path.c_str());
}

int SendNfcFile(const std::string& path, NfcTransferView& view, std::string& status) {
  status.clear();
  std::error_code error;
  // A folder opens for reading, but there is nothing in it to send.
  if (std::filesystem::is_directory(path, error)) return kNfcFileNotOpened;
  // Before the file is opened: a pipe would wait for a writer.
  if (const auto refusal = NfcFileRefusal(path)) {
    ShowError(*refusal);
    return 1;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return kNfcFileNotOpened;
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
  // Frames to the file only while packets go out; reads take only what has come.
  const LinkModeScope modes({.showFrames = false, .timeouts = TimeoutMode::kPoll},
                            {.showFrames = true, .timeouts = TimeoutMode::kRead});

  int result = 0;
  std::string digits = BytesToHex(header);
  unsigned lengthField = kFilePacketBit | kMorePacketBit;
  std::array<char, kFilePacketBytes> bytes{};
  std::string answer;
  bool awaitLateAnswer = false;
  for (bool first = true;; first = false) {
    AdvanceNfcPacketCounter();  // file packets go out as packet 00 but use up a number
    if (!first) modes.Reapply();
    const std::string payload =
        DataExchangePayload(0, lengthField + static_cast<unsigned>(digits.size()), digits);
    ++summary.sends;
    // A port that cannot be opened has been reported while dropping: the send is refused.
    if (!DropLateAcknowledgements(awaitLateAnswer) || SendCommand(payload, kFramedMode) != 0) {
      result = 1;
      break;
    }
    awaitLateAnswer = false;
    if (!ReadNfcAckTimed(answer)) {
      ++summary.unacknowledged;
      awaitLateAnswer = answer.empty();
    }
    view.PacketSent(summary, size);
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
  if (FileOpen()) CloseFile();
  EndTransmitting();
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
    if (idleTicks_ == kIdleCloseTicks) {
      if (FileOpen()) CloseFile();
      EndTransmitting();
    }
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
                          static_cast<long long>(expectedSize_.value_or(0))));
    if (FileOpen() && FileWhole()) CloseFile();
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
    LogMessage(FormatText(kShortPacketLine, EscapedText(item).c_str()));
    return Answer::kNone;
  }
  const auto lengthField = LengthField(item.substr(kPacketNumberDigits, kLengthFieldDigits));
  const std::string_view digits = item.substr(kPacketNumberDigits + kLengthFieldDigits);
  // Data shorter than its length field says was cut on its way: it is no packet to keep.
  const bool whole = lengthField && digits.size() >= (*lengthField & kDataLengthMask);
  const auto bytes =
      whole ? HexToBytes(digits.substr(0, *lengthField & kDataLengthMask)) : std::nullopt;
  if (!bytes) {
    LogMessage(FormatText(kUnreadablePacketLine, EscapedText(item).c_str()));
    Refuse();
    return Answer::kRefuse;
  }
  SetNfcTransmittingFlag(1);
  view_.IndicatorsChanged();
  LogMessage(FormatText(kPacketLine, static_cast<int>(bytes->size()), EscapedText(*bytes).c_str()));

  if (bytes->starts_with(kFileHeaderStart)) return OpenFile(*bytes);
  if (FileOpen()) return AppendToFile(*bytes, (*lengthField & kMorePacketBit) == 0);
  if ((*lengthField & kFilePacketBit) != 0) {
    LogMessage(kFileNakLine);
    Refuse();
    return Answer::kRefuse;
  }
  if ((*lengthField & kQuietPacketBit) != 0) {
    portHideFrames();
  } else {
    view_.MessageReceived(*bytes);
    EndTransmitting();
  }
  return Answer::kAccept;
}

NfcReceiver::Answer NfcReceiver::OpenFile(std::string_view header) {
  // A header while a file is open: the old file ends here, as it stands.
  if (FileOpen()) CloseFile();
  LogMessage(EscapedText(header));
  const std::string_view rest = header.substr(kFileHeaderStart.size());
  // The name may hold a ";" itself; the size never does.
  const std::size_t separator = rest.rfind(kSizeSeparator);
  expectedSize_ = separator == std::string_view::npos ? std::nullopt
                                                      : AnnouncedSize(rest.substr(separator + 1));
  const std::string_view announcedName = rest.substr(0, separator);
  std::string whyNot;
  const auto name = ReceivedFileName(announcedName, whyNot);
  if (!name) {
    LogMessage(FormatText(kNameRefusedLine, EscapedText(announcedName).c_str(), whyNot.c_str()));
    Refuse();
    return Answer::kRefuse;
  }
  file_ = CreatePartialFile(folder_, *name, partPath_);
  if (!FileOpen()) {
    Failed(FormatText(kCreateFailedLine, partPath_.c_str(), std::strerror(errno)));
    Refuse();
    return Answer::kRefuse;
  }
  fileName_ = *name;
  receivedTotal_ = 0;
  lastPacketTaken_ = false;
  portHideFrames();
  if (expectedSize_.value_or(0) != 0) {
    LogMessage(kProgressLine);
    view_.ProgressShown(0);
  }
  return Answer::kAccept;
}

NfcReceiver::Answer NfcReceiver::AppendToFile(std::string_view bytes, bool last) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(file_, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // What did reach the file stays there and is counted.
      Failed(FormatText(kWriteFailedLine, partPath_.c_str(),
                        std::strerror(count < 0 ? errno : ENOSPC)));
      CloseFile();
      Refuse();
      return Answer::kRefuse;
    }
    written += static_cast<std::size_t>(count);
    receivedTotal_ += count;
  }
  lastPacketTaken_ = last;
  const std::int64_t size = expectedSize_.value_or(0);
  const int percent =
      size > 0 ? static_cast<int>(std::min<std::int64_t>((receivedTotal_ + 1) * 100 / size, 100))
               : 0;
  // The data as text ends at its first NUL.
  const auto textLength = static_cast<int>(std::min(bytes.find('\0'), bytes.size()));
  LogMessage(FormatText(kAddLine, textLength, static_cast<int>(bytes.size()),
                        static_cast<long long>(receivedTotal_), static_cast<long long>(size),
                        percent));
  if (size > 0) view_.ProgressShown(percent);
  view_.BytesReceived(fileName_, receivedTotal_, expectedSize_);
  return Answer::kAccept;
}

bool NfcReceiver::FileWhole() const {
  return expectedSize_ ? receivedTotal_ == *expectedSize_ : lastPacketTaken_;
}

void NfcReceiver::CloseFile() {
  const bool whole = expectedSize_ ? receivedTotal_ >= *expectedSize_ : lastPacketTaken_;
  ::close(file_);
  file_ = -1;
  NfcReceivedFile closed{partPath_.filename().string(), partPath_, receivedTotal_, expectedSize_,
                         false};
  if (whole) {
    std::string whyNot;
    if (const auto saved = MoveToFreeName(partPath_, fileName_, whyNot)) {
      closed.path = *saved;
      closed.name = saved->filename().string();
      closed.complete = true;
    } else {
      LogMessage(FormatText(kKeepFailedLine, partPath_.c_str(), whyNot.c_str()));
    }
  }
  if (closed.complete) {
    LogMessage(kDoneLine);
  } else if (expectedSize_) {
    LogMessage(FormatText(kIncompleteLine, static_cast<long long>(receivedTotal_),
                          static_cast<long long>(*expectedSize_), closed.path.c_str()));
  } else {
    LogMessage(FormatText(kIncompleteUnknownLine, static_cast<long long>(receivedTotal_),
                          std::string(kSizeUnknown).c_str(), closed.path.c_str()));
  }
  LogMessage(FormatText(kReceivedLine, NfcReceivedFileText(closed).c_str()));
  view_.ProgressHidden();
  EndTransmitting();
  view_.FileReceived(closed);
}

void NfcReceiver::Failed(const std::string& message) {
  LogMessage(message);
  view_.ReceiveFailed(message);
}

void NfcReceiver::EndTransmitting() {
  if (NfcTransmittingFlag() == 0) return;
  SetNfcTransmittingFlag(0);
  view_.IndicatorsChanged();
}

// A refused packet ends the transfer it belonged to: the sender goes on, but nothing of it is
// kept unless a file is still open.
void NfcReceiver::Refuse() {
  link_.Send(kRefusePayload);
  if (!FileOpen()) EndTransmitting();
}

std::string NfcReceivedFileText(const NfcReceivedFile& file) {
  const auto received = static_cast<long long>(file.received);
  const char* state = file.complete ? "complete" : "partial";
  if (!file.announced) {
    return FormatText("%s: %lld bytes (%s), %s", file.name.c_str(), received,
                      std::string(kSizeUnknown).c_str(), state);
  }
  if (file.complete) return FormatText("%s: %lld bytes, %s", file.name.c_str(), received, state);
  return FormatText("%s: %lld of %lld bytes, %s", file.name.c_str(), received,
                    static_cast<long long>(*file.announced), state);
}

std::optional<std::string> ReceiveFolderProblem(const std::string& folder) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  int error = 0;
  std::error_code status;
  if (!std::filesystem::exists(path, status)) {
    error = ENOENT;
  } else if (!std::filesystem::is_directory(path, status)) {
    error = ENOTDIR;
  } else if (::access(path.c_str(), W_OK | X_OK) != 0) {
    error = errno;
  } else {
    return std::nullopt;
  }
  return FormatText(kSaveInMessage, path.c_str(), std::strerror(error));
}

}  // namespace corvex

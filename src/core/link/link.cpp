#include "link/link.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/secret_echo.h"
#include "log/log.h"
#include "shell/shell.h"
#include "text/format_text.h"

namespace corvex {
namespace {

constexpr std::string_view kFrameStart = "01";
constexpr std::string_view kFrameFixedBytes = "0304";
constexpr std::string_view kFrameTrailer = "0000";
constexpr std::size_t kFrameHeaderLength = 10;

struct LinkState {
  BoardLink* installed = nullptr;  // nullptr: the serial link
  std::string portName;
  // The port and device `port` was opened on, taken then: by the time the link is lost, the
  // name may already lead to a board that came back on another device.
  std::string openPortDescription;
  int showFramesFlag = 1;
  int chipEnabledFlag = 1;
  std::optional<int> replyWaitLimit;
  std::string sentFrame;
  int exchangeDepth = 0;
  bool openFailed = false;
};

LinkState link;

SerialLink& ProcessSerialLink() {
  static SerialLink serial;
  return serial;
}

BoardLink& Channel() { return link.installed != nullptr ? *link.installed : ProcessSerialLink(); }

int FrameLineFileOnly() { return link.showFramesFlag == 0 ? 1 : 0; }

void LogFrameLine(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += text;
  LogMessage(line, FrameLineFileOnly());
}

// Opens the port `name` on the installed link under `timeouts` and the link's limit on waiting
// for a reply, telling the shell while it waits.
std::optional<OpenRefusal> OpenOnChannel(const std::string& name, const TimeoutSet& timeouts) {
  BoardLink& channel = Channel();
  if (auto refusal = channel.Open(name, timeouts)) return refusal;
  channel.SetReplyWaitLimit(link.replyWaitLimit);
  channel.SetWaitTick([] { CurrentShell().ExchangeWaiting(); });
  link.openPortDescription = channel.Describe(name);
  link.openFailed = false;
  return std::nullopt;
}

// A port that hung up or failed stays broken; it is reported once and closed, so that the next
// exchange opens the device again (the board may be back by then). True when it was broken.
bool DropBrokenPort() {
  const BoardLink& channel = Channel();
  if (!channel.IsOpen() || !channel.Failed()) return false;
  const int error = channel.FailureError();
  const std::string reason = error == 0 ? std::string(kHangUpReason) : std::strerror(error);
  LogNotice(FormatText(kLinkLostMessage, link.openPortDescription.c_str(), reason.c_str()));
  ClosePort();
  return true;
}

// Whether the port failed because its device went away (unplugged, a virtual board stopped)
// rather than on a line that is merely slow or refuses one call.
bool LinkWasLost(const BoardLink& port) {
  if (!port.Failed()) return false;
  const int error = port.FailureError();
  return error == 0 || error == EIO || error == ENXIO || error == ENODEV;
}

// Writes `text` on the open port; a link that turns out lost before a character of it went out
// (the board gone since the last exchange, perhaps back by now) gets the frame once more on
// the port opened again. A frame cut short is never sent again: its start may already have
// done something. False, logged, when the frame did not go out whole.
bool WriteFrame(BoardLink& port, const std::string& text, std::string_view logged) {
  std::size_t written = 0;
  if (port.WriteShownAs(text, logged, &written)) return true;
  LogFailure(kWriteFailedMessage, FrameLineFileOnly());
  const bool resend = written == 0 && LinkWasLost(port);
  DropBrokenPort();
  if (!resend) return false;
  BoardLink* reopened = OpenPort(false);
  if (reopened == nullptr) return false;
  LogFrameLine("--> ", logged);
  if (reopened->WriteShownAs(text, logged, nullptr)) return true;
  LogFailure(kWriteFailedMessage, FrameLineFileOnly());
  DropBrokenPort();
  return false;
}

void ApplyTimeouts(const TimeoutSet& timeouts) {
  BoardLink& channel = Channel();
  if (channel.IsOpen()) channel.SetTimeouts(timeouts);
}

// The payload as log lines and messages show it: the secret characters as asterisks.
std::string Masked(std::string_view payload, std::optional<SecretSpan> secret) {
  std::string masked(payload);
  if (secret && secret->offset < masked.size()) {
    const std::size_t length = std::min(secret->length, masked.size() - secret->offset);
    masked.replace(secret->offset, length, length, '*');
  }
  return masked;
}

// The shared part of ReadReply and PollReply; nullopt when there is no port.
std::optional<std::size_t> ReadFromPort(std::string& reply, std::size_t size, bool quick) {
  reply.clear();
  BoardLink* port = OpenPort(quick);
  if (port == nullptr) return std::nullopt;
  reply.resize(size);
  const std::size_t count = port->Read(reply.data(), size);
  reply.resize(count);
  return count;
}

// Tells the installed link, for as long as it lives, that reads may echo `secretText`.
class SecretEchoScope {
 public:
  explicit SecretEchoScope(std::string_view secretText) : hiding_(!secretText.empty()) {
    if (hiding_) Channel().HideInReads(secretText);
  }
  SecretEchoScope(const SecretEchoScope&) = delete;
  SecretEchoScope& operator=(const SecretEchoScope&) = delete;
  ~SecretEchoScope() {
    if (hiding_) Channel().HideInReads({});
  }

 private:
  bool hiding_;
};

// ReadReply, its log line hiding every occurrence of `secretText`.
int ReadReplyHiding(std::string& reply, std::size_t size, std::string_view secretText) {
  ExchangeScope exchange;
  const SecretEchoScope echo(secretText);
  const auto count = ReadFromPort(reply, size, false);
  if (!count) return 0;
  if (*count > 0) LogFrameLine("<-- ", HideEchoes(reply, secretText));
  if (!DropBrokenPort() && *count == 0) LogFailure(kReadTimeoutMessage, FrameLineFileOnly());
  return static_cast<int>(*count);
}

}  // namespace

ExchangeScope::ExchangeScope() {
  if (link.exchangeDepth++ == 0) CurrentShell().ExchangeStarted();
}

ExchangeScope::~ExchangeScope() {
  if (--link.exchangeDepth == 0) CurrentShell().ExchangeEnded();
}

std::string BuildFrame(std::string_view payload, int extra) {
  std::string frame;
  frame.reserve(kFrameHeaderLength + payload.size() + kFrameTrailer.size());
  frame += kFrameStart;
  frame += "0000";
  frame += kFrameFixedBytes;
  frame += payload;
  frame += kFrameTrailer;

  constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  const std::size_t length = frame.size() / 2 + static_cast<std::size_t>((extra + 1) / 2);
  frame[2] = kDigits[(length >> 4) & 0xF];
  frame[3] = kDigits[length & 0xF];
  frame[5] = kDigits[(length >> 8) & 0xF];
  return frame;
}

int SendCommand(std::string_view payload, int mode, int extra, std::optional<SecretSpan> secret) {
  if (link.chipEnabledFlag == 0 && payload != kChipDisablePayload) {
    ShowError(kEnableChipMessage);
    return 1;
  }
  const std::string shown = Masked(payload, secret);
  if (payload.size() > kMaxPayloadLength) {
    ShowError(FormatText(kOutputOverflowMessage, shown.substr(0, kReplyCapacity).c_str()));
    return 1;
  }

  const bool framed = mode != kUnframedMode;
  const std::string text = framed ? BuildFrame(payload, extra) : std::string(payload);
  const std::string logged = framed ? BuildFrame(shown, extra) : shown;
  LogFrameLine("--> ", logged);

  ExchangeScope exchange;
  BoardLink* port = OpenPort(false);
  if (port == nullptr) return 1;
  const bool written = WriteFrame(*port, text, logged);
  if (written) link.sentFrame = logged;
  if (mode != kFramedMode && mode != kUnframedMode) ClosePort();
  return written ? 0 : 1;
}

int ReadReply(std::string& reply, std::size_t size) { return ReadReplyHiding(reply, size, {}); }

int ExchangeCommand(std::string_view payload, std::string& reply,
                    std::optional<SecretSpan> secret) {
  ExchangeScope exchange;
  if (SendCommand(payload, kFramedMode, 0, secret) != 0) return 1;
  const std::string_view secretText =
      secret ? payload.substr(std::min(secret->offset, payload.size()), secret->length) : "";
  ReadReplyHiding(reply, kReplyCapacity, secretText);
  return 0;
}

std::size_t DropStaleInput(int quietMs) {
  BoardLink& channel = Channel();
  if (!channel.IsOpen()) return 0;
  ExchangeScope exchange;
  const std::string dropped = channel.Drain(quietMs);
  if (!dropped.empty()) LogFrameLine(kStaleInputPrefix, dropped);
  DropBrokenPort();
  return dropped.size();
}

int PollReply(std::string& reply, std::size_t size) {
  ExchangeScope exchange;
  const auto count = ReadFromPort(reply, size, true);
  if (!count) return -1;
  if (*count > 0) LogFrameLine("<.- ", reply);
  DropBrokenPort();
  return static_cast<int>(*count);
}

BoardLink* OpenPort(bool quick) {
  BoardLink& channel = Channel();
  if (channel.IsOpen()) return &channel;
  link.openFailed = true;
  if (link.portName.size() < 3) {
    ShowError(kSelectPortMessage);
    return nullptr;
  }
  LogMessage(link.portName);
  if (const auto refusal = OpenOnChannel(link.portName, quick ? kQuickTimeouts : kNormalTimeouts)) {
    ShowError(std::string(kOpenFailedMessage) + link.portName);
    LogNotice(channel.Describe(link.portName) + ": " + refusal->reason);
    return nullptr;
  }
  return &channel;
}

bool PortOpenFailed() { return link.openFailed; }

void portSetReadMode() {
  LogMessage("portSetReadMode");
  ApplyTimeouts(kReadModeTimeouts);
}

void portSetPollMode() { ApplyTimeouts(kPollModeTimeouts); }

void portSetWaitMode(int seconds) { ApplyTimeouts(WaitModeTimeouts(seconds)); }

void portSetNormalMode() { ApplyTimeouts(kNormalTimeouts); }

void portSetScanMode() {}

namespace {

void ApplyModes(const LinkModes& modes) {
  if (modes.showFrames) {
    portShowFrames();
  } else {
    portHideFrames();
  }
  switch (modes.timeouts) {
    case TimeoutMode::kNormal:
      portSetNormalMode();
      break;
    case TimeoutMode::kRead:
      portSetReadMode();
      break;
    case TimeoutMode::kPoll:
      portSetPollMode();
      break;
    case TimeoutMode::kWait:
      portSetWaitMode(modes.waitSeconds);
      break;
  }
}

}  // namespace

LinkModeScope::LinkModeScope(const LinkModes& during, const LinkModes& after)
    : during_(during), after_(after) {
  ApplyModes(during_);
}

LinkModeScope::~LinkModeScope() { ApplyModes(after_); }

void LinkModeScope::Reapply() const { ApplyModes(during_); }

void portShowFrames() { link.showFramesFlag = 1; }
void portHideFrames() { link.showFramesFlag = 0; }
int ShowFramesFlag() { return link.showFramesFlag; }

int ChipEnabledFlag() { return link.chipEnabledFlag; }
void SetChipEnabledFlag(int enabled) { link.chipEnabledFlag = enabled; }

const std::string& PortName() { return link.portName; }

const std::string& LastSentFrame() { return link.sentFrame; }

void SetReplyWaitLimit(std::optional<int> ms) {
  link.replyWaitLimit = ms;
  Channel().SetReplyWaitLimit(ms);
}

void ClosePort() { Channel().Close(); }

bool PortIsOpen() { return Channel().IsOpen(); }

BoardLink& InstalledLink() { return Channel(); }

void InstallLink(BoardLink* installed) {
  Channel().Close();
  link.installed = installed;
}

void ResetLink() {
  Channel().Close();
  link = LinkState{};
}

namespace detail {
std::optional<OpenRefusal> OpenCandidatePort(const std::string& name) {
  ClosePort();
  return OpenOnChannel(name, kQuickTimeouts);
}
void StorePortName(std::string name) { link.portName = std::move(name); }
}  // namespace detail

}  // namespace corvex

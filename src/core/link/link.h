// The reader link: one command frame out, one reply in, over the board's serial port.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "link/board_link.h"

namespace corvex {

// Modes of SendCommand: framed and unframed keep the port open; any other mode is framed and
// closes the port after the write.
inline constexpr int kFramedMode = 0;
inline constexpr int kUnframedMode = 9;
inline constexpr int kFramedClosingMode = 1;

inline constexpr std::size_t kMaxPayloadLength = 2099;
inline constexpr std::size_t kReplyCapacity = 2100;

// The payload that switches the chip off, the one command allowed while it is disabled.
inline constexpr std::string_view kChipDisablePayload = "03FF";

inline constexpr std::string_view kEnableChipMessage = "Enable MXD5230";
inline constexpr const char* kOutputOverflowMessage = "Output buffer overflow at %s";
inline constexpr std::string_view kSelectPortMessage = "Select serial port";
inline constexpr std::string_view kOpenFailedMessage = "Failed to open port ";
inline constexpr std::string_view kWriteFailedMessage = "*** Write to port failed ***";
inline constexpr std::string_view kReadTimeoutMessage = "*** Read TIMEOUT ***";
inline constexpr std::string_view kStaleInputPrefix = "<-- (late, dropped) ";
// The port, then why: a hang-up or the system's words for an I/O error.
inline constexpr const char* kLinkLostMessage =
    "Lost the link on %s: %s; the next exchange opens the port again";
inline constexpr std::string_view kHangUpReason = "hang-up";

// An exchange with the board, as the shell sees it: ExchangeStarted when the outermost scope
// begins, ExchangeWaiting while the port waits on the line, ExchangeEnded when it ends. A
// command and its reply are one exchange, and so is a port search.
class ExchangeScope {
 public:
  ExchangeScope();
  ExchangeScope(const ExchangeScope&) = delete;
  ExchangeScope& operator=(const ExchangeScope&) = delete;
  ~ExchangeScope();
};

// Characters of a payload that log lines and messages show as asterisks (a password); the wire
// gets them as they are.
struct SecretSpan {
  std::size_t offset;
  std::size_t length;
};

// "01" + frame length (low byte first) + "0304" + payload + "0000". `extra` adds
// (extra + 1) / 2 to the length.
std::string BuildFrame(std::string_view payload, int extra = 0);

// Sends one command; returns 0 when it went out whole, 1 when it was refused (already shown and
// logged) or could not be written (logged), so that no one waits for a reply to it. A port that
// hung up or failed is reported once and closed, so that the next exchange opens it again; when
// the loss shows as the command is written, before a character of it went out, the port is
// opened again at once and the command written there once.
int SendCommand(std::string_view payload, int mode, int extra = 0,
                std::optional<SecretSpan> secret = std::nullopt);

// Reads one reply of at most `size` characters into `reply`; returns the number of characters
// (0 when nothing came, logged as a time-out, or when no port could be opened).
int ReadReply(std::string& reply, std::size_t size = kReplyCapacity);

// One framed command and its reply: SendCommand, then ReadReply into `reply` unless the command
// was refused (nothing could answer it; a read would only wait out its time-out or report the
// missing port again). Returns SendCommand's result. The `secret` characters show as asterisks
// in the frame line and wherever the reply line repeats them (a board that echoes).
int ExchangeCommand(std::string_view payload, std::string& reply,
                    std::optional<SecretSpan> secret = std::nullopt);

// Reads and drops what the board sent that no read is waiting for (a reply that came after its
// read gave up), until the line has been quiet for `quietMs` (0: only what is there already,
// without waiting). Logs what it dropped; returns its character count.
std::size_t DropStaleInput(int quietMs = 0);

// As ReadReply, for polling: opens the port with the quick time-outs, logs nothing when nothing
// came, and returns -1 when no port could be opened.
int PollReply(std::string& reply, std::size_t size = kReplyCapacity);

// The open port, opened first under the normal (or quick) time-outs when it is not; nullptr
// when it cannot be opened (already shown, and why logged as a notice).
BoardLink* OpenPort(bool quick);

// Whether the last time a port had to be opened, none could be (no port chosen, or the device
// refused); false again once one opens.
bool PortOpenFailed();

// Time-out sets for bulk transfers; they last until another is applied or the port reopens.
// Without an open port they do nothing.
void portSetReadMode();
void portSetPollMode();
void portSetWaitMode(int seconds);
// Back to the time-outs a port is opened with.
void portSetNormalMode();
// Stands beside the switches above but has no time-out set of its own: it changes nothing, open
// port or not, and logs nothing.
void portSetScanMode();

// The link's modes for a stretch of exchanges: where frame lines go, and which time-out set
// reads and writes run under.
enum class TimeoutMode { kNormal, kRead, kPoll, kWait };
struct LinkModes {
  bool showFrames = true;
  TimeoutMode timeouts = TimeoutMode::kNormal;
  int waitSeconds = 0;  // for kWait
};

// Sets the link's modes for a bulk transfer, through the switches below, and puts the link in
// `after` on every way out.
class LinkModeScope {
 public:
  LinkModeScope(const LinkModes& during, const LinkModes& after);
  LinkModeScope(const LinkModeScope&) = delete;
  LinkModeScope& operator=(const LinkModeScope&) = delete;
  ~LinkModeScope();

  // Sets `during` again, after an exchange inside switched a mode (a port opened afresh has
  // the normal time-outs).
  void Reapply() const;

 private:
  LinkModes during_;
  LinkModes after_;
};

// Frame lines go to the log pane and file (shown) or to the file only (hidden).
void portShowFrames();
void portHideFrames();
int ShowFramesFlag();

// While 0, every payload but the chip-disable command is refused.
int ChipEnabledFlag();
void SetChipEnabledFlag(int enabled);

// The port the link opens; set by SetPortName after a port search.
const std::string& PortName();

// The last command that went out whole, as its log line shows it (secrets masked): what a read
// that waits awaits the reply to. Empty before any.
const std::string& LastSentFrame();

// Every read of the link ends after `ms` when nothing at all has come by then, however long
// its time-outs would wait; a reply that has begun still ends after its silence. nullopt (the
// start state): the time-outs alone decide.
void SetReplyWaitLimit(std::optional<int> ms);

// Closes the port (the next exchange reopens it).
void ClosePort();

// Whether the port is open: one that was lost has been closed since.
bool PortIsOpen();

// The link every exchange goes through.
BoardLink& InstalledLink();

// Makes `installed` the link every exchange goes through (nullptr: the process's serial link),
// after closing the port of the one before. The caller keeps it alive while it is installed.
void InstallLink(BoardLink* installed);

// Back to the start state: the serial link installed, port closed, no port name, frames shown,
// chip enabled.
void ResetLink();

namespace detail {
// Opens the port `name` as the port search probes it (quick time-outs), in place of the port
// named by PortName(); nullopt when it opened.
std::optional<OpenRefusal> OpenCandidatePort(const std::string& name);
void StorePortName(std::string name);
}  // namespace detail

}  // namespace corvex

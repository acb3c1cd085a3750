// Files and messages over an activated NFC peer-to-peer link. The sender cuts a file into data
// exchanges of at most 74 bytes after a header packet "<<FILE>>" + name + ";" + size; the
// receiver polls its board on every tick of its caller's timer (20 ms), puts the bracketed
// packets back together, writes files into the receive folder and answers each packet with
// "D410" (accept) or "D411" (refuse). The page and corvex-cli both drive this code; what they
// show they learn through NfcTransferView.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvex {

namespace nfc {

inline constexpr std::size_t kFilePacketBytes = 74;
inline constexpr std::string_view kFileHeaderStart = "<<FILE>>";
// The longest header the receiver takes: its items hold at most 223 digits.
inline constexpr std::size_t kMaxHeaderLength = 111;
inline constexpr std::size_t kMaxCollectedLength = 640;
inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr std::string_view kAcceptPayload = "D410";
inline constexpr std::string_view kRefusePayload = "D411";

// SendNfcFile's status text.
inline constexpr std::string_view kSentStatus = "[DONE]";
// Unacknowledged packets, packets sent: that many of them may never have arrived.
inline constexpr const char* kLostStatus = "[LOST-%d/%d]";
inline constexpr std::string_view kFailedStatus = "[FAILED]";

inline constexpr const char* kHeaderTooLongMessage = "File name too long to send: %s";
inline constexpr std::string_view kCanNotOpenMessage = "Can not open ";  // + the file name
// The header announces the size before the first byte goes: a file whose size its system
// cannot tell (a device, a pipe, a file under /proc) would be announced falsely.
inline constexpr const char* kNotRegularFileMessage = "Can not send %s: not a regular file";
// nfc-send's line beside the summary: lost packets are not sent again, whatever "retries" says.
inline constexpr const char* kUnacknowledgedLine = "%d of %d packets unacknowledged";

// A header whose size cannot be read: the file is taken as it comes, up to its last packet.
inline constexpr std::string_view kSizeUnknown = "size unknown";
inline constexpr const char* kSaveInMessage = "Can not save received files in %s: %s";

// The idle ticks after which the receiver gives up on an open file.
inline constexpr int kIdleCloseTicks = 20;

}  // namespace nfc

// One transfer's figures, as its summary lines give them.
struct NfcSendSummary {
  std::int64_t bytesSent = 0;
  int sends = 0;
  int unacknowledged = 0;
  int seconds = 0;
  double rate = 0;
  // The reader link refused a send, or a stop request came, and the transfer ended there.
  bool refused = false;
};

// The lines a transfer's log ends with: "DONE; ..." ("INCOMPLETE; ..." when a packet went
// unacknowledged or a send was refused) and the retries.
std::array<std::string, 2> NfcSendSummaryLines(const NfcSendSummary& summary);

// A file the receiver has closed: complete, under the first free name of the form
// "stem (1).ext" when the announced one is taken, or kept as it stands with ".part" appended.
struct NfcReceivedFile {
  std::string name;                       // of what was written, in the receive folder
  std::filesystem::path path;             // what was written
  std::int64_t received = 0;              // bytes written
  std::optional<std::int64_t> announced;  // nothing: the header's size could not be read
  bool complete = false;
};

// The received file in one line: its name as written, its size, complete or partial.
std::string NfcReceivedFileText(const NfcReceivedFile& file);

// What the page (or the CLI) shows of a transfer. Every call has a default that shows nothing.
class NfcTransferView {
 public:
  NfcTransferView() = default;
  NfcTransferView(const NfcTransferView&) = delete;
  NfcTransferView& operator=(const NfcTransferView&) = delete;
  virtual ~NfcTransferView() = default;

  // NfcConnectedFlag or NfcTransmittingFlag may have changed.
  virtual void IndicatorsChanged() {}
  // The progress bar shows `percent`; ProgressHidden hides it.
  virtual void ProgressShown(int /*percent*/) {}
  virtual void ProgressHidden() {}
  // A plain message arrived: the text for the page's Data field.
  virtual void MessageReceived(std::string_view /*text*/) {}
  virtual void FileReceived(const NfcReceivedFile& /*file*/) {}
  // A received file could not be created or written: `message` names it and says why (the log
  // has it too).
  virtual void ReceiveFailed(std::string_view /*message*/) {}
  virtual void SendFinished(const NfcSendSummary& /*summary*/) {}
  // A packet of the file being sent has had its acknowledgement or its time-out: `sofar` counts
  // the bytes and packets sent up to it, of a file of `fileBytes`.
  virtual void PacketSent(const NfcSendSummary& /*sofar*/, std::int64_t /*fileBytes*/) {}
  // Bytes of the file `name` were written: `received` so far, of `announced` when its header
  // gave the size.
  virtual void BytesReceived(std::string_view /*name*/, std::int64_t /*received*/,
                             std::optional<std::int64_t> /*announced*/) {}
};

// Why the file at `path` cannot be sent although it can be opened, or nothing: it must be a
// regular file whose size tells what it holds (not a device, a pipe or a file of /proc).
std::optional<std::string> NfcFileRefusal(const std::string& path);

// SendNfcFile's result when the file cannot be opened.
inline constexpr int kNfcFileNotOpened = 9;

// Sends the file at `path` to the target. Returns kNfcFileNotOpened when the file cannot be
// opened (nothing sent, nothing shown: the caller words it), 1 when it is no regular file or the
// header would be too long for the receiver (shown, nothing sent), the reader link refused a
// send or a stop request (link/stop_request.h) ended the transfer with packets still to send,
// else 0. An acknowledgement that comes after its window counts as missing: it is waited for one
// window more and dropped, and input left over from before a packet is dropped before the packet
// goes, so that no packet takes another's acknowledgement for its own. `status` is emptied
// first; once the transfer has run it holds kSentStatus when every packet was acknowledged,
// kLostStatus when some were not (they are not sent again), kFailedStatus after a refused send
// or a stop.
int SendNfcFile(const std::string& path, NfcTransferView& view, std::string& status);

// Where the receiver reads the board's output and sends its answers.
class NfcReceiverLink {
 public:
  NfcReceiverLink() = default;
  NfcReceiverLink(const NfcReceiverLink&) = delete;
  NfcReceiverLink& operator=(const NfcReceiverLink&) = delete;
  virtual ~NfcReceiverLink() = default;

  // Up to `size` characters of what the board has output; 0 when nothing, -1 without a port.
  virtual int Read(std::string& piece, std::size_t size) = 0;
  virtual void Send(std::string_view payload) = 0;
};

// The board on the reader link's port.
class NfcPortLink final : public NfcReceiverLink {
 public:
  int Read(std::string& piece, std::size_t size) override;
  void Send(std::string_view payload) override;
};

// The target's side. Received files go into its folder (the current directory when it is
// empty), under the last component of the name the header gives.
class NfcReceiver {
 public:
  NfcReceiver(NfcTransferView& view, NfcReceiverLink& link, std::filesystem::path folder)
      : view_(view), link_(link), folder_(std::move(folder)) {}
  NfcReceiver(const NfcReceiver&) = delete;
  NfcReceiver& operator=(const NfcReceiver&) = delete;
  // A file still open is closed as it stands.
  ~NfcReceiver();

  // One tick of the receive timer.
  void Tick();

  [[nodiscard]] bool FileOpen() const { return file_ >= 0; }

  // Where the next file goes; a file already open stays where it was begun.
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

 private:
  // What a packet leads to: answered "D410", "D411" (no further item of this tick is taken),
  // or not answered at all.
  enum class Answer { kAccept, kRefuse, kNone };

  void Collect(std::string_view piece);
  // Returns false when the collected text overflowed and was dropped.
  bool ReadRestOfItem();
  void TakeItems();
  Answer TakePacket(std::string_view item);
  Answer OpenFile(std::string_view header);
  Answer AppendToFile(std::string_view bytes, bool last);
  [[nodiscard]] bool FileWhole() const;
  void CloseFile();
  void Failed(const std::string& message);
  void Refuse();
  void EndTransmitting();

  NfcTransferView& view_;
  NfcReceiverLink& link_;
  std::filesystem::path folder_;
  std::string collected_;
  bool collecting_ = false;
  int idleTicks_ = 0;
  int continuationTicks_ = 0;
  int file_ = -1;  // the partial file's descriptor while a file is open
  std::string fileName_;
  std::filesystem::path partPath_;
  std::optional<std::int64_t> expectedSize_;
  std::int64_t receivedTotal_ = 0;
  bool lastPacketTaken_ = false;
};

// Why received files cannot go into `folder` (the current directory when empty): the system's
// reason when it is missing, no folder or not writable; nothing when it will do.
std::optional<std::string> ReceiveFolderProblem(const std::string& folder);

// The last component of a received file's name, after the last "/" or "\"; nothing for ".",
// "..", an empty name or one with control characters, with the reason in `whyNot`.
std::optional<std::string> ReceivedFileName(std::string_view name, std::string& whyNot);

}  // namespace corvex

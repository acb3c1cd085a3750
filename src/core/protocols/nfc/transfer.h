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
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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

// A file the receiver has closed: complete, or kept under its name with ".part" appended.
struct NfcReceivedFile {
  std::string name;
  std::filesystem::path path;  // what was written
  std::int64_t received = 0;
  std::int64_t announced = 0;
  bool complete = false;
};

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
  virtual void SendFinished(const NfcSendSummary& /*summary*/) {}
};

// Sends the file named by NfcParams' file name to the target. Returns 9 when the file cannot be
// opened (nothing sent, nothing shown: the caller words it), 1 when the header would be too long
// for the receiver (shown, nothing sent), the reader link refused a send or a stop request
// (link/stop_request.h) ended the transfer with packets still to send, else 0. `status` is
// emptied first; once the transfer has run it holds kSentStatus when every packet was
// acknowledged, kLostStatus when some were not (they are not sent again), kFailedStatus after a
// refused send or a stop.
int SendNfcFile(NfcTransferView& view, std::string& status);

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

// The target's side. Received files go into NfcParams' folder name (the current directory when
// it is empty), under the last component of the name the header gives.
class NfcReceiver {
 public:
  NfcReceiver(NfcTransferView& view, NfcReceiverLink& link) : view_(view), link_(link) {}
  NfcReceiver(const NfcReceiver&) = delete;
  NfcReceiver& operator=(const NfcReceiver&) = delete;
  // A file still open is closed as it stands.
  ~NfcReceiver();

  // One tick of the receive timer.
  void Tick();

  [[nodiscard]] bool FileOpen() const { return file_.is_open(); }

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
  Answer AppendToFile(std::string_view bytes);
  void CloseFile();
  void Refuse();

  NfcTransferView& view_;
  NfcReceiverLink& link_;
  std::string collected_;
  bool collecting_ = false;
  int idleTicks_ = 0;
  int continuationTicks_ = 0;
  std::ofstream file_;
  std::string fileName_;
  std::filesystem::path partPath_;
  std::int64_t expectedSize_ = 0;
  std::int64_t receivedTotal_ = 0;
};

// The last component of a received file's name, after the last "/" or "\"; nothing for ".",
// "..", an empty name or one with control characters, with the reason in `whyNot`.
std::optional<std::string> ReceivedFileName(std::string_view name, std::string& whyNot);

}  // namespace corvex

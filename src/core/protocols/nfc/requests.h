// NFC peer-to-peer requests: the parameters and link state that the page, the file transfer and
// test programs share, the chip's set-up as initiator or target, and every request with its
// acknowledgement. The board finds a target itself (SDD "A001", Select "A2", Polling "44");
// every NFCIP-1 request travels inside its NFC frame command "D4" + LEN, and counts as done when
// the answer holds "[00]".
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/iso14443a/requests.h"

namespace corvex {

// Shared by the page (copied in at Set Protocol and Execute) and test programs ("flag", "set").
// The texts are checked only when a request uses them. Initially what the page shows.
struct NfcParameterBlock {
  int target = 0;
  int passive = 1;
  int speed = 0;                             // 0, 1, 2: 106, 212, 424 kbit/s
  std::string cid = "0123456789ABCDEF0123";  // NFCID3, 10 bytes
  std::string did = "01";
  std::string nad = "0";  // NAD, buffer length and general byte are kept, never sent
  std::string sendBitRate = "00";
  std::string receiveBitRate = "00";
  std::string bufferLength = "FF";
  std::string generalByte = "0";
  std::string data;        // a data exchange's text
  std::string fileName;    // the file to send
  std::string folderName;  // where received files go
  std::string uid;         // the selected UID, a display form of NfcUidTable
  std::string numberOfSlots = "00";
};

NfcParameterBlock& NfcParams();

namespace nfc {

enum Command : int {
  kSdd,
  kSelect,
  kPolling,
  kAttribute,
  kWakeUp,
  kParameterSelection,
  kDataExchange,
  kDeselect,
  kRelease,
};

inline constexpr std::size_t kMaxUids = 32;

// A data exchange's LEN byte counts at most 255 bytes: six of them are LEN itself, the command,
// the packet number and the data length.
inline constexpr std::size_t kMaxDataLength = 249;

// Bits of a data exchange's length field above the count of data digits.
inline constexpr unsigned kQuietPacketBit = 0x2000;
inline constexpr unsigned kFilePacketBit = 0x4000;
inline constexpr unsigned kMorePacketBit = 0x8000;  // a header, or a full packet that more follow
inline constexpr unsigned kDataLengthMask = 0x1FFF;

inline constexpr std::string_view kCidFieldName = "CID";
inline constexpr std::string_view kDidFieldName = "DID";
inline constexpr std::string_view kSlotsFieldName = "Number of Slots";

inline constexpr std::string_view kInvalidUidMessage = "Invalid UID";
inline constexpr std::string_view kShortDataMessage = "Short NFC data";
inline constexpr const char* kLongDataMessage = "Long NFC data (at most %d characters)";

// The acknowledgement of every NFCIP-1 request.
inline constexpr std::string_view kAcknowledged = "[00]";
// How long ReadNfcAckTimed waits for it.
inline constexpr std::chrono::milliseconds kAckWindow{100};

// One data exchange request: the packet number, the length field and the data digits after
// "D4" LEN "D416". LEN counts the bytes from itself to the end.
std::string DataExchangePayload(unsigned packetNumber, unsigned lengthField,
                                std::string_view dataDigits);

}  // namespace nfc

// kProtocolNotSet until the first SetNfcProtocol, then 1.
int NfcProtocolState();

// The link is activated; a transfer is under way. The page's two indicators show them.
int NfcConnectedFlag();
void SetNfcConnectedFlag(int connected);
int NfcTransmittingFlag();
void SetNfcTransmittingFlag(int transmitting);

// The packet number of the next data exchange, 0 to 3.
int NfcPacketCounter();
// The current packet number; the counter moves on to the next (modulo 4).
int AdvanceNfcPacketCounter();

// The targets of the last SDD or Polling, at most nfc::kMaxUids.
const std::vector<iso14443a::UidEntry>& NfcUidTable();
void SetNfcUidTable(std::vector<iso14443a::UidEntry> entries);

// The first value of the last Select answer ("20": the target is selected).
const std::string& NfcSelectionAnswer();
void SetNfcSelectionAnswer(std::string answer);

// The payload of request `index` with `packetNumber` for a data exchange; nothing after every
// failed check has been shown (then "Send aborted", except for a data text that is empty or too
// long, whose own message says it).
std::optional<std::string> BuildNfcPayload(int index, const NfcParameterBlock& params,
                                           const std::vector<iso14443a::UidEntry>& uids,
                                           int packetNumber);

// Takes the chip out of NFC with "00F" (no answer is read): a link it had is over, so
// NfcConnectedFlag is cleared.
void SendLeaveNfc();

// Configures the chip for NFC from NfcParams: initiator or target, passive or active, the bit
// rate. Returns 1 when the register write was refused, else 0.
int SetNfcProtocol();

// Builds request `index` from NfcParams, sends it and reads its answer into `reply`: the board's
// reply for SDD, Select and Polling, the acknowledgement read for the NFCIP-1 requests. Returns
// 0 when done (Deselect and Release whatever the answer), 1 otherwise: refused (already
// reported), closed gate (logged) or not acknowledged (the exchange is in the log).
int NfcExchange(int index, std::string& reply);

// Reads an acknowledgement four characters at a time into `reply`, from its last "[" to the
// "]" that ends it; true when it holds "[00]".
bool ReadNfcAck(std::string& reply);

// As ReadNfcAck, one character at a time and for at most 100 ms.
bool ReadNfcAckTimed(std::string& reply);

// Stores a new random CID in NfcParams; identifiers made within the same second differ from the
// one made before.
void GenerateCid();

// Back to the start state: parameters as the page starts, no targets, no protocol set up, flags
// and counters cleared.
void ResetNfcState();

}  // namespace corvex

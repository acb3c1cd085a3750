// 64 KiB from an NFC initiator to a target over two linked boards whose lines both run at 115200
// bit/s (--baud-pacing, which paces each board's characters both ways). This process is the
// initiator, as nfc-send runs it; corvex-cli nfc-target is the target. Prints the bytes per
// second and their ratio to a modelled floor:
//
//   floor time = for each packet, (the characters both lines must carry) / 11520 per second
//                + the receiver's 20 ms tick
//
// The characters of one packet: on the initiator's line the request frame and the "[00]" that
// acknowledges it; on the target's line the bracketed item the board reports and the frame of
// the "D410" that accepts it. A 115200 bit/s 8N1 line carries 10 bits per character, 11520
// characters a second, and a packet's characters cross the two lines one after the other. The
// target reads its board once per 20 ms tick, so an item waits for the next tick: at most a
// whole tick, on average half of one, so a transfer may run faster than this floor (a ratio
// above 1). Line ends and the boards' other answers are left out.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "bench_board.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "protocols/nfc/connect.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "text/sha256.h"

namespace {

constexpr std::size_t kFileBytes = 64 * 1024;
constexpr double kCharactersPerSecond = 115200.0 / 10;
constexpr double kTickSeconds = 0.020;
constexpr double kTargetRatio = 0.80;
constexpr int kConnectTries = 50;  // the target sets itself up meanwhile

// The seconds a packet of `digits` data digits takes at the floor.
double PacketFloorSeconds(std::size_t digits, unsigned lengthField) {
  const std::string request =
      corvex::nfc::DataExchangePayload(0, lengthField, std::string(digits, '0'));
  const std::size_t initiatorLine =
      corvex::BuildFrame(request).size() + corvex::nfc::kAcknowledged.size();
  const std::size_t item = 1 + 2 + 4 + digits + 1;  // "[" number, length field, data "]"
  const std::size_t targetLine = item + corvex::BuildFrame(corvex::nfc::kAcceptPayload).size();
  return static_cast<double>(initiatorLine + targetLine) / kCharactersPerSecond + kTickSeconds;
}

double FloorSeconds(const std::string& header, std::size_t fileBytes) {
  using namespace corvex::nfc;
  double seconds = PacketFloorSeconds(2 * header.size(), kFilePacketBit | kMorePacketBit);
  for (std::size_t sent = 0; sent < fileBytes; sent += kFilePacketBytes) {
    seconds += PacketFloorSeconds(2 * std::min(kFilePacketBytes, fileBytes - sent), kFilePacketBit);
  }
  return seconds;
}

class Retries final : public corvex::NfcTransferView {
 public:
  void SendFinished(const corvex::NfcSendSummary& summary) override { summary_ = summary; }
  [[nodiscard]] const corvex::NfcSendSummary& Summary() const { return summary_; }

 private:
  corvex::NfcSendSummary summary_;
};

}  // namespace

int main() {
  // Pacing is every board's.
  const corvex::bench::BenchBoard board({"--com", "4", "--baud-pacing"});
  if (!board.Started()) return 1;
  const std::filesystem::path dir = board.PortDirectory();
  const std::filesystem::path source = dir / "bench.bin";
  {
    std::mt19937 random(7);
    std::string bytes(kFileBytes, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(source, std::ios::binary) << bytes;
  }
  std::filesystem::create_directory(dir / "in");
  const pid_t target = corvex::bench::SpawnQuietly(
      {CORVEX_CLI_EXECUTABLE, "--port-dir", dir.string(), "--port", "COM4", "--log",
       (dir / "target.log").string(), "nfc-target", "--save-in", (dir / "in").string()});
  if (target < 0) return 1;

  corvex::SetPortDirectory(dir.string());
  corvex::SetPortName("COM3");
  corvex::SuspendLogPane();
  corvex::NfcParams().target = 0;
  corvex::SetNfcProtocol();
  bool connected = false;
  for (int i = 0; i < kConnectTries && !connected; ++i) {
    connected = corvex::ConnectNfcTarget() == corvex::NfcConnectResult::kConnected;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!connected) {
    std::fprintf(stderr, "no NFC link to the target\n");
    corvex::bench::StopProcess(target);
    return 1;
  }
  Retries view;
  std::string status;
  const auto start = std::chrono::steady_clock::now();
  const int result = corvex::SendNfcFile(source.string(), view, status);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  corvex::DisconnectNfcTarget();
  corvex::ClosePort();
  corvex::LogMessage(corvex::kLogCloseMarker);
  // The last packet's file is closed as soon as its size is reached; give the tick its time.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  corvex::bench::StopProcess(target);

  const bool intact =
      corvex::Sha256OfFile(source) == corvex::Sha256OfFile(dir / "in" / "bench.bin");
  const std::string header = "<<FILE>>bench.bin;" + std::to_string(kFileBytes);
  const double floorSeconds = FloorSeconds(header, kFileBytes);
  const double rate = static_cast<double>(kFileBytes) / seconds;
  const double floorRate = static_cast<double>(kFileBytes) / floorSeconds;
  std::printf("NFC file transfer, %zu bytes over two boards at 115200 bit/s: %s, %s\n", kFileBytes,
              status.c_str(), intact ? "received intact" : "NOT RECEIVED INTACT");
  std::printf("  %.2f s, %.0f bytes/s; retries %d of %d sends\n", seconds, rate,
              view.Summary().unacknowledged, view.Summary().sends);
  std::printf("  floor %.2f s, %.0f bytes/s; ratio %.2f (target %.2f, 0 retries)\n", floorSeconds,
              floorRate, rate / floorRate, kTargetRatio);
  return result == 0 && intact ? 0 : 1;
}

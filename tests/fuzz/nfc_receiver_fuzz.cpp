// What a target's board reports is outside input: feed any text to the NFC receiver, a piece per
// tick, and check that it answers only with its two answers and writes nothing outside its
// receive folder. Runs in a folder of its own; the receive folder is made afresh per input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::string_view kFolder = "received";
// Splits the input into what the board has by each tick; an empty piece is a quiet tick.
constexpr char kTickMark = '\xFF';

class ScriptedOutput final : public corvex::NfcReceiverLink {
 public:
  explicit ScriptedOutput(std::string_view output) : output_(output) {}

  // Whether another piece arrives; it joins whatever the receiver has not read yet.
  bool NextTick() {
    if (exhausted_) return false;
    const std::size_t mark = output_.find(kTickMark);
    unread_ += output_.substr(0, mark);
    if (mark == std::string_view::npos) {
      exhausted_ = true;
    } else {
      output_.remove_prefix(mark + 1);
    }
    return true;
  }

  [[nodiscard]] bool Drained() const { return unread_.empty(); }

  int Read(std::string& piece, std::size_t size) override {
    piece = unread_.substr(0, size);
    unread_.erase(0, piece.size());
    return static_cast<int>(piece.size());
  }

  void Send(std::string_view payload) override {
    Check(payload == corvex::nfc::kAcceptPayload || payload == corvex::nfc::kRefusePayload);
  }

 private:
  std::string_view output_;
  std::string unread_;
  bool exhausted_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  corvex::ResetNfcState();
  fs::remove_all(kFolder);
  fs::create_directory(kFolder);
  {
    corvex::NfcTransferView view;
    ScriptedOutput output(std::string_view(reinterpret_cast<const char*>(data), size));
    corvex::NfcReceiver receiver(view, output, kFolder);
    while (output.NextTick()) receiver.Tick();
    // The rest of the output is read first; then enough quiet ticks to close whatever is open.
    while (!output.Drained()) receiver.Tick();
    for (int tick = 0; tick < corvex::nfc::kIdleCloseTicks; ++tick) receiver.Tick();
    Check(!receiver.FileOpen());
  }
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // A log file may be left from builds that wrote it here.
    Check(name == kFolder || name == "rfid-reader.log");
  }
  for (const auto& entry : fs::recursive_directory_iterator(kFolder)) {
    Check(entry.is_regular_file() && entry.path().parent_path() == fs::path(kFolder));
  }
  return 0;
}

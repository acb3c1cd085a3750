/*
 * Records a session as JSON lines. Create locks and empties the file. Start writes a header line
 * and installs the recording link in front of the link installed before it. From then on every
 * call goes to that inner link; successful opens, closes, changed time-outs, writes that sent
 * something and reads each append one line. Reads are timed through a chunk observer on the inner
 * link, which fills parts_ between the clearing at the start of Read or Drain and RecordRead. A
 * failed append releases the file, and later events are dropped.
 */
#include "link/recording_link.h"

#include <array>
#include <ctime>
#include <nlohmann/json.hpp>

#include "files/write_failures.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/secret_echo.h"
#include "log/log.h"

namespace corvex {
namespace {

using Json = nlohmann::ordered_json;

// Written as the header's version, next to the format name.
constexpr int kFormatVersion = 1;

// The characters as a JSON string holds them: each byte as the character of the same code
// point, so that every byte comes back as it was.
std::string AsCodePoints(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // Bytes from 0x80 up become two-byte UTF-8 sequences of the same code point: 0xE9 gives
      // 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// Now in UTC, as "2026-12-17T22:11:28Z".
std::string UtcDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's struct rather than a shared one. The format gives 20 characters,
  // well inside the 32-byte buffer.
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text.data();
}

// One event as its line; a port or device name with bytes that are not UTF-8 gets them replaced
// rather than refused.
std::string JsonLine(const Json& event) {
  // Indent -1 dumps the event on one line, and ensure_ascii false keeps the UTF-8 as it is, so
  // each event is exactly one line of the file.
  return event.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

Json Event(long long ms) { return Json{{"ms", ms}}; }

}  // namespace

std::variant<std::unique_ptr<RecordingLink>, FileProblem> RecordingLink::Create(
    const std::string& path, std::string program) {
  auto taken = FileLock::Take(path);
  if (auto* problem = std::get_if<FileProblem>(&taken)) return std::move(*problem);
  auto& file = std::get<FileLock>(taken);
  if (const int error = file.Truncate(); error != 0) return FileProblem{path, 0, error};
  // The constructor is private, so the pointer is made with new here rather than with make_unique.
  return std::unique_ptr<RecordingLink>(new RecordingLink(std::move(file), std::move(program)));
}

RecordingLink::RecordingLink(FileLock file, std::string program)
    : file_(std::move(file)), program_(std::move(program)) {}

RecordingLink::~RecordingLink() {
  // Puts the inner link back only while this is still the installed one, so a link installed later
  // is not displaced.
  if (inner_ != nullptr && &InstalledLink() == this) InstallLink(inner_);
  // The observer captures this, so it is cleared before the recording link goes away.
  if (inner_ != nullptr) inner_->SetChunkObserver({});
}

void RecordingLink::Start(std::optional<std::string> board) {
  // A second Start changes nothing: the header and the inner link of the first one stay.
  if (inner_ != nullptr) return;
  start_ = Clock::now();
  Json header{{"format", "corvex-recording"},
              {"version", kFormatVersion},
              {"program", program_},
              {"date", UtcDate()},
              {"board", nullptr}};
  if (board) header["board"] = AsCodePoints(*board);
  Append(JsonLine(header));
  // The installed link is read before this replaces it; in the other order the recording link
  // would wrap itself.
  inner_ = &InstalledLink();
  InstallLink(this);
  // Each chunk the inner link takes is stamped with the milliseconds since start_, and RecordRead
  // uses those stamps.
  inner_->SetChunkObserver([this](std::string_view chunk) {
    parts_.push_back(Part{Elapsed(), std::string(chunk)});
  });
}

long long RecordingLink::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

std::optional<OpenRefusal> RecordingLink::Open(const std::string& portName,
                                               const TimeoutSet& timeouts) {
  // Reopening an open port goes through this Close, so the implied close is recorded first.
  if (inner_->IsOpen()) Close();
  auto refusal = inner_->Open(portName, timeouts);
  // A refused open leaves no line.
  if (refusal) return refusal;
  Json event = Event(Elapsed());
  event["open"] = portName;
  event["device"] = PortDevicePath(portName);
  Append(JsonLine(event));
  // RecordTimeouts skips a set equal to the last one recorded, and that memory survives a close,
  // so reopening with unchanged time-outs adds no time-out line.
  RecordTimeouts(timeouts);
  return std::nullopt;
}

void RecordingLink::Close() {
  if (!inner_->IsOpen()) return;
  inner_->Close();
  Json event = Event(Elapsed());
  event["close"] = true;
  Append(JsonLine(event));
}

void RecordingLink::SetTimeouts(const TimeoutSet& timeouts) {
  inner_->SetTimeouts(timeouts);
  // Time-outs set while the port is closed are not recorded here; the next Open records them.
  if (inner_->IsOpen()) RecordTimeouts(timeouts);
}

void RecordingLink::RecordTimeouts(const TimeoutSet& timeouts) {
  if (recordedTimeouts_ == timeouts) return;
  recordedTimeouts_ = timeouts;
  Json event = Event(Elapsed());
  // A five-number array in TimeoutSet order: kNormalTimeouts becomes [100,20,500,20,100].
  event["timeouts"] = {timeouts.readInterval, timeouts.readMultiplier, timeouts.readConstant,
                       timeouts.writeMultiplier, timeouts.writeConstant};
  Append(JsonLine(event));
}

bool RecordingLink::WriteShownAs(std::string_view text, std::string_view shown,
                                 std::size_t* written) {
  std::size_t count = 0;
  const bool whole = inner_->WriteShownAs(text, shown, &count);
  if (written != nullptr) *written = count;
  // Only what went out is recorded, taken from the shown form: sending 10 of 16 characters records
  // the first 10 of shown, and sending none records nothing.
  if (count > 0) {
    Json event = Event(Elapsed());
    event["write"] = AsCodePoints(shown.substr(0, count));
    Append(JsonLine(event));
  }
  return whole;
}

std::size_t RecordingLink::Read(char* buffer, std::size_t size) {
  // Parts left from an earlier read are dropped, so only this call's chunks are joined.
  parts_.clear();
  const std::size_t count = inner_->Read(buffer, size);
  // Unlike Drain, a read that returns nothing is still recorded, as an empty read at the current
  // time.
  RecordRead({buffer, count});
  return count;
}

std::string RecordingLink::Drain(int quietMs) {
  parts_.clear();
  std::string taken = inner_->Drain(quietMs);
  // Nothing drained is no reply that failed to come.
  if (!taken.empty()) RecordRead(taken);
  return taken;
}

void RecordingLink::RecordRead(std::string_view text) {
  // The whole is masked before it is cut into parts; HideEchoes keeps the length, so the parts'
  // offsets still fit.
  const std::string shown = HideEchoes(std::string(text), hiddenInReads_);
  // The event's time is the arrival of the first chunk when there was one, and now otherwise.
  Json event = Event(parts_.empty() ? Elapsed() : parts_.front().ms);
  event["read"] = AsCodePoints(shown);
  std::string joined;
  for (const Part& part : parts_) joined += part.text;
  // The parts as they arrived, masked as the whole is: a secret may span two of them.
  if (parts_.size() > 1 && joined == text) {
    Json parts = Json::array();
    std::size_t at = 0;
    for (const Part& part : parts_) {
      // Part times are relative to the first part: chunks at 1200 and 1215 ms give 0 and 15.
      parts.push_back({part.ms - parts_.front().ms,
                       AsCodePoints(std::string_view(shown).substr(at, part.text.size()))});
      at += part.text.size();
    }
    event["parts"] = std::move(parts);
  }
  parts_.clear();
  Append(JsonLine(event));
}

void RecordingLink::Append(const std::string& line) {
  // Once the file is released, events are dropped without a word.
  if (!file_.Holds()) return;
  const int error = file_.Write(line);
  if (error == 0) return;
  const FileProblem problem{file_.Path(), 0, error};
  // Releasing the file before telling makes Holds false, so this failure is told only once and
  // Recording() reports false.
  file_.Release();
  LogNotice("The recording stopped: " + problem.Message());
  TellFileProblem(problem);
}

}  // namespace corvex

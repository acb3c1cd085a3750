// A session recording: what the board answered, with its times, kept in a file to be replayed
// later (docs/recordings.md describes the file). The recording link wraps the link installed
// before it, passes everything through, and appends one line per event to the file before the
// call returns, so that a program that is killed leaves a readable recording.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "files/file_lock.h"
#include "link/board_link.h"

namespace corvex {

class RecordingLink final : public BoardLink {
 public:
  // Creates `path` for a recording made by `program` (its name and version), emptying the file
  // when it exists, or says why it cannot.
  static std::variant<std::unique_ptr<RecordingLink>, FileProblem> Create(const std::string& path,
                                                                          std::string program);

  // Puts the wrapped link back in its place (closing the port, which is recorded).
  ~RecordingLink() override;

  // Starts the recording: writes the header, naming `board` (the board's identification when it
  // is known), and installs this in place of the link installed now, which it wraps. Once only:
  // a recording that has started goes on.
  void Start(std::optional<std::string> board);

  // Whether events still reach the file: a write to it that failed has been told, and the
  // session goes on without recording.
  [[nodiscard]] bool Recording() const { return file_.Holds(); }

  std::optional<OpenRefusal> Open(const std::string& portName, const TimeoutSet& timeouts) override;
  [[nodiscard]] bool IsOpen() const override { return inner_->IsOpen(); }
  void Close() override;
  [[nodiscard]] std::string Describe(const std::string& portName) const override {
    return inner_->Describe(portName);
  }
  void SetTimeouts(const TimeoutSet& timeouts) override;
  [[nodiscard]] const TimeoutSet& Timeouts() const override { return inner_->Timeouts(); }
  void SetReplyWaitLimit(std::optional<int> ms) override { inner_->SetReplyWaitLimit(ms); }
  void SetWaitTick(std::function<void()> tick) override { inner_->SetWaitTick(std::move(tick)); }
  bool Write(std::string_view text, std::size_t* written) override {
    return WriteShownAs(text, text, written);
  }
  bool WriteShownAs(std::string_view text, std::string_view shown, std::size_t* written) override;
  std::size_t Read(char* buffer, std::size_t size) override;
  std::string Drain(int quietMs) override;
  [[nodiscard]] bool Failed() const override { return inner_->Failed(); }
  [[nodiscard]] int FailureError() const override { return inner_->FailureError(); }
  void HideInReads(std::string_view secret) override { hiddenInReads_ = secret; }

 private:
  using Clock = std::chrono::steady_clock;

  // A piece of a read as it arrived.
  struct Part {
    long long ms;
    std::string text;
  };

  RecordingLink(FileLock file, std::string program);

  [[nodiscard]] long long Elapsed() const;
  void RecordTimeouts(const TimeoutSet& timeouts);
  void RecordRead(std::string_view text);
  // Appends one line to the file; the first failure is told and ends the recording.
  void Append(const std::string& line);

  FileLock file_;
  std::string program_;
  BoardLink* inner_ = nullptr;  // the link wrapped, once started
  Clock::time_point start_;
  std::optional<TimeoutSet> recordedTimeouts_;
  std::vector<Part> parts_;  // of the read under way
  std::string hiddenInReads_;
};

}  // namespace corvex

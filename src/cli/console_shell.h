// The shell of corvex-cli: message boxes become lines on stderr ("corvex-cli: TEXT"), answered
// with their first button unless told otherwise. There is no log pane; with `verbose` its lines
// go to stderr as the pane would show them, and notices (why a port does not open, a lost link)
// go there in any case. How far long work has come, and what a long wait waits for, go to the
// progress line.
#pragma once

#include <optional>
#include <string>

#include "progress_line.h"
#include "shell/shell.h"

namespace corvex {

class ConsoleShell final : public Shell {
 public:
  ConsoleShell(bool verbose, cli::ProgressLine& progress)
      : verbose_(verbose), progress_(progress) {}

  [[nodiscard]] std::string ApplicationName() const override;
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override;
  void ShowLogPane(const std::string& text) override;
  void PortListChanged() override;
  void MessageLogged(const LogEntry& entry) override;
  void ShowSampleNumber(int number) override { sampleNumber_ = number; }
  void ExchangeStarted() override { progress_.ExchangeStarted(); }
  void ExchangeWaiting() override;
  void ExchangeEnded() override { progress_.ExchangeEnded(); }
  void PatternsCompared(std::string_view path, int compared, int total) override;
  void ProgramLineStarted(std::string_view path, int lineNumber) override;

  [[nodiscard]] cli::ProgressLine& Progress() const { return progress_; }

  // From now on boxes that offer `answer` get it; the others get their first button. OK and
  // Yes both confirm, whichever of the two a box offers.
  void AnswerBoxesWith(BoxAnswer answer) { answer_ = answer; }

  // The number a Sample Number field would show, "" before any.
  [[nodiscard]] std::string SampleNumberField() const;

  // Why what ran since the last call failed, if it did: the first error box or notice, which
  // tell a cause, or else the first failure the log alone recorded (a refusal, a time-out).
  std::optional<std::string> TakeFailure();

 private:
  bool verbose_;
  cli::ProgressLine& progress_;
  std::optional<std::string> cause_;
  std::optional<std::string> symptom_;
  std::optional<BoxAnswer> answer_;
  std::optional<int> sampleNumber_;
};

}  // namespace corvex

#include "console_shell.h"

#include <iostream>
#include <utility>

#include "link/link.h"
#include "progress_text.h"

namespace corvex {

std::string ConsoleShell::ApplicationName() const { return "corvex-cli"; }

namespace {

bool Offers(BoxButtons buttons, BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::kCancel:
      return buttons == BoxButtons::kOkCancel || buttons == BoxButtons::kYesNoCancel;
    case BoxAnswer::kNo:
      return buttons == BoxButtons::kYesNo || buttons == BoxButtons::kYesNoCancel;
    default:
      return false;
  }
}

}  // namespace

// One line each, whatever the box's caption; a multi-line text is joined with blanks.
BoxAnswer ConsoleShell::ShowMessageBox(const std::string& text, const std::string& /*caption*/,
                                       BoxButtons buttons) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::cerr << ApplicationName() << ": " << line << std::endl;
  return answer_ && Offers(buttons, *answer_) ? *answer_ : FirstButton(buttons);
}

std::string ConsoleShell::SampleNumberField() const {
  return sampleNumber_ ? std::to_string(*sampleNumber_) : std::string();
}

void ConsoleShell::ShowLogPane(const std::string& /*text*/) {}

void ConsoleShell::PortListChanged() {}

void ConsoleShell::MessageLogged(const LogEntry& entry) {
  // An error's box is on stderr already; its log line would only repeat it.
  const bool mirrored = verbose_ && !entry.paneLine.empty() && entry.kind != LogKind::kError;
  if (mirrored) {
    // As the pane shows it, line ends included (a reply's own among them), ended as a
    // terminal expects.
    std::string line(entry.paneLine);
    for (std::size_t crlf; (crlf = line.find("\r\n")) != std::string::npos;) line.erase(crlf, 1);
    std::cerr << line << std::flush;
  } else if (entry.kind == LogKind::kNotice) {
    std::cerr << ApplicationName() << ": " << entry.text << std::endl;
  }
  if (entry.kind == LogKind::kTrace) return;
  auto& kept = entry.kind == LogKind::kFailure ? symptom_ : cause_;
  if (!kept) kept = std::string(entry.text);
}

void ConsoleShell::ExchangeWaiting() { progress_.ExchangeWaiting(LastSentFrame()); }

void ConsoleShell::PatternsCompared(std::string_view path, int compared, int total) {
  if (progress_.Due()) progress_.ShowWork(cli::PatternProgressText(path, compared, total));
}

void ConsoleShell::ProgramLineStarted(std::string_view path, int lineNumber) {
  if (progress_.Due()) progress_.ShowWork(cli::ProgramLineText(path, lineNumber));
}

std::optional<std::string> ConsoleShell::TakeFailure() {
  auto symptom = std::exchange(symptom_, std::nullopt);
  auto cause = std::exchange(cause_, std::nullopt);
  return cause ? cause : symptom;
}

}  // namespace corvex

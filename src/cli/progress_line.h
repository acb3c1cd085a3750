// corvex-cli's progress line: how far long work has come, and what an exchange that has waited
// long waits for, on one terminal line redrawn in place (carriage return, the text, clear to
// the end of the line). Redrawn at most every kRedrawInterval, so that work which reports
// often costs nothing; callers ask Due() before they build a text. A line without a terminal
// (stderr no terminal, or --quiet) draws nothing at all.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace corvex::cli {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The terminal's width in columns.
  using Width = std::function<int()>;

  static constexpr std::chrono::milliseconds kRedrawInterval{250};
  // An exchange that has waited this long says what it waits for.
  static constexpr std::chrono::seconds kWaitShownAfter{2};

  // A line that draws nothing.
  ProgressLine() = default;
  // A line drawn on `terminal`.
  ProgressLine(std::streambuf& terminal, Clock clock, Width width);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Clear(); }

  [[nodiscard]] bool Enabled() const { return terminal_ != nullptr; }
  // Whether ShowWork would draw now: the line is enabled and was not drawn too recently.
  [[nodiscard]] bool Due() const;
  // The work's state, drawn at once.
  void ShowWork(std::string text);

  // An exchange with the board, as the shell is told of it; `frame` is the command whose reply
  // it awaits ("" for none). A wait's text is drawn once a second, and taken away at once when
  // the exchange ends.
  void ExchangeStarted();
  void ExchangeWaiting(std::string_view frame);
  void ExchangeEnded();

  // Erases the line, so that other output starts on an empty one; it is drawn again with the
  // next text.
  void Clear();

 private:
  void Draw();

  std::streambuf* terminal_ = nullptr;
  Clock clock_;
  Width width_;
  std::string work_;
  std::string wait_;
  bool shown_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastDraw_;
  std::optional<std::chrono::steady_clock::time_point> exchangeStart_;
};

// While it lives, everything written to `stream` first erases the progress line, so that no
// message lands in the middle of it; its destructor puts the stream's own buffer back.
class ClearsProgressLine final : public std::streambuf {
 public:
  ClearsProgressLine(std::ostream& stream, ProgressLine& line);
  ClearsProgressLine(const ClearsProgressLine&) = delete;
  ClearsProgressLine& operator=(const ClearsProgressLine&) = delete;
  ~ClearsProgressLine() override;

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char_type* text, std::streamsize count) override;
  int sync() override;

 private:
  std::ostream& stream_;
  std::streambuf* own_;
  ProgressLine& line_;
};

}  // namespace corvex::cli

/*
 * Draws a one-line progress display on a terminal streambuf, and provides a streambuf that wipes
 * that line before other output reaches its stream. ShowWork, ExchangeWaiting and ExchangeEnded
 * store their text and call Draw, which joins the work and wait texts, escapes them, cuts them to
 * the width and rewrites the line in place. Clear wipes the line only while shown_ is set. Draw
 * and Due share lastDraw_ so that callers can throttle their reports. ExchangeWaiting does nothing
 * unless ExchangeStarted ran first. ClearsProgressLine installs itself as the stream's buffer and
 * forwards everything to the buffer it replaced.
 */
#include "progress_line.h"

#include <algorithm>
#include <utility>

#include "progress_text.h"
#include "text/escaped_text.h"

namespace corvex::cli {
namespace {

constexpr std::string_view kReturn = "\r";
constexpr std::string_view kClearToEnd = "\033[K";

void Put(std::streambuf& terminal, std::string_view text) {
  terminal.sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

ProgressLine::ProgressLine(std::streambuf& terminal, Clock clock, Width width)
    : terminal_(&terminal), clock_(std::move(clock)), width_(std::move(width)) {}

bool ProgressLine::Due() const {
  // With no draw yet, lastDraw_ is empty and the line is due at once; after a draw it is due only
  // once 250 ms have passed.
  return Enabled() && (!lastDraw_ || clock_() - *lastDraw_ >= kRedrawInterval);
}

void ProgressLine::ShowWork(std::string text) {
  if (!Enabled()) return;
  work_ = std::move(text);
  Draw();
}

void ProgressLine::ExchangeStarted() {
  if (Enabled()) exchangeStart_ = clock_();
}

void ProgressLine::ExchangeWaiting(std::string_view frame) {
  // ExchangeStarted sets exchangeStart_ only on an enabled line, so a disabled line also stops
  // here.
  if (!exchangeStart_) return;
  // Truncated to whole seconds, so 2.7 s counts as 2 s and the text changes at most once a second.
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock_() - *exchangeStart_);
  if (waited < kWaitShownAfter) return;
  std::string text = WaitText(frame, waited);
  // An unchanged text is not redrawn, so the many calls in between cost no terminal output.
  if (text == wait_) return;
  wait_ = std::move(text);
  Draw();
}

void ProgressLine::ExchangeEnded() {
  exchangeStart_.reset();
  // When no wait text is shown, the line already holds only the work and needs no redraw.
  if (wait_.empty()) return;
  wait_.clear();
  Draw();
  // The work goes on at once: its next report is drawn without waiting its turn.
  lastDraw_.reset();
}

void ProgressLine::Clear() {
  if (!shown_) return;
  shown_ = false;
  Put(*terminal_, kReturn);
  Put(*terminal_, kClearToEnd);
  terminal_->pubsync();
}

// The text stays one line of printable characters, short of the terminal's last column (a
// character there would wrap the line on some terminals), so that the next carriage return
// finds its start.
void ProgressLine::Draw() {
  std::string text = work_;
  if (!work_.empty() && !wait_.empty()) text += "; ";
  // Escaping the joined text keeps both parts and the separator printable on one line.
  text = EscapedText(text + wait_);
  lastDraw_ = clock_();
  // When both texts are empty, the line is wiped rather than drawn blank; lastDraw_ is already
  // set, so Due still waits its turn.
  if (text.empty()) {
    Clear();
    return;
  }
  // Keeps the last column free and at least one character: a width of 80 keeps at most 79
  // characters, and a width of 0 or 1 keeps 1.
  text.resize(std::min(text.size(), static_cast<std::size_t>(std::max(width_() - 1, 1))));
  Put(*terminal_, kReturn);
  Put(*terminal_, text);
  Put(*terminal_, kClearToEnd);
  terminal_->pubsync();
  shown_ = true;
}

// rdbuf(this) installs this object as the stream's buffer and returns the old one, which own_
// keeps for forwarding and for the destructor.
ClearsProgressLine::ClearsProgressLine(std::ostream& stream, ProgressLine& line)
    : stream_(stream), own_(stream.rdbuf(this)), line_(line) {}

ClearsProgressLine::~ClearsProgressLine() { stream_.rdbuf(own_); }

ClearsProgressLine::int_type ClearsProgressLine::overflow(int_type character) {
  // EOF here is a flush with nothing to write; it is answered with a non-EOF value and leaves the
  // line alone.
  if (traits_type::eq_int_type(character, traits_type::eof()))
    return traits_type::not_eof(character);
  line_.Clear();
  // No put area is set, so every single character comes through overflow; Clear costs nothing once
  // shown_ is false.
  return own_->sputc(traits_type::to_char_type(character));
}

std::streamsize ClearsProgressLine::xsputn(const char_type* text, std::streamsize count) {
  // A bulk write clears the line once and then passes the whole text on.
  line_.Clear();
  return own_->sputn(text, count);
}

// Flushes go to the replaced buffer, so std::endl and flush still reach the terminal.
int ClearsProgressLine::sync() { return own_->pubsync(); }

}  // namespace corvex::cli

#include "log/log_pane_text.h"

#include <algorithm>

namespace corvex {
namespace {

// What "Clear Log" leaves in the pane until the next message.
const std::string& ClearedPane() {
  static const std::string text = " ";
  return text;
}

}  // namespace

int LogPaneTextModel::CountLines(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void LogPaneTextModel::Add(std::string_view line) {
  if (CountLines(Shown()) > kMaxLines) {
    // The 13 oldest lines go, each with its CR LF; a line feed left in front would show as a
    // blank first line. Without 13 CRs (lines broken by bare LFs) everything goes.
    std::size_t cut = 0;
    for (int dropped = 0; dropped < kDroppedLines && cut != std::string::npos; ++dropped) {
      cut = text_.find('\r', cut);
      if (cut != std::string::npos) {
        ++cut;
      }
    }
    if (cut < text_.size() && text_[cut] == '\n') {
      ++cut;
    }
    text_.erase(0, cut);
  }
  if (firstLine_) {
    firstLine_ = false;
    text_ = line;
  } else {
    text_ += line;
  }
  cleared_ = false;
}

void LogPaneTextModel::Clear() {
  text_.clear();
  cleared_ = true;
}

const std::string& LogPaneTextModel::Shown() const { return cleared_ ? ClearedPane() : text_; }

void LogPaneTextModel::Reset() { *this = LogPaneTextModel(); }

}  // namespace corvex

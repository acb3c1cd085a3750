/*
 * Splits a log into CR LF lines and strips each line's time stamp up to its first tab. A first
 * line whose text after the tab starts with kLogFileHeading is the file heading, which LogTexts
 * skips and LogFileHeading returns.
 */
#include "log_lines.h"

#include "log/log.h"

namespace corvex::testing {
namespace {

// Where the first line ends, when it is a file's heading; 0 otherwise.
std::size_t HeadingEnd(const std::string& log) {
  const std::size_t tab = log.find('\t');
  const std::size_t end = log.find("\r\n");
  // A tab beyond the first CR LF means the first line has no tab, so it is no heading.
  if (tab == std::string::npos || end == std::string::npos || tab > end) return 0;
  return log.compare(tab + 1, kLogFileHeading.size(), kLogFileHeading) == 0 ? end + 2 : 0;
}

}  // namespace

std::string LogFileHeading(const std::string& log) {
  const std::size_t end = HeadingEnd(log);
  if (end == 0) return "";
  const std::size_t tab = log.find('\t');
  // Length runs from after the tab up to the CR, e.g. "T\tLog file x\r\n": tab 1, end 14, length
  // 10, "Log file x".
  return log.substr(tab + 1, end - 2 - tab - 1);
}

std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::size_t start = HeadingEnd(log);
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      texts.push_back("<unended>" + log.substr(start));
      break;
    }
    const std::string line = log.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    // A line with no tab is kept whole.
    texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    start = end + 2;
  }
  return texts;
}

}  // namespace corvex::testing

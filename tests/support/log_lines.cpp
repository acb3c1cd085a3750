#include "log_lines.h"

namespace corvex::testing {

std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      texts.push_back("<unended>" + log.substr(start));
      break;
    }
    const std::string line = log.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    start = end + 2;
  }
  return texts;
}

}  // namespace corvex::testing

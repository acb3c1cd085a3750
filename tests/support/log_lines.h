// Reading back what the log wrote.
#pragma once

#include <string>
#include <vector>

namespace corvex::testing {

// The message texts of a log (file or pane): each line's text after its time stamp and tab.
// Every line must end with CR LF; a line that does not is returned whole, marked "<unended>".
std::vector<std::string> LogTexts(const std::string& log);

}  // namespace corvex::testing

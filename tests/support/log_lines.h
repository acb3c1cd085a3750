// Reading back what the log wrote.
#pragma once

#include <string>
#include <vector>

namespace corvex::testing {

// The message texts of a log (file or pane): each line's text after its time stamp and tab,
// without a file's first line, which names the file (LogFileHeading returns that one).
// Every line must end with CR LF; a line that does not is returned whole, marked "<unended>".
std::vector<std::string> LogTexts(const std::string& log);

// The text of a log file's first line when it names the file ("Log file /full/path"), else "".
std::string LogFileHeading(const std::string& log);

}  // namespace corvex::testing

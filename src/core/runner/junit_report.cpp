/*
 * Builds a JUnit XML report from the loaded program and the result of one run. TestCases turns the
 * error counters, the program files and the run itself into a flat list of TestCase records. Each
 * CheckFailure goes to its counter's case or, when it has no counter, to its file's case.
 * AppendTestCase writes each record, and Escaped makes every name and message fit for XML.
 * JUnitReport counts the failed and errored cases and writes the same totals on both the
 * testsuites and testsuite elements.
 */
#include "runner/junit_report.h"

#include <string_view>
#include <vector>

#include "text/format_text.h"

namespace corvex {
namespace {

// The length of the UTF-8 sequence at the front of `text`, 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view text) {
  // The caller must pass non-empty text. Lead bytes 0x80–0xC1 and 0xF5–0xFF match no range below,
  // so they give 0; this covers stray continuation bytes and the always-overlong 0xC0 and 0xC1
  // leads.
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut short by the end of the text counts as invalid, not as a shorter sequence.
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t index = 1; index < length; ++index) {
    if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80) return 0;
  }
  // Only the second byte decides these cases. For example, E0 9F BF would encode U+07FF in three
  // bytes and is rejected by second < 0xA0.
  const auto second = static_cast<unsigned char>(text[1]);
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// `text` fit for XML content or a quoted attribute value.
std::string Escaped(std::string_view text) {
  std::string escaped;
  // Each pass consumes either one whole valid multi-byte sequence or exactly one byte.
  while (!text.empty()) {
    const char c = text.front();
    const std::size_t length = Utf8SequenceLength(text);
    // Valid non-ASCII characters are copied byte for byte.
    if (length > 1) {
      escaped.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    text.remove_prefix(1);
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      // Newline and tab become character references so that XML attribute-value normalization does
      // not turn them into spaces.
      case '\n':
        escaped += "&#10;";
        break;
      case '\t':
        escaped += "&#9;";
        break;
      default:
        // A byte is kept only if it is printable ASCII. Other control characters such as '\r', DEL
        // and invalid bytes (all ≥ 0x80, so no case above matched them) become '?'.
        escaped += length == 1 && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
        break;
    }
  }
  return escaped;
}

// One JUnit testcase. A non-empty error makes it an error case, and AppendTestCase then writes no
// failure element for it.
struct TestCase {
  std::string name;
  std::string className;
  std::vector<std::string> failures;  // one text per failed check
  std::string error;                  // why the run stopped early
};

std::string FailureText(const ProgramStore& program, const CheckFailure& failure) {
  const ProgramLine& line = program.lines.at(static_cast<std::size_t>(failure.lineIndex));
  std::string text =
      FormatText("%s:%d: ", program.files.at(static_cast<std::size_t>(line.fileIndex)).path.c_str(),
                 line.lineNumber);
  if (failure.messages.empty()) return text + line.text;
  for (std::size_t index = 0; index < failure.messages.size(); ++index) {
    text += (index == 0 ? "" : "; ") + failure.messages[index];
  }
  return text;
}

// An empty reason means the run case passes. Only a completed run gives one, and so does any value
// outside the listed enumerators.
std::string StopReason(RunEnd end) {
  switch (end) {
    case RunEnd::kCancelled:
      return "stopped by Cancel";
    case RunEnd::kSendFailed:
      return "stopped: a command could not be sent";
    case RunEnd::kInterrupted:
      return "interrupted by a signal";
    case RunEnd::kCompleted:
      break;
  }
  return {};
}

// Cases come in a fixed order: one per counter at the counter's own index, then one per file
// starting at firstFileCase + fileIndex, then the run case last.
std::vector<TestCase> TestCases(const ProgramStore& program, const RunResult& result) {
  // The program must have at least one file; JUnitReport checks this before calling.
  const std::string& mainPath = program.files.front().path;
  std::vector<TestCase> cases;
  for (const ErrorCounter& counter : program.counters) {
    cases.push_back({counter.prefix + counter.name,
                     program.files.at(static_cast<std::size_t>(counter.fileIndex)).path,
                     {},
                     {}});
  }
  const std::size_t firstFileCase = cases.size();
  for (const ProgramFile& file : program.files) {
    cases.push_back({std::string(kFileTestCaseName), file.path, {}, {}});
  }
  for (const CheckFailure& failure : result.failures) {
    // For example, with 3 counters a failure with counterIndex -1 and fileIndex 1 lands in case 3
    // + 1 = 4.
    const std::size_t index = failure.counterIndex >= 0
                                  ? static_cast<std::size_t>(failure.counterIndex)
                                  : firstFileCase + static_cast<std::size_t>(failure.fileIndex);
    cases.at(index).failures.push_back(FailureText(program, failure));
  }
  // The run case is always added, so it always counts as a test even when it passes.
  TestCase run{std::string(kRunTestCaseName), mainPath, {}, StopReason(result.end)};
  // The stop location is added only for an early end with a known line. For example, "stopped by
  // Cancel" becomes "stopped by Cancel at main.prg:40".
  if (result.end != RunEnd::kCompleted && result.lineIndex >= 0) {
    const ProgramLine& line = program.lines.at(static_cast<std::size_t>(result.lineIndex));
    run.error += FormatText(" at %s:%d",
                            program.files.at(static_cast<std::size_t>(line.fileIndex)).path.c_str(),
                            line.lineNumber);
  }
  cases.push_back(std::move(run));
  return cases;
}

// A passing case is written as a self-closing element. In the cases TestCases builds, only the run
// case can carry an error, and it never has failures.
void AppendTestCase(std::string& xml, const TestCase& test) {
  xml += "    <testcase name=\"" + Escaped(test.name) + "\" classname=\"" +
         Escaped(test.className) + "\"";
  if (test.failures.empty() && test.error.empty()) {
    xml += "/>\n";
    return;
  }
  xml += ">\n";
  if (!test.error.empty()) {
    xml += "      <error message=\"" + Escaped(test.error) + "\" type=\"stopped\"/>\n";
  } else {
    // A single failure uses its own text as the message, and several give a count such as "3
    // checks failed". The element body then lists every failure, each ending with an escaped
    // newline.
    const std::string summary = test.failures.size() == 1
                                    ? test.failures.front()
                                    : FormatText("%zu checks failed", test.failures.size());
    xml += "      <failure message=\"" + Escaped(summary) + R"(" type="check">)";
    for (const std::string& failure : test.failures) xml += Escaped(failure) + "&#10;";
    xml += "</failure>\n";
  }
  xml += "    </testcase>\n";
}

}  // namespace

std::string JUnitReport(const ProgramStore& program, const RunResult& result, double seconds) {
  // With no files there is no main path to name the suite, so the result is an empty string.
  if (program.files.empty()) return {};
  const std::vector<TestCase> cases = TestCases(program, result);
  std::size_t failures = 0;
  std::size_t errors = 0;
  // Each case counts at most once, and an error takes precedence over failures.
  for (const TestCase& test : cases) {
    if (!test.error.empty()) {
      ++errors;
    } else if (!test.failures.empty()) {
      ++failures;
    }
  }
  const std::string name = Escaped(program.files.front().path);
  const std::string counts =
      FormatText(R"( tests="%zu" failures="%zu" errors="%zu")", cases.size(), failures, errors);
  // Seconds are written with three decimals, so 1.23456 becomes "1.235".
  const std::string time = FormatText(" time=\"%.3f\"", seconds);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"" + name + "\"" + counts + time + ">\n";
  // The totals are repeated on the testsuite element, which alone carries skipped="0".
  xml += "  <testsuite name=\"" + name + "\"" + counts + " skipped=\"0\"" + time + ">\n";
  for (const TestCase& test : cases) AppendTestCase(xml, test);
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace corvex

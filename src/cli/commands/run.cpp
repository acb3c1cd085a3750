// run: a test program, loaded and checked before anything is sent, then run as the window's
// "Run TP" runs it, with the same log and report files.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/commands.h"
#include "files/file_lock.h"
#include "files/write_failures.h"
#include "json_output.h"
#include "program/program_loader.h"
#include "reports/reports.h"
#include "runner/junit_report.h"
#include "runner/program_runner.h"
#include "script/program_store.h"
#include "session.h"
#include "stop_signals.h"

namespace corvex::cli {
namespace {

constexpr std::array kRunOptions = {
    OptionSpec{.name = "--answer",
               .valueName = "ANSWER",
               .description = "answer boxes that offer it with ANSWER: ok, yes (the default), no "
                              "or cancel (cancel stops the run at its first question)"},
    OptionSpec{.name = "--junit",
               .valueName = "FILE",
               .description = "also write the run as JUnit XML: one test case per error counter, "
                              "one per program file for the checks outside any counter"},
    OptionSpec{.name = kJsonOption.name,
               .valueName = "",
               .description = "print a summary of the run as one JSON object on stdout"},
};

struct NamedAnswer {
  std::string_view name;
  BoxAnswer answer;
};

constexpr std::array<NamedAnswer, 4> kAnswers = {{{"ok", BoxAnswer::kOk},
                                                  {"yes", BoxAnswer::kYes},
                                                  {"no", BoxAnswer::kNo},
                                                  {"cancel", BoxAnswer::kCancel}}};

struct RunRequest {
  std::string programFile;
  std::optional<BoxAnswer> answer;
  std::optional<std::string> junitFile;
  bool json = false;
};

std::string_view RunEndName(RunEnd end) {
  switch (end) {
    case RunEnd::kCancelled:
      return "cancelled";
    case RunEnd::kSendFailed:
      return "send failed";
    case RunEnd::kInterrupted:
      return "interrupted";
    case RunEnd::kCompleted:
      break;
  }
  return "completed";
}

// The run in one object: its sample, the checks that failed in all and per error counter, the
// report files it wrote, how it ended and the exit status.
void PrintSummary(const RunRequest& request, const RunResult& result, bool junitWritten,
                  int status) {
  const std::vector<ErrorCounter>& programCounters = Program().counters;
  std::vector<int> failed(programCounters.size(), 0);
  for (const CheckFailure& failure : result.failures) {
    if (failure.counterIndex >= 0) ++failed.at(static_cast<std::size_t>(failure.counterIndex));
  }
  JsonObject counters = JsonObject::object();
  for (std::size_t index = 0; index < programCounters.size(); ++index) {
    counters[programCounters[index].prefix + programCounters[index].name] = failed[index];
  }
  JsonObject reports = JsonObject::array();
  for (const std::string_view name : ReportFilesWritten()) reports.push_back(name);
  if (junitWritten) reports.push_back(*request.junitFile);
  PrintJson({{"program", request.programFile},
             {"sample", result.sample},
             {"errors", result.failures.size()},
             {"counters", counters},
             {"reports", reports},
             {"end", RunEndName(result.end)},
             {"status", status}});
}

// Whole or not at all: a reader never finds half a report.
bool WriteJUnit(const std::string& fileName, const std::string& xml) {
  const int error = ReplaceFile(fileName, xml);
  if (error == 0) return true;
  std::cerr << "corvex-cli: cannot write the JUnit report '" << fileName
            << "': " << std::strerror(error) << '\n';
  return false;
}

int RunProgram(const RunRequest& request, Session& session) {
  if (request.answer) session.Shell().AnswerBoxesWith(*request.answer);
  const StopSignals signals;
  const auto reports = ReportFilesHold::Take(Program());
  if (const auto* problem = std::get_if<FileProblem>(&reports)) {
    std::cerr << "corvex-cli: " << problem->Message() << '\n';
    return kExitUsage;
  }
  // The number was read when the program loaded, before the hold: a station that ran in this
  // folder in between has moved it on.
  if (std::get<ReportFilesHold>(reports).Holds() && !session.Shell().SampleNumberField().empty()) {
    session.Shell().ShowSampleNumber(ReadSampleNumberFile().value_or(1));
  }
  // Without a board the program still runs, up to its first command (which is refused).
  static_cast<void>(session.ChoosePort());
  const auto start = std::chrono::steady_clock::now();
  // A self-pacing demonstration runs as if its "Self Pace Demo" box were checked.
  const RunResult result =
      RunTestProgram({session.Shell().SampleNumberField(), Program().selfPace});
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  int status = result.end != RunEnd::kCompleted ? kExitStopped
               : result.failures.empty()        ? kExitDone
                                                : kExitFailed;
  const bool junitWritten =
      request.junitFile &&
      WriteJUnit(*request.junitFile, JUnitReport(Program(), result, seconds.count()));
  if (request.junitFile && !junitWritten && status == kExitDone) status = kExitFailed;
  const bool interrupted = StopSignals::Requested();
  // A report file that failed to write is no success either; the program's end says so too.
  if (interrupted) status = kExitStopped;
  if (status == kExitDone && WriteFailureCount() > 0) status = kExitFailed;
  if (request.json) PrintSummary(request, result, junitWritten, status);
  return interrupted ? FinishInterrupted() : status;
}

// Loads the program here, so that a program with errors exits 2 before any port is searched.
std::variant<CommandRun, UsageError> ParseRun(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'run' takes 1 argument"};
  RunRequest request;
  request.programFile = arguments.Operands().front();
  request.json = arguments.Has(kJsonOption.name);
  if (const auto answer = arguments.Value("--answer")) {
    const auto* named =
        std::find_if(kAnswers.begin(), kAnswers.end(),
                     [&](const NamedAnswer& entry) { return entry.name == *answer; });
    if (named == kAnswers.end()) {
      return UsageError{"'--answer' takes ok, yes, no or cancel, not '" + *answer + "'"};
    }
    request.answer = named->answer;
  }
  request.junitFile = arguments.Value("--junit");
  const LoadResult load = LoadTestProgram(request.programFile);
  // The loader has shown what is wrong.
  if (!load.kept || load.refusedModuleLines > 0) return UsageError{"", false};
  return CommandRun([request](Session& session) { return RunProgram(request, session); });
}

}  // namespace

constinit const Command kRunCommand = {
    .name = "run",
    .operands = "PROGRAM.tp",
    .summary = "run a test program as the window's \"Run TP\" does",
    .help =
        "Loads the test program PROGRAM.tp with the files it includes and checks every line;\n"
        "any error (shown on stderr, as the window would show it) exits 2 before a port is\n"
        "searched or anything sent. Then the program runs as the window's \"Run TP\" runs it:\n"
        "the same log file, and the report files VELTA-report.txt, VELTA-errors.csv and\n"
        "VELTA-sample-no.txt in the current directory. Each message box is a line on stderr,\n"
        "\"corvex-cli: TEXT\", answered with OK or Yes.\n"
        "\n"
        "With --json, the run ends with one line: {\"program\": \"PROGRAM.tp\", \"sample\": the\n"
        "sample number it began with, \"errors\": the checks that failed, \"counters\": {each\n"
        "error counter: its failed checks}, \"reports\": [the report files written, the JUnit\n"
        "report among them], \"end\": completed, cancelled, send failed or interrupted,\n"
        "\"status\": the exit status}.\n",
    .options = kRunOptions,
    .notes =
        "SIGINT or SIGTERM stops the run once the exchange under way has ended: the log\n"
        "says so and is closed, and the JUnit report counts the stop as an error. A second\n"
        "signal ends the program at once.\n"
        "\n"
        "Exit status: 0 when no check failed, 1 when a check failed or a report file could\n"
        "not be written, 2 when the program did not load or its report files cannot be\n"
        "taken (another station holds them, the folder refuses them),\n"
        "3 when the run stopped early (a command that could not be sent, Cancel, a signal).\n",
    .parse = &ParseRun,
};

}  // namespace corvex::cli

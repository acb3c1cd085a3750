// What the user of corvex-cli sees when the line to the board misbehaves: replies dropped,
// garbled, split in two or late, and a board that exits in the middle of a run. One table per
// feature, each row naming the fault (corvex-board's fault options) and what comes of it: the
// exit status, the messages, the files written. Every row also ends within its time-outs, and
// every log it leaves is whole, its last lines the last thing that happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "board_process.h"
#include "interactive_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"
#include "text/sha256.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples";
const fs::path kFindTagsField = kExamples / "scenarios" / "find-tags.json";

// Every read that gets nothing at all ends after this, rather than after the 42.5 s that the
// normal time-outs allow a dropped reply; a reply that has begun still ends after its silence.
constexpr const char* kReplyWaitMs = "300";
// Many times what any row takes: a program still running then hangs, and is killed.
constexpr std::chrono::milliseconds kWatchdog(20000);

class LineFaultTest : public ::testing::Test {
 protected:
  // The board on COM3 with a row's options (its fault), serving SCENARIO when one is given.
  void StartBoard(const std::vector<std::string>& rowOptions, const fs::path& scenario = {}) {
    std::vector<std::string> options;
    if (!scenario.empty()) options = {"--scenario", scenario.string()};
    options.insert(options.end(), rowOptions.begin(), rowOptions.end());
    board.emplace(dir.Path(), 3, options);
    device = fs::read_symlink(board->LinkPath()).string();
  }

  // corvex-cli on the board's port, its reads cut short as above.
  [[nodiscard]] testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string(), "--port", "COM3",
                                         "--reply-timeout", kReplyWaitMs});
    auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments, std::nullopt, kWatchdog);
    EXPECT_FALSE(result.timedOut) << "corvex-cli still ran after " << kWatchdog.count() << " ms";
    return result;
  }

  // `text` with "{link}" standing for the link of the board's port and "{device}" for the
  // device it led to while the board ran.
  [[nodiscard]] std::string WithLink(std::string text) const {
    for (const auto& [name, value] :
         {std::pair<std::string_view, std::string>{"{link}", (dir.Path() / "COM3").string()},
          {"{device}", device}}) {
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
        text.replace(at, name.size(), value);
      }
    }
    return text;
  }
  [[nodiscard]] std::vector<std::string> WithLink(std::vector<std::string> lines) const {
    for (std::string& line : lines) line = WithLink(line);
    return lines;
  }

  // The log's message texts; every line of it must be whole.
  [[nodiscard]] std::vector<std::string> WholeLog(
      const std::string& name = "rfid-reader.log") const {
    const std::string log = dir.ReadFile(name);
    EXPECT_FALSE(log.empty()) << name;
    std::vector<std::string> texts = testing::LogTexts(log);
    EXPECT_THAT(texts, Not(Contains(StartsWith("<unended>")))) << name;
    return texts;
  }

  // The log is whole and its last lines are `end` ("{link}" as in WithLink).
  void ExpectLogEnd(const std::vector<std::string>& end,
                    const std::string& name = "rfid-reader.log") const {
    const std::vector<std::string> log = WholeLog(name);
    ASSERT_GE(log.size(), end.size()) << name;
    EXPECT_THAT(std::vector<std::string>(log.end() - static_cast<long>(end.size()), log.end()),
                ElementsAreArray(WithLink(end)))
        << name;
  }

  testing::TempDir dir;
  std::optional<testing::BoardProcess> board;
  std::string device;
};

// What a board that exits leaves the host to say: its line hung up. Its link is gone by then;
// the line names the device the port was opened on.
const std::string kLost =
    "Lost the link on COM3 ({link} -> {device}): hang-up; the next exchange opens the port again";

// ---------------------------------------------------------------------------------------------
// One-shot commands of the protocol modules and the register commands.

struct CommandRow {
  const char* name;
  std::vector<std::string> fault;
  std::vector<std::string> command;
  int exitStatus;
  std::string out;
  std::string err;
  std::vector<std::string> logEnd;
};
void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

class CommandFaultTest : public LineFaultTest, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(CommandFaultTest, EndsWithTheMessagesAndAWholeLog) {
  const CommandRow& row = GetParam();
  StartBoard(row.fault, kFindTagsField);
  const auto result = Cli(row.command);
  EXPECT_EQ(result.exitStatus, row.exitStatus) << result.err;
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, WithLink(row.err));
  ExpectLogEnd(row.logEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, CommandFaultTest,
    ::testing::Values(
        // Set Protocol takes four exchanges; the fifth reply is the inventory's.
        CommandRow{"Iso15693InventoryReplyDropped",
                   {"--drop-every", "5"},
                   {"module", "15693", "set data_coding_mode 4", "set_protocol", "inventory"},
                   1,
                   "\n\n\n",
                   "corvex-cli: line 3 'inventory': *** Read TIMEOUT ***\n",
                   {"--> 010B000304140401000000", "*** Read TIMEOUT ***"}},
        // Line noise leaves no bracket standing, so no tag either: the line prints what came, as
        // the log shows it.
        CommandRow{"Iso14443aAnticollisionReplyGarbled",
                   {"--garble-every", "5"},
                   {"module", "14443A", "set_protocol", "anticollision"},
                   0,
                   "\nZ0033225555\\Z15@0C38GB2E5D4G715\\Z190033C2225544@@7766998@12\\\n",
                   "",
                   {"--> 0109000304A0010000",
                    "<-- Z0033225555\\Z15@0C38GB2E5D4G715\\Z190033C2225544@@7766998@12\\", ""}},
        // Pieces closer than the 100 ms of silence that end a reply make one reply.
        CommandRow{"Iso14443bRequestReplySplit",
                   {"--split-gap", "40"},
                   {"module", "14443B", "set_protocol", "request"},
                   0,
                   "\n[501122334400000001008111][50A1B2C3D412ABCD02917183]\n",
                   "",
                   {"--> 0109000304B0040000",
                    "<-- [501122334400000001008111][50A1B2C3D412ABCD02917183]", ""}},
        CommandRow{"FelicaPollingRepliesDelayed",
                   {"--delay", "150"},
                   {"module", "FELICA", "set_protocol", "set number_of_slots 01", "polling"},
                   0,
                   "\n\n[120101020304050607081112131415161718]\n",
                   "",
                   {"--> 010900030444010000", "<-- [120101020304050607081112131415161718]", ""}},
        // The hang-up ends the wait for the reply at once; no time-out is claimed.
        CommandRow{"RegisterBlockBoardExitsUnanswered",
                   {"--drop-every", "1", "--exit-after", "1"},
                   {"send", "130407"},
                   1,
                   "",
                   "corvex-cli: " + kLost + "\ncorvex-cli: no reply from the board on COM3\n",
                   {"--> 010A0003041304070000", "COM3", kLost}},
        CommandRow{"Iso15693BoardExitsDuringSetProtocol",
                   {"--exit-after", "2"},
                   {"module", "15693", "set data_coding_mode 4", "set_protocol", "inventory"},
                   1,
                   "\n\n\n",
                   "corvex-cli: " + kLost +
                       "\n"
                       "corvex-cli: Failed to open port COM3\n"
                       "corvex-cli: COM3 ({link}): missing\n"
                       "corvex-cli: line 2 'set_protocol': " +
                       kLost +
                       "\n"
                       "corvex-cli: Failed to open port COM3\n"
                       "corvex-cli: COM3 ({link}): missing\n"
                       "corvex-cli: line 3 'inventory': Failed to open port COM3\n",
                   {"--> 010B000304140401000000", "COM3", "Failed to open port COM3",
                    "COM3 ({link}): missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A Find tags search: each protocol's poll is its set-up (two exchanges) and its request.

const std::string kFound15693 = "15693 3 E004015000A1B2C1 E007000012345678 E016000000C0FFEC\n";
const std::string kFound14443A = "14443A 3 11223344 04A1B2C3D4E5F6 0811223344556677889A\n";
const std::string kFound14443B = "14443B 2 11223344 A1B2C3D4\n";
const std::string kFoundFeliCa = "FeliCa 1 0102030405060708\n";

struct FindRow {
  const char* name;
  std::vector<std::string> fault;
  std::vector<std::string> options;
  int exitStatus;
  std::string out;
  // The lines of stderr that name a failed poll or say why the search stopped, in order.
  std::vector<std::string> named;
  std::vector<std::string> logEnd;
};
void PrintTo(const FindRow& row, std::ostream* os) { *os << row.name; }

class FindFaultTest : public LineFaultTest, public ::testing::WithParamInterface<FindRow> {};

TEST_P(FindFaultTest, EndsWithTheRoundsPrintedAndTheFailedPollsNamed) {
  const FindRow& row = GetParam();
  StartBoard(row.fault, kFindTagsField);
  std::vector<std::string> command = {"find"};
  command.insert(command.end(), row.options.begin(), row.options.end());
  const auto result = Cli(command);
  EXPECT_EQ(result.exitStatus, row.exitStatus) << result.err;
  EXPECT_EQ(result.out, row.out);
  std::vector<std::string> named;
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) {
    if (line.starts_with("corvex-cli: round ") || line.starts_with("corvex-cli: stopped")) {
      named.push_back(line);
    }
  }
  EXPECT_THAT(named, ElementsAreArray(WithLink(row.named))) << result.err;
  ExpectLogEnd(row.logEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Search, FindFaultTest,
    ::testing::Values(
        // Every sixth reply: the requests of ISO 14443A and FeliCa go unanswered. A poll that no
        // reply reached failed; it does not pass for a field without tags.
        FindRow{"RequestRepliesDropped",
                {"--drop-every", "6"},
                {},
                1,
                kFound15693 + "14443A 0\n" + kFound14443B + "FeliCa 0\n",
                {"corvex-cli: round 1, 14443A: *** Read TIMEOUT ***",
                 "corvex-cli: round 1, FeliCa: *** Read TIMEOUT ***"},
                {"--> 010900030444000000", "*** Read TIMEOUT ***"}},
        // A reply did come; what it held was no tag.
        FindRow{"RequestRepliesGarbled",
                {"--garble-every", "6"},
                {},
                0,
                kFound15693 + "14443A 0\n" + kFound14443B + "FeliCa 0\n",
                {},
                {"--> 010900030444000000", "<-- Z031010131215141716190003020504070609\\", ""}},
        FindRow{"RepliesSplit",
                {"--split-gap", "40"},
                {"--protocols", "15693,FeliCa"},
                0,
                kFound15693 + kFoundFeliCa,
                {},
                {"--> 010900030444000000", "<-- [120101020304050607081112131415161718]", ""}},
        FindRow{"RepliesDelayed",
                {"--delay", "150"},
                {"--protocols", "15693,FeliCa"},
                0,
                kFound15693 + kFoundFeliCa,
                {},
                {"--> 010900030444000000", "<-- [120101020304050607081112131415161718]", ""}},
        // The seventh text, the set-up of ISO 14443B, is the board's last. A search without end
        // ends anyway once a whole round could send nothing.
        FindRow{"BoardExitsDuringAnEndlessSearch",
                {"--exit-after", "7"},
                {"--rounds", "0"},
                1,
                kFound15693 + kFound14443A + "14443B 0\nFeliCa 0\n" +
                    "15693 0\n14443A 0\n14443B 0\nFeliCa 0\n",
                {"corvex-cli: round 1, 14443B: " + kLost,
                 "corvex-cli: round 1, FeliCa: Failed to open port COM3",
                 "corvex-cli: round 2, 15693: Failed to open port COM3",
                 "corvex-cli: round 2, 14443A: Failed to open port COM3",
                 "corvex-cli: round 2, 14443B: Failed to open port COM3",
                 "corvex-cli: round 2, FeliCa: Failed to open port COM3",
                 "corvex-cli: stopped after 2 rounds: the board cannot be reached"},
                // The FeliCa set-up ends at its first write.
                {"--> 010A0003041001210000", "COM3", "Failed to open port COM3",
                 "COM3 ({link}): missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A test program with its report files: a sample whose register checks live in an included
// file with an error counter of its own.

constexpr const char* kProgram =
    "report\n"
    "title Line faults\n"
    "sample new\n"
    "include <r> regs.tp\n"
    "sample print\n"
    "xcel\n";
constexpr const char* kRegisterChecks =
    "init_errcnt values\n"
    "error Register\n"
    "send 1200\n"
    "? 01\n"
    "send 1201\n"
    "? 02\n"
    "send 130407\n"
    "? 0E 1F 11 40\n"
    "send 1209\n"
    "? 11\n"
    "showerr values <0 Registers differ\n";

// The report of the sample when the register counter counted `errors` failures.
std::string SampleReport(int errors) {
  std::string report =
      "------------------------> Line faults\n"
      "==================== SAMPLE 1 =================================\n";
  if (errors > 0) report += "*** " + std::to_string(errors) + " (0) 'Registers differ'\n";
  const std::string count = std::to_string(errors);
  return report + "\t\t\t==== SAMPLE   1 =====================\n" + "\t\t\t=\t\t\t" +
         std::string(5 - count.size(), ' ') + count + " errors  =\n" +
         "\t\t\t=====================================\n\n";
}

std::string ErrorsTable(int errors) {
  return "r.values - Registers differ\n\nsample, r.values\nlimit, 0\n1, " + std::to_string(errors) +
         "\n";
}

std::string EndOfProgram(int errors) {
  return "End of 'program.tp'" +
         (errors > 0 ? " ***** " + std::to_string(errors) + " ERRORS" : std::string());
}

struct ProgramRow {
  const char* name;
  std::vector<std::string> fault;
  int exitStatus;
  std::string err;
  std::string report;
  std::string errorsTable;   // "" when the run never got to write it
  std::string sampleNumber;  // "" when the run never got to write it
  std::vector<std::string> logEnd;
};
void PrintTo(const ProgramRow& row, std::ostream* os) { *os << row.name; }

class ProgramFaultTest : public LineFaultTest, public ::testing::WithParamInterface<ProgramRow> {};

TEST_P(ProgramFaultTest, CountsItsErrorsAndLeavesWholeReports) {
  const ProgramRow& row = GetParam();
  std::ofstream(dir.Path() / "program.tp") << kProgram;
  std::ofstream(dir.Path() / "regs.tp") << kRegisterChecks;
  StartBoard(row.fault);
  const auto result = Cli({"run", "program.tp"});
  EXPECT_EQ(result.exitStatus, row.exitStatus) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, WithLink(row.err));
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), row.report);
  EXPECT_EQ(dir.ReadFile("VELTA-errors.csv"), row.errorsTable);
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), row.sampleNumber);
  ExpectLogEnd(row.logEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Run, ProgramFaultTest,
    ::testing::Values(
        // The replies to "1201" and "1209": each check of them fails, and counts once.
        ProgramRow{"RepliesDropped",
                   {"--drop-every", "2"},
                   1,
                   "corvex-cli: *** Register ('02' expected)\n"
                   "corvex-cli: *** Register ('11' expected)\n"
                   "corvex-cli: Sample 1 has 2 errors - check report\n",
                   SampleReport(2),
                   ErrorsTable(2),
                   "2\n",
                   {"... xcel", EndOfProgram(2)}},
        // The block read: no value of it is found, and its one check line counts one error.
        ProgramRow{"RepliesGarbled",
                   {"--garble-every", "3"},
                   1,
                   "corvex-cli: *** Register ('0E' expected)\n"
                   "corvex-cli: *** Register ('1F' expected)\n"
                   "corvex-cli: *** Register ('11' expected)\n"
                   "corvex-cli: *** Register ('40' expected)\n"
                   "corvex-cli: Sample 1 has 1 error  - check report\n",
                   SampleReport(1),
                   ErrorsTable(1),
                   "2\n",
                   {"... xcel", EndOfProgram(1)}},
        ProgramRow{"RepliesSplit",
                   {"--split-gap", "40"},
                   0,
                   "corvex-cli: Sample 1 has 0 error  - check report\n",
                   SampleReport(0),
                   ErrorsTable(0),
                   "2\n",
                   {"... xcel", EndOfProgram(0)}},
        ProgramRow{"RepliesDelayed",
                   {"--delay", "150"},
                   0,
                   "corvex-cli: Sample 1 has 0 error  - check report\n",
                   SampleReport(0),
                   ErrorsTable(0),
                   "2\n",
                   {"... xcel", EndOfProgram(0)}},
        // The board answers "1201" and is gone: the block read cannot be sent, and the run stops
        // there (exit 3) with what the report had so far, every line of it whole.
        ProgramRow{"BoardExitsMidRun",
                   {"--exit-after", "2"},
                   3,
                   "corvex-cli: " + kLost +
                       "\n"
                       "corvex-cli: Failed to open port COM3\n"
                       "corvex-cli: COM3 ({link}): missing\n",
                   "------------------------> Line faults\n"
                   "==================== SAMPLE 1 =================================\n",
                   "",
                   "",
                   {"... send 130407", "--> 010A0003041304070000", "COM3",
                    "Failed to open port COM3", "COM3 ({link}): missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A Digitest run of the example logic.tpat: "CC" twice (the board is ready, then its signal
// list), three packets of patterns, and "$" to end.

const fs::path kDigitest = kExamples / "digitest";

// The result file of a run that compared `compared` (its lines as the result file shows them)
// and counted `failures`.
std::string DigitestResult(const std::string& compared, int failures) {
  const std::string count = std::to_string(failures);
  return "# Gates, a delay and a counter behind the evaluation board (board.json).\n"
         "#>> Title: logic gates\n"
         "#>> Timestep: 10\n"
         "#>> Debug: 2\n" +
         compared +
         "..............................................\n"
         "logic.tpat: " +
         count +
         " errors.\n"
         "----------------------------------------------\n"
         "Total of " +
         count + " errors.\n";
}

// A packet's lines as the result file shows them when the board did not answer it.
std::string Unanswered(const std::string& packet) {
  std::istringstream lines(packet);
  std::string shown;
  for (std::string line; std::getline(lines, line);) {
    shown += line + (line.starts_with('.') ? "\n" : "\t*** No answer\n");
  }
  return shown;
}

// The lines of the three packets in the result file.
constexpr const char* kFirstPacket = ".FFF8  (0)\n080\nA50\nD30\n";
constexpr const char* kSecondPacket = "6E8\nD08\n2B8\n4D8\n";
constexpr const char* kThirdPacket = "A40\nD20\n2B0\n";

std::string ExpectedDigitestFile(const std::string& suffix) {
  std::ifstream file(kDigitest / "expected" / ("logic.tpat" + suffix), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

struct DigitestRow {
  const char* name;
  std::vector<std::string> fault;
  int exitStatus;
  std::string err;
  std::string result;  // "" for the example's own expected files, .sig and .vcd with it
  int failures;        // the count printed
  std::vector<std::string> logEnd;
};
void PrintTo(const DigitestRow& row, std::ostream* os) { *os << row.name; }

class DigitestFaultTest : public LineFaultTest,
                          public ::testing::WithParamInterface<DigitestRow> {};

TEST_P(DigitestFaultTest, ComparesWhatCameBackAndClosesItsFiles) {
  const DigitestRow& row = GetParam();
  fs::copy_file(kDigitest / "logic.tpat", dir.Path() / "logic.tpat");
  StartBoard(row.fault, kDigitest / "board.json");
  const auto result = Cli({"digitest", "logic.tpat"});
  EXPECT_EQ(result.exitStatus, row.exitStatus) << result.err;
  EXPECT_EQ(result.err, WithLink(row.err));
  if (row.result.empty()) {
    EXPECT_EQ(result.out, "0 errors\nlogic.tpat.out\nlogic.tpat.sig\nlogic.tpat.vcd\n");
    for (const char* suffix : {".out", ".sig", ".vcd"}) {
      EXPECT_EQ(dir.ReadFile(std::string("logic.tpat") + suffix), ExpectedDigitestFile(suffix))
          << suffix;
    }
  } else {
    // Patterns went unanswered and failed: the signal file keeps its header alone and the
    // waveform is not written; the result file is, whole.
    EXPECT_EQ(result.out,
              std::to_string(row.failures) + " errors\nlogic.tpat.out\nlogic.tpat.sig\n");
    EXPECT_EQ(dir.ReadFile("logic.tpat.out"), row.result);
    const std::string signals = ExpectedDigitestFile(".sig");
    const std::size_t headerEnd = signals.find('\n', signals.find('\n') + 1) + 1;
    EXPECT_EQ(dir.ReadFile("logic.tpat.sig"), signals.substr(0, headerEnd));
    EXPECT_FALSE(fs::exists(dir.Path() / "logic.tpat.vcd"));
  }
  ExpectLogEnd(row.logEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DigitestFaultTest,
    ::testing::Values(
        // The first packet's reply and the reply to "$".
        DigitestRow{"RepliesDropped",
                    {"--drop-every", "3"},
                    1,
                    "",
                    DigitestResult(Unanswered(kFirstPacket) + kSecondPacket + kThirdPacket, 3),
                    3,
                    {"--> $", "*** Read TIMEOUT ***", "DONE (logic.tpat)"}},
        // The second packet's reply: its separators are gone with the rest, so none of its
        // patterns has an answer.
        DigitestRow{"PacketReplyGarbled",
                    {"--garble-every", "4"},
                    1,
                    "",
                    DigitestResult(kFirstPacket + Unanswered(kSecondPacket) + kThirdPacket, 4),
                    4,
                    {"--> $", "<-- $", "DONE (logic.tpat)"}},
        DigitestRow{"RepliesSplit",
                    {"--split-gap", "40"},
                    0,
                    "",
                    "",
                    0,
                    {"--> $", "<-- $", "DONE (logic.tpat)"}},
        DigitestRow{"RepliesDelayed",
                    {"--delay", "150"},
                    0,
                    "",
                    "",
                    0,
                    {"--> $", "<-- $", "DONE (logic.tpat)"}},
        // The board answers the second packet and is gone while the third is on its way; "$"
        // is not tried on a link that is lost.
        DigitestRow{
            "BoardExitsMidRun",
            {"--exit-after", "4"},
            1,
            "corvex-cli: " + kLost + "\n",
            DigitestResult(std::string(kFirstPacket) + kSecondPacket + Unanswered(kThirdPacket), 3),
            3,
            {"--> :C20:690:858;", kLost, "DONE (logic.tpat)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// An NFC file transfer: corvex-cli nfc-send on COM3 as initiator, corvex-cli nfc-target on COM4
// receiving into "in", the two boards in one corvex-board process, the faults on either.

enum class Arrival {
  kWhole,    // the file, its size announced and reached
  kPart,     // "NAME.part", shorter than announced
  kNothing,  // no file at all
};

// Whether `part` is packets of `file` (74 bytes each, the last one shorter), some left out, the
// rest in the file's order.
bool PacketsInOrder(std::string_view part, std::string_view file) {
  constexpr std::size_t kPacket = 74;
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < part.size(); taken += kPacket) {
    const std::string_view packet = part.substr(taken, kPacket);
    while (at < file.size() && file.substr(at, kPacket) != packet) at += kPacket;
    if (at >= file.size()) return false;
    at += kPacket;
  }
  return true;
}

struct NfcRow {
  const char* name;
  std::vector<std::string> initiatorFault;
  std::vector<std::string> targetFault;
  std::size_t size;
  bool done;  // the sender's summary: DONE, or INCOMPLETE
  Arrival arrival;
  bool boardExits;
};
void PrintTo(const NfcRow& row, std::ostream* os) { *os << row.name; }

class NfcFaultTest : public LineFaultTest, public ::testing::WithParamInterface<NfcRow> {
 protected:
  [[nodiscard]] std::string Path(const std::string& name) const {
    return (dir.Path() / name).string();
  }

  void StartPeers() {
    fs::create_directory(dir.Path() / "in");
    std::vector<std::string> options = GetParam().initiatorFault;
    options.insert(options.end(), {"--com", "4", "--trace", Path("com4.trace")});
    options.insert(options.end(), GetParam().targetFault.begin(), GetParam().targetFault.end());
    StartBoard(options);
    target.emplace(
        CORVEX_CLI_EXECUTABLE,
        std::vector<std::string>{"--port-dir", dir.Path().string(), "--port", "COM4",
                                 "--reply-timeout", kReplyWaitMs, "--log", Path("target.log"),
                                 "nfc-target", "--save-in", Path("in")});
    // The target is ready once its board has been told its identifier.
    for (int i = 0; i < 500 && dir.ReadFile("com4.trace").find("D40DD40C") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_THAT(dir.ReadFile("com4.trace"), HasSubstr("D40DD40C"));
  }

  std::optional<testing::InteractiveProcess> target;
};

TEST_P(NfcFaultTest, SaysDoneOnlyWhenTheFileArrivedAndKeepsAPartAsPart) {
  const NfcRow& row = GetParam();
  StartPeers();
  const std::string path = dir.WriteBinaryFile("a.bin", row.size);
  const std::string digest = Sha256OfFile(path).value();
  const auto sent = Cli({"--log", Path("sender.log"), "nfc-send", path});

  // The target's line for the file comes when the file is closed: at its last byte, after the
  // idle ticks that end a file cut short, or when its board has gone.
  const std::string fileLine = row.arrival == Arrival::kNothing ? "" : target->ReadLine();
  // A target whose board is gone stops by itself; any other runs until it is told to.
  if (!row.boardExits) target->Signal(SIGTERM);
  const auto received = target->Finish();
  EXPECT_EQ(received.out, "");

  const std::string summary = row.done ? "DONE; " : "INCOMPLETE; ";
  EXPECT_THAT(sent.out, StartsWith(digest + "  " + path + "\n" + summary)) << sent.err;
  EXPECT_EQ(sent.exitStatus, row.done ? 0 : 1) << sent.err;
  switch (row.arrival) {
    case Arrival::kWhole:
      EXPECT_EQ(fileLine, "file\ta.bin\t" + std::to_string(row.size) + '\t' +
                              std::to_string(row.size) + '\t' + digest);
      EXPECT_EQ(Sha256OfFile(dir.Path() / "in" / "a.bin"), digest);
      EXPECT_FALSE(fs::exists(dir.Path() / "in" / "a.bin.part"));
      EXPECT_EQ(received.exitStatus, 0) << received.err;
      break;
    case Arrival::kPart: {
      // Never a whole file, never a byte the file did not hold: the packets that arrived, in
      // their order (file packets carry no number, so a lost one leaves no gap).
      EXPECT_FALSE(fs::exists(dir.Path() / "in" / "a.bin"));
      const std::string part = dir.ReadFile("in/a.bin.part");
      EXPECT_LT(part.size(), row.size);
      EXPECT_TRUE(PacketsInOrder(part, dir.ReadFile("a.bin")));
      EXPECT_EQ(fileLine, "file\ta.bin.part\t" + std::to_string(part.size()) + '\t' +
                              std::to_string(row.size) + '\t' +
                              Sha256OfFile(dir.Path() / "in" / "a.bin.part").value());
      EXPECT_EQ(received.exitStatus, 1) << received.err;
      EXPECT_THAT(
          WholeLog("target.log"),
          Contains("INCOMPLETE; " + std::to_string(part.size()) + " of " +
                   std::to_string(row.size) + " bytes received, kept as " + Path("in/a.bin.part")));
      break;
    }
    case Arrival::kNothing:
      EXPECT_TRUE(fs::is_empty(dir.Path() / "in"));
      EXPECT_EQ(received.exitStatus, 0) << received.err;
      break;
  }
  if (row.boardExits) {
    EXPECT_THAT(sent.err, HasSubstr(kLost.substr(0, kLost.find(" ("))));
    EXPECT_THAT(received.err, HasSubstr("Failed to open port COM4"));
  }
  // The sender's log is whole and holds its summary.
  EXPECT_THAT(WholeLog("sender.log"), Contains(StartsWith(summary)));
  EXPECT_THAT(WholeLog("target.log"), Not(IsEmpty()));
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, NfcFaultTest,
    ::testing::Values(
        // On the initiator's line the replies lost or broken are acknowledgements: every packet
        // still arrives, but the sender cannot know it.
        NfcRow{"InitiatorRepliesDropped",
               {"--drop-every", "5"},
               {},
               500,
               false,
               Arrival::kWhole,
               false},
        NfcRow{"InitiatorRepliesGarbled",
               {"--garble-every", "4"},
               {},
               500,
               false,
               Arrival::kWhole,
               false},
        NfcRow{
            "InitiatorRepliesSplit", {"--split-gap", "30"}, {}, 500, true, Arrival::kWhole, false},
        NfcRow{"InitiatorRepliesLaterThanTheAcknowledgementWindow",
               {"--delay", "150"},
               {},
               500,
               false,
               Arrival::kWhole,
               false},
        NfcRow{"AcknowledgementsLost",
               {"--drop-ack-every", "2"},
               {},
               500,
               false,
               Arrival::kWhole,
               false},
        // On the target's line they are packets: one lost or broken is refused, and the file
        // stays short.
        NfcRow{
            "TargetRepliesDropped", {}, {"--drop-every", "4"}, 500, false, Arrival::kPart, false},
        NfcRow{
            "TargetRepliesGarbled", {}, {"--garble-every", "4"}, 500, false, Arrival::kPart, false},
        // A packet whose second half comes within the target's next tick is whole; one whose
        // second half is two idle ticks late is refused, the header first.
        NfcRow{"TargetRepliesSplitWithinATick",
               {},
               {"--split-gap", "10"},
               500,
               true,
               Arrival::kWhole,
               false},
        NfcRow{"TargetRepliesSplitPastTwoTicks",
               {},
               {"--split-gap", "200"},
               500,
               false,
               Arrival::kNothing,
               false},
        NfcRow{"TargetRepliesDelayed", {}, {"--delay", "150"}, 500, false, Arrival::kWhole, false},
        // Either board's exit ends the process, and both boards go.
        NfcRow{"InitiatorBoardExitsMidTransfer",
               {"--exit-after", "15"},
               {},
               2000,
               false,
               Arrival::kPart,
               true},
        NfcRow{"TargetBoardExitsMidTransfer",
               {},
               {"--exit-after", "20"},
               2000,
               false,
               Arrival::kPart,
               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvex

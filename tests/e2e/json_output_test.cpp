// corvex-cli --json against corvex-board: each command's output parsed as JSON, one object a
// line, with the keys it promises and values true to what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "interactive_process.h"
#include "run_process.h"
#include "temp_dir.h"
#include "text/sha256.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const fs::path kSource(CORVEX_SOURCE_DIR);
const fs::path kFindTags = kSource / "examples" / "scenarios" / "find-tags.json";
const fs::path kDigitest = kSource / "examples" / "digitest";

// Every line of `out` as JSON; a line that is not fails the test.
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Parsing without exceptions turns a malformed line into a discarded value instead of
    // throwing, so one bad line is reported and the remaining lines are still read. A blank line
    // also parses as discarded and fails the test.
    const Json object = Json::parse(line, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << "not JSON: " << line;
    EXPECT_TRUE(object.is_object()) << line;
    // Lines that failed to parse are still pushed, so each case's size check counts every line of
    // output, JSON or not.
    objects.push_back(object);
  }
  return objects;
}

// Two 15693 tags whose identifiers end alike: they answer in the same slot of an inventory.
constexpr const char* kCollidingTags = R"({"version": "V1.0", "tags": [
  {"type": "15693", "uid": "E007000012345678", "dsfid": "00", "afi": "00", "block_size": 4,
   "blocks": ["00000000"], "rssi": "5B"},
  {"type": "15693", "uid": "E004015000A1B2C8", "dsfid": "00", "afi": "00", "block_size": 4,
   "blocks": ["00000000"], "rssi": "4A"}]})";

// One row of the table: how to start the board, an optional command to run first, the command
// under test, its exit status, and a check that gets the parsed lines and the temp directory so it
// can also read files the command wrote.
struct JsonCase {
  const char* name;
  std::vector<std::string> board;      // the board's options; it serves COM3
  std::vector<std::string> before;     // a command run first, its output ignored
  std::vector<std::string> arguments;  // after --port-dir
  int exitStatus;
  std::function<void(const std::vector<Json>& objects, const testing::TempDir& dir)> check;
};

class JsonOutputTest : public ::testing::TestWithParam<JsonCase> {
 protected:
  // Every case gets the same inputs in its own temporary directory, written before the board or
  // corvex-cli starts: a scenario with colliding tags, the two Digitest patterns, and three test
  // programs.
  JsonOutputTest() {
    std::ofstream(dir.Path() / "colliding.json") << kCollidingTags;
    for (const char* file : {"logic.tpat", "late.tpat"}) {
      fs::copy_file(kDigitest / file, dir.Path() / file);
    }
    // sub.tp keeps its own error counter, "regs"; program.tp includes it with the prefix <s>, and
    // the run summary reports that counter as "s.regs".
    std::ofstream(dir.Path() / "sub.tp") << "init_errcnt regs\nsend 1201\n? 03\n? 02\n";
    std::ofstream(dir.Path() / "program.tp")
        << "report\nsample new\nsend 1200\n? 01 & 01 00\ninclude <s> sub.tp\nxcel\n"
           "sample print\n";
    // The info line asks the user something; RunSaysItWasCancelled answers "cancel", and the run
    // ends as cancelled with no reports written.
    std::ofstream(dir.Path() / "cancel.tp") << "info Put the tag on the coil\ntitle after\n";
  }

  // Arguments are taken by value so that --port-dir can be put in front of them; corvex-cli then
  // looks for the board's port links in this test's directory.
  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }

  // A fresh directory for each case, shared by the board and by every corvex-cli run.
  testing::TempDir dir;
};

TEST_P(JsonOutputTest, PrintsOneObjectPerResultTrueToWhatHappened) {
  std::vector<std::string> options = GetParam().board;
  for (std::string& option : options) {
    // "@name" stands for a file in this case's temp directory, which exists only at run time. For
    // example "@colliding.json" becomes <temp dir>/colliding.json.
    if (option.starts_with("@")) option = (dir.Path() / option.substr(1)).string();
  }
  // The board serves COM3 from the temp directory and stays up for the whole case, so it is
  // running before any command.
  testing::BoardProcess board(dir.Path(), 3, options);
  if (!GetParam().before.empty()) {
    // ASSERT rather than EXPECT, so a failed preparatory command stops the case before its checks
    // run against a board in an unknown state.
    ASSERT_EQ(Cli(GetParam().before).exitStatus, 0);
  }
  const auto result = Cli(GetParam().arguments);
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
  // Attaches the raw stdout to every failure raised inside the case's check.
  SCOPED_TRACE(result.out);
  GetParam().check(JsonLines(result.out), dir);
}

const std::vector<std::string> kAtCom3 = {"--port", "COM3"};

// --port COM3 goes before the command words. detect and "module --list" are run without it.
std::vector<std::string> AtCom3(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kAtCom3.begin(), kAtCom3.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, JsonOutputTest,
    ::testing::Values(
        JsonCase{"DetectNamesThePortFound",
                 {},
                 {},
                 {"detect", "--json"},
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   EXPECT_EQ(objects[0], Json({{"port", "COM3"}}));
                 }},
        JsonCase{"SendGivesThePayloadAndItsReply",
                 {},
                 {},
                 AtCom3({"send", "1201", "--json"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // The reply is given as the text the board returned, brackets included.
                   EXPECT_EQ(objects[0], Json({{"payload", "1201"}, {"reply", "[02]"}}));
                 }},
        JsonCase{"SendOfACommandThatAnswersNothingHasANullReply",
                 {},
                 {},
                 AtCom3({"send", "0b", "--json"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // A command that gets no answer still has the "reply" key, set to null, not
                   // left out or set to an empty string.
                   EXPECT_EQ(objects[0], Json({{"payload", "0b"}, {"reply", nullptr}}));
                 }},
        JsonCase{"SendRawGivesTheTextAndItsReply",
                 {},
                 {},
                 AtCom3({"send-raw", "0108000304FE0000", "--json"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   EXPECT_EQ(objects[0]["text"], "0108000304FE0000");
                   // Only a "V" in the reply is checked; the rest of the reply text is not pinned.
                   EXPECT_THAT(objects[0]["reply"].template get<std::string>(), HasSubstr("V"));
                 }},
        JsonCase{
            "ModuleGivesEachLineWithItsReplyAndNamesTheLineThatFailed",
            {},
            {},
            AtCom3({"module", "15693", "inventory", "set data_coding_mode 4", "set_protocol",
                    "inventory", "--json"}),
            1,
            [](const auto& objects, const auto&) {
              // The first inventory fails because no protocol is set yet, which makes the exit
              // status 1. The lines after it still run, and each gets an object of its own.
              ASSERT_EQ(objects.size(), 4U);
              // The "error" key is present only on the line that failed.
              EXPECT_EQ(objects[0], Json({{"line", "inventory"},
                                          {"reply", nullptr},
                                          {"error", "Please, set Protocol"}}));
              EXPECT_EQ(objects[1], Json({{"line", "set data_coding_mode 4"}, {"reply", nullptr}}));
              EXPECT_EQ(objects[2], Json({{"line", "set_protocol"}, {"reply", nullptr}}));
              EXPECT_EQ(objects[3], Json({{"line", "inventory"},
                                          {"reply",
                                           "[][][][][][][][][78563412000007E0,5B][][][][][z,52]"
                                           "[][]"}}));
            }},
        JsonCase{"ModuleListGivesTheModulesThatHaveCommands",
                 {},
                 {},
                 {"module", "--list", "--json"},
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   EXPECT_THAT(objects[0]["modules"], ::testing::Contains(Json("15693")));
                 }},
        JsonCase{"FindGivesTheIdentifiersUnderEachProtocolAndNoErrors",
                 {"--scenario", kFindTags.string()},
                 {},
                 AtCom3({"find", "--json", "--protocols", "15693,felica"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // The key is "FeliCa" even though the option said "felica". Exact equality also
                   // shows that there is no "errors" or "collisions" key when every poll
                   // succeeded.
                   EXPECT_EQ(objects[0], Json::parse(R"({"15693": ["E004015000A1B2C1",
                       "E007000012345678", "E016000000C0FFEC"], "FeliCa": ["0102030405060708"]})"));
                 }},
        JsonCase{"FindNamesAPollAnsweredWithTheBoardsErrorReport",
                 {},
                 AtCom3({"send", "03FF"}),
                 AtCom3({"find", "--json", "--protocols", "14443A"}),
                 1,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // A failed poll keeps its key with an empty array, and its message goes under
                   // "errors", which makes the exit status 1.
                   EXPECT_EQ(objects[0]["14443A"], Json::array());
                   EXPECT_EQ(objects[0]["errors"],
                             Json({{"14443A", "the board answered with its error report [x06]"}}));
                 }},
        JsonCase{"FindNamesAPollWithoutAReply",
                 {"--drop-every", "1"},
                 {},
                 AtCom3({"--reply-timeout", "200", "find", "--json", "--protocols", "felica"}),
                 1,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   EXPECT_EQ(objects[0]["FeliCa"], Json::array());
                   EXPECT_THAT(objects[0]["errors"]["FeliCa"].template get<std::string>(),
                               HasSubstr("TIMEOUT"));
                 }},
        JsonCase{"FindCountsTheSlotsInWhichTagsCollided",
                 {"--scenario", "@colliding.json"},
                 {},
                 AtCom3({"find", "--json", "--protocols", "15693"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // The two tags in kCollidingTags share one inventory slot, so the count is 1. A
                   // collision is not an error: there is no "errors" key and the exit status is 0.
                   EXPECT_EQ(objects[0]["collisions"], Json({{"15693", 1}}));
                   EXPECT_FALSE(objects[0].contains("errors"));
                 }},
        JsonCase{"RunSumsUpTheSampleTheCountersAndTheReportsWritten",
                 {},
                 {},
                 AtCom3({"run", "program.tp", "--junit", "r.xml", "--json"}),
                 1,
                 [](const auto& objects, const auto& dir) {
                   ASSERT_EQ(objects.size(), 1U);
                   // The 2 errors make the status and exit status 1 even though the program ended
                   // as "completed". The three VELTA reports come first in the list, then the
                   // --junit file.
                   EXPECT_EQ(objects[0], Json::parse(R"({"program": "program.tp", "sample": 1,
                       "errors": 2, "counters": {"s.regs": 1}, "reports": ["VELTA-report.txt",
                       "VELTA-errors.csv", "VELTA-sample-no.txt", "r.xml"], "end": "completed",
                       "status": 1})"));
                   // After a run whose sample was 1, the sample-number file holds 2.
                   EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "2\n");
                 }},
        JsonCase{"RunSaysItWasCancelled",
                 {},
                 {},
                 AtCom3({"run", "cancel.tp", "--answer", "cancel", "--json"}),
                 3,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // A cancelled run exits with 3, and its summary reports the same value as
                   // "status".
                   EXPECT_EQ(objects[0]["end"], "cancelled");
                   EXPECT_EQ(objects[0]["status"], 3);
                   EXPECT_EQ(objects[0]["reports"], Json::array());
                 }},
        JsonCase{"DigitestCountsTheErrorsAndNamesTheFilesWritten",
                 {"--scenario", (kDigitest / "board.json").string()},
                 {},
                 AtCom3({"digitest", "late.tpat", "--json"}),
                 1,
                 [](const auto& objects, const auto& dir) {
                   ASSERT_EQ(objects.size(), 1U);
                   // The error count in the JSON matches the total written into late.tpat.out, and
                   // all three output files are listed.
                   EXPECT_EQ(objects[0], Json::parse(R"({"pattern": "late.tpat", "errors": 6,
                       "files": ["late.tpat.out", "late.tpat.sig", "late.tpat.vcd"],
                       "status": 1})"));
                   EXPECT_THAT(dir.ReadFile("late.tpat.out"), HasSubstr("Total of 6 errors."));
                 }},
        JsonCase{"DigitestWithoutErrorsCountsNone",
                 {"--scenario", (kDigitest / "board.json").string()},
                 {},
                 AtCom3({"digitest", "logic.tpat", "--json"}),
                 0,
                 [](const auto& objects, const auto&) {
                   ASSERT_EQ(objects.size(), 1U);
                   // A pattern file with no errors gives status 0 and a count of 0, not a missing
                   // key.
                   EXPECT_EQ(objects[0]["errors"], 0);
                   EXPECT_EQ(objects[0]["status"], 0);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file sent from the board at COM3 to corvex-cli nfc-target on COM4, both with --json.
TEST(NfcJsonTest, SenderAndTargetGiveTheFileTheSizesAndTheSameDigest) {
  testing::TempDir dir;
  const std::string folder = (dir.Path() / "in").string();
  fs::create_directory(folder);
  // 150 bytes: two full 74-byte packets plus 2 bytes.
  const std::string path = dir.WriteBinaryFile("f.bin", 150);
  const std::string digest = Sha256OfFile(path).value();
  // One board process serves COM3 and, with --com 4, COM4 as well, and traces COM4's traffic into
  // com4.trace, which the loop below watches.
  testing::BoardProcess board(dir.Path(), 3,
                              {"--com", "4", "--trace", (dir.Path() / "com4.trace").string()});
  testing::InteractiveProcess target(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM4", "--log",
       (dir.Path() / "target.log").string(), "nfc-target", "--save-in", folder, "--json"});
  // The target is ready once its board has been told its identifier.
  for (int i = 0; i < 500 && dir.ReadFile("com4.trace").find("D40DD40C") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto sent = testing::RunProcess(
      CORVEX_CLI_EXECUTABLE, {"--port-dir", dir.Path().string(), "--port", "COM3", "--log",
                              (dir.Path() / "sender.log").string(), "nfc-send", path, "--json"});
  EXPECT_EQ(sent.exitStatus, 0) << sent.err;
  const std::vector<Json> sender = JsonLines(sent.out);
  ASSERT_EQ(sender.size(), 1U) << sent.out;
  EXPECT_EQ(sender[0]["file"], path);
  EXPECT_EQ(sender[0]["size"], 150);
  EXPECT_EQ(sender[0]["sha256"], digest);
  EXPECT_EQ(sender[0]["sent"], 150);
  // The header, then 74 bytes a packet.
  EXPECT_EQ(sender[0]["packets"], 4);
  EXPECT_EQ(sender[0]["unacknowledged"], 0);
  EXPECT_EQ(sender[0]["complete"], true);
  EXPECT_EQ(sender[0]["status"], 0);

  // The target's object for the file is read from its output as a single line.
  const std::vector<Json> received = JsonLines(target.ReadLine() + "\n");
  ASSERT_EQ(received.size(), 1U);
  // The target names the file without its directory; "received" equal to "announced" together with
  // "complete" marks a whole file.
  EXPECT_EQ(received[0], Json({{"file", "f.bin"},
                               {"received", 150},
                               {"announced", 150},
                               {"sha256", digest},
                               {"complete", true}}));
  // Besides the JSON, the saved file's own digest is checked against the source file's.
  EXPECT_EQ(Sha256OfFile(fs::path(folder) / "f.bin"), digest);
  // The target runs until it is signalled; after SIGTERM it prints a final summary object and
  // exits with 0.
  target.Signal(SIGTERM);
  const auto ended = target.Finish();
  EXPECT_EQ(ended.exitStatus, 0) << ended.err;
  EXPECT_THAT(
      JsonLines(ended.out),
      ElementsAre(Json({{"files", 1}, {"incomplete", 0}, {"board_gone", false}, {"status", 0}})));
}

// Without a target in the field the sender still gives its file, and says it failed.
TEST(NfcJsonTest, ASendWithoutATargetGivesTheFileAndTheFailure) {
  testing::TempDir dir;
  const std::string path = dir.WriteBinaryFile("f.bin", 10);
  testing::BoardProcess board(dir.Path(), 3);
  const auto sent = testing::RunProcess(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "nfc-send", path, "--json"});
  // Exit status 1 with the reason on stderr, while stdout still carries the file object.
  EXPECT_EQ(sent.exitStatus, 1);
  EXPECT_THAT(sent.err, HasSubstr("no NFC link to a target"));
  const std::vector<Json> objects = JsonLines(sent.out);
  ASSERT_EQ(objects.size(), 1U) << sent.out;
  // Exact equality: without a link the object has no "sent", "packets" or "complete" keys, only
  // the file, its size, its digest and the status.
  EXPECT_EQ(
      objects[0],
      Json({{"file", path}, {"size", 10}, {"sha256", Sha256OfFile(path).value()}, {"status", 1}}));
}

}  // namespace
}  // namespace corvex

// Loading test programs: every load-time message, the limits of the tables, includes, and what
// the program store holds afterwards.
#include "program/program_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "program_fixture.h"
#include "protocols/iso15693/requests.h"
#include "script/program_store.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One run of 513 characters with no blank, used where a label or a text of that length must be
// refused.
const std::string kLong513(513, 'x');
// As long, in words short enough for the run.
const std::string kLongText513 = std::string(256, 'x') + " " + std::string(256, 'y');

// One load: the program text, the box texts expected in order, and whether the loader keeps the
// program.
struct LoadCase {
  const char* name;
  std::string program;
  std::vector<std::string> boxes;
  bool kept;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const LoadCase& test, std::ostream* out) { *out << test.name; }

// The last box of a load that found errors. Warnings are not counted: "ErrorTextTooLongIsAWarning"
// ends without it, yet a too-long onerror text is counted as one error.
std::string Summary(int errors) { return "Summary: " + std::to_string(errors) + " errors found."; }

// Loads that stop at once (a line too long, an include that cannot be opened, a digiset with no
// option) show no summary, and their later lines are never read. A bad math operand or an unknown
// module also stops reading, so the "frobnicate" after it is never reported. Missing labels are
// reported only after the whole file has been read and carry no line number. A module handler's
// messages are not counted, so that program is kept.
const LoadCase kLoadCases[] = {
    {"EveryKeywordWellFormed",
     "# a comment\ndemo\nerror Read failed\nlabel top\ngoto top\ninfo <2> Hello\n"
     "init_errcnt reads\nmath ! & 0F\nmodule 15693\nmoveto 10 20\nonerror top Retry?\nonerror\n"
     "quiet\nreconnect\nrepeat top 3\nreport\nsample print\nsend 0102\nsend_raw 0108\n"
     "showerr reads <2 Reads\nstat\ntitle\nwait 0\nxcel\n? %4\n? 12 * 34\n?? 12\n?- - 12\n"
     "digitest pattern.tpat\ndigiset timeout 5\ncontinue top Again?\ninventory\n",
     {},
     true},
    {"UnknownKeyword",
     "title\nfrobnicate 1\n",
     {"Invalid keyword 'frobnicate' (main.tp:2)", Summary(1)},
     false},
    {"ProtocolLineBeforeModule",
     "inventory\nmodule 15693\ninventory\n",
     {"Invalid keyword 'inventory' (main.tp:1)", Summary(1)},
     false},
    {"ModuleWithoutCommands",
     "module SR176\ntitle still fine\ninventory\n",
     {"Invalid keyword 'inventory' (main.tp:3)", Summary(1)},
     false},
    {"OnlySeparators", ", ,\n", {"Short 'command' (main.tp:1)", Summary(1)}, false},
    {"MissingOperands",
     "continue\nerror\ngoto\ninfo\ninit_errcnt\nlabel\nsend\nsend_raw\n??\n?-\ndigitest\nwait\n"
     "repeat\nmoveto\nshowerr\nmodule\nmath\nsample\n?\n",
     {"Short 'continue' (main.tp:1)",    "Short 'error' (main.tp:2)",
      "Short 'goto' (main.tp:3)",        "Short 'info' (main.tp:4)",
      "Short 'init_errcnt' (main.tp:5)", "Short 'label' (main.tp:6)",
      "Short 'send' (main.tp:7)",        "Short 'send_raw' (main.tp:8)",
      "Short '?\?' (main.tp:9)",         "Short '?-' (main.tp:10)",
      "Short 'digitest' (main.tp:11)",   "Short 'wait' (main.tp:12)",
      "Short 'repeat' (main.tp:13)",     "Short 'moveto' (main.tp:14)",
      "Short 'showerr' (main.tp:15)",    "Short 'module' (main.tp:16)",
      "Short 'math' (main.tp:17)",       "Short 'sample' (main.tp:18)",
      "Short '?' (main.tp:19)",          Summary(19)},
     false},
    {"ErrorTextTooLongIsAWarning",
     "error " + kLongText513 + "\n",
     {"Warning too long (main.tp:1)"},
     true},
    {"OnerrorLabelTooLong",
     "label " + kLong513 + "\nonerror " + kLong513 + "\n",
     {"Address too long (main.tp:2)", Summary(1)},
     false},
    {"OnerrorTextTooLong",
     "label L\nonerror L " + kLong513 + "\n",
     {"Warning too long (main.tp:2)", Summary(1)},
     false},
    {"GotoWithoutLabel",
     "goto nowhere\nrepeat away 2\nonerror gone\n",
     {"Missing label for goto nowhere (main.tp)", "Missing label for goto away (main.tp)",
      "Missing label for goto gone (main.tp)", Summary(3)},
     false},
    {"LabelRedefined", "label a\nlabel a\n", {"Label a redefined (main.tp: 2)", Summary(1)}, false},
    {"MathFirstOperand",
     "math ? | 1\nfrobnicate\n",
     {"Invalid first operand '?' (main.tp:1)", Summary(1)},
     false},
    {"MathOperator", "math ! + 1\n", {"Invalid operator '+' (main.tp:1)", Summary(1)}, false},
    {"MathDoubleOperator",
     "math ! || 1\n",
     {"Invalid operator '||' (main.tp:1)", Summary(1)},
     false},
    {"MathValueNotHexStopsReading",
     "math ! & xyz\nfrobnicate\n",
     {"Invalid second operand 'xyz' (main.tp:1)", Summary(1)},
     false},
    {"ModuleUnknownStopsReading",
     "module ISO\nfrobnicate\n",
     {"Invalid module 'ISO' (main.tp:1)", Summary(1)},
     false},
    {"MovetoNumbers",
     "moveto x 5\nmoveto 5 y\nmoveto a b\n",
     {"Number expected 'moveto' (main.tp:1)", "Two numbers expected 'moveto' (main.tp:2)",
      "Number expected 'moveto' (main.tp:3)", "Two numbers expected 'moveto' (main.tp:3)",
      Summary(4)},
     false},
    {"WaitNumber", "wait soon\n", {"Number expected 'wait' (main.tp:1)", Summary(1)}, false},
    {"RepeatCount",
     "label L\nrepeat L x\n",
     {"Number expected 'repeat' (main.tp:2)", Summary(1)},
     false},
    {"ShowerrOfUndefinedCounterIsAWarning",
     "showerr nothing\n",
     {"Undefined error counter 'nothing' (main.tp:1)"},
     true},
    {"MaskAcceptedWithOrWithoutBlanks", "? 0F&04\n? 0F & 04\n? 0f|0A 0B\n? 00^FF\n", {}, true},
    {"MaskOddAndShorterThanValue",
     "? F&04\n",
     {"Mask - expecting even number of characters (main.tp:1)",
      "Mask and target must be of the same length (main.tp:1)", Summary(2)},
     false},
    {"MaskLongerThanValue",
     "? 0F0F&04\n",
     {"Mask and target must be of the same length (main.tp:1)", Summary(1)},
     false},
    {"MaskMissing", "? &04\n", {"Short 'verify mask' (main.tp:1)", Summary(1)}, false},
    {"MaskWithoutValue", "? 0F&\n", {"Short '?' (main.tp:1)", Summary(1)}, false},
    {"LineTooLongAbortsAtOnce",
     "title\n" + std::string(1023, 'x') + "\nfrobnicate\n",
     {"Line too long. Aborting (main.tp:2)"},
     false},
    {"IncludeNotFoundAbortsAtOnce",
     "include missing.tp\nfrobnicate\n",
     {"Can not open 'missing.tp' (main.tp:1)"},
     false},
    {"DigisetWithoutOption", "digiset\nfrobnicate\n", {"Short 'digiset' (main.tp:1)"}, false},
    {"DigisetUnknownOption", "digiset speed 1\n", {"Invalid data 'speed' in line 1"}, false},
    {"DigisetWithoutValue", "digiset nlines\n", {"Short 'data value' (main.tp:1)"}, false},
    // A module's own messages do not count against the program.
    {"ModuleLineRefusedByItsHandler",
     "module 15693\nflag option 2\n",
     {"Invalid flag value '2' in line 2"},
     true},
};

class LoadMessagesTest : public testing::ProgramFixture,
                         public ::testing::WithParamInterface<LoadCase> {};

// The boxes are compared exactly and in order. The store must be empty exactly when the load is
// refused, so a refused load leaves no lines behind.
TEST_P(LoadMessagesTest, ShowsEachProblemAndKeepsOnlyASoundProgram) {
  const LoadCase& test = GetParam();
  const LoadResult result = WriteAndLoad(test.program);
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(test.boxes));
  EXPECT_EQ(result.kept, test.kept);
  EXPECT_EQ(Program().lines.empty(), !test.kept);
}

// Each instance is named after its case, so a failure says which program it was.
INSTANTIATE_TEST_SUITE_P(Programs, LoadMessagesTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LoaderTest : public testing::ProgramFixture {
 protected:
  [[nodiscard]] static std::vector<std::string> StoredTexts() {
    std::vector<std::string> texts;
    for (const ProgramLine& line : Program().lines) texts.push_back(line.text);
    return texts;
  }
  [[nodiscard]] static std::vector<int> StoredLineNumbers() {
    std::vector<int> numbers;
    for (const ProgramLine& line : Program().lines) numbers.push_back(line.lineNumber);
    return numbers;
  }
};

// A line that is a comment is kept, while a comment after a keyword is cut. Blank lines and label
// lines are not stored. Quotes are ordinary characters, so the '#' after the quote still starts a
// comment and leaves "send_raw '". The last line is read even without a line end.
TEST_F(LoaderTest, StoresTrimmedLinesWithoutCommentsOrLabels) {
  const LoadResult result = WriteAndLoad(
      "  # kept, echoed when run\r\n"
      "\r\n"
      "\tsend 0102   # only the keyword and the payload\r\n"
      "label here\n"
      "send_raw '#not a comment'\n"
      "   \n"
      "title last line without a line end");
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(result.kept);
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(StoredTexts(), ElementsAre("# kept, echoed when run", "send 0102", "send_raw '",
                                         "title last line without a line end"));
  EXPECT_THAT(StoredLineNumbers(), ElementsAre(1, 3, 5, 7));
  ASSERT_EQ(Program().labels.size(), 1U);
  EXPECT_EQ(Program().labels[0].name, "here");
  // A label points at the index of the next stored line, here 2 for the send_raw line.
  EXPECT_EQ(Program().labels[0].lineIndex, 2);
  // lastLine is the index of the file's last stored line: four lines give 3.
  EXPECT_EQ(Program().files[0].lastLine, 3);
}

// The runner takes each line as the loader read it: its keyword and where its operands start.
TEST_F(LoaderTest, EachStoredLineKeepsItsKeywordAndOperands) {
  WriteAndLoad(
      "# note\n"
      "send   0102 03\n"
      "module 15693\n"
      "inventory\n"
      "info Ready? +\n"
      "  go on\n");
  std::vector<int> keywords;
  std::vector<std::string> operands;
  for (const ProgramLine& line : Program().lines) {
    keywords.push_back(line.keyword);
    operands.emplace_back(line.Operands());
  }
  // Once a module is chosen, its lines get kNoKeyword, and their operands are the whole line. A
  // comment's operands are its whole text. Blanks after a keyword are skipped, and an info
  // continuation is joined with "\n" without its plus.
  EXPECT_THAT(keywords,
              ElementsAre(kCommentWord, kSendKeyword, kModuleKeyword, kNoKeyword, kInfoKeyword));
  EXPECT_THAT(operands, ElementsAre("# note", "0102 03", "15693", "inventory", "Ready? \ngo on"));
}

TEST_F(LoaderTest, InfoLinesGoOnWhileTheyEndWithAPlus) {
  WriteAndLoad(
      "info One +  # a comment before the plus is cut first\n"
      "  two  # kept\n"
      "info Ready? +\n"
      "    +second line +\n"
      "third line # kept as written\n"
      "send 01\n");
  // The comment is cut before the plus is looked for, so "One +  # ..." still continues. The
  // continuation line keeps its own '#'. The three-line info is joined into one stored line.
  EXPECT_THAT(
      StoredTexts(),
      ElementsAre("info One \ntwo  # kept",
                  "info Ready? \n   +second line \nthird line # kept as written", "send 01"));
  // A joined info line keeps the number of its first line: 3, then 6 for the send that follows the
  // three lines.
  EXPECT_THAT(StoredLineNumbers(), ElementsAre(1, 3, 6));
}

TEST_F(LoaderTest, AnInfoTextLongerThanALineAborts) {
  const std::string half(600, 'a');
  const LoadResult result = WriteAndLoad("info " + half + "+\n" + half + "\n");
  EXPECT_TRUE(result.stoppedAtOnce);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Line too long. Aborting (main.tp:2)"));
  EXPECT_THAT(Program().lines, IsEmpty());
}

TEST_F(LoaderTest, ALineMayHold1022Characters) {
  // Words the run can take: a blank every hundred characters.
  std::string title = "title ";
  while (title.size() < kMaxProgramLineLength) title += title.size() % 100 == 0 ? ' ' : 't';
  EXPECT_TRUE(WriteAndLoad(title + "\r\n").kept);
  EXPECT_THAT(StoredTexts(), ElementsAre(title));

  const LoadResult tooLong = WriteAndLoad("title\n" + title + "t\n");
  EXPECT_TRUE(tooLong.stoppedAtOnce);
  EXPECT_FALSE(tooLong.kept);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Line too long. Aborting (main.tp:2)"));
  EXPECT_THAT(Program().lines, IsEmpty());
}

// The run splits a keyword line as TakeWord does (quotes are ordinary characters) and takes a
// "send_raw" text whole; a word it could not take is an error of the load.
TEST_F(LoaderTest, AWordLongerThanTheRunTakesIsAnErrorOfItsLine) {
  const std::string longest(kMaxRunWordLength, 'A');
  const std::string quoted(kMaxRunWordLength - 1, 'Q');  // and its quote
  // The quote counts as a character, so "'" plus kMaxRunWordLength - 1 Qs is a word of exactly the
  // maximum. The send_raw text, 128 + 1 + 130 = 259 characters, is taken whole and accepted.
  EXPECT_TRUE(WriteAndLoad("? " + longest + "\nsend_raw " + std::string(128, 'a') + " " +
                           std::string(130, 'b') + "\n? '" + quoted + " " + quoted + "'\n")
                  .kept);
  EXPECT_THAT(shell.boxes, IsEmpty());

  // A word one character over the limit, and a send_raw text of 130 + 1 + 129 = 260 characters,
  // are each one counted error of their line.
  const LoadResult result =
      WriteAndLoad("title first\n? 01 " + longest + "A\nsend_raw " + std::string(130, 'a') + " " +
                   std::string(129, 'b') + "\ntitle last\n");
  EXPECT_FALSE(result.kept);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Word too long (main.tp:2)", "Word too long (main.tp:3)", Summary(2)));
  EXPECT_THAT(Program().lines, IsEmpty());
}

TEST_F(LoaderTest, MessagesAboutTheWholeProgramCarryTheApplicationsName) {
  // Three boxes: the invalid keyword found while reading, then the missing label found after
  // reading, then the summary. Only the two messages about the whole program have the
  // application's name as caption.
  WriteAndLoad("goto nowhere\nfrobnicate\n");
  ASSERT_EQ(shell.boxes.size(), 3U);
  EXPECT_EQ(shell.boxes[0].caption, "");
  EXPECT_EQ(shell.boxes[1].caption, "corvex");
  EXPECT_EQ(shell.boxes[2].caption, "corvex");
  for (const auto& box : shell.boxes) EXPECT_EQ(box.buttons, BoxButtons::kOk);
  // The loader's own messages are boxes only; the log does not repeat them.
  EXPECT_THAT(FileLog(), IsEmpty());
}

TEST_F(LoaderTest, AMainFileThatCannotBeReadLeavesNoProgram) {
  // A good program is loaded first, so each failed open also shows that the earlier program is
  // cleared.
  WriteAndLoad("send 01\n");
  // A folder, and a device that would never end.
  for (const char* path : {"absent.tp", ".", "/dev/zero"}) {
    shell.boxes.clear();
    const LoadResult result = LoadTestProgram(path);
    EXPECT_FALSE(result.opened) << path;
    EXPECT_FALSE(result.kept) << path;
    ASSERT_EQ(shell.boxes.size(), 1U) << path;
    // A main file that cannot be opened is named without a line position.
    EXPECT_EQ(shell.boxes[0].text, std::string("Can not open ") + path);
    EXPECT_EQ(shell.boxes[0].caption, "corvex");
    EXPECT_THAT(Program().lines, IsEmpty());
  }
}

TEST_F(LoaderTest, IncludesExpandInPlaceWithTheirOwnFilesAndPrefixes) {
  // deeper.tp and last.tp are named relative to lib/regs.tp, the file that includes them.
  Write("lib/regs.tp", "init_errcnt reg\nlabel again\ninclude <rd> deeper.tp\ngoto again\n");
  Write("lib/deeper.tp", "init_errcnt read\nshowerr read <3 Reads failed\ninclude <> last.tp\n");
  Write("lib/last.tp", "init_errcnt tail\n");
  const LoadResult result =
      WriteAndLoad("module 15693\ninit_errcnt main\ninclude <regs> lib/regs.tp\ninventory\n");
  ASSERT_TRUE(result.kept) << ::testing::PrintToString(shell.BoxTexts());

  // Included lines take the place of their include line. Include lines and labels are not stored.
  EXPECT_THAT(StoredTexts(), ElementsAre("module 15693", "init_errcnt main", "init_errcnt reg",
                                         "init_errcnt read", "showerr read <3 Reads failed",
                                         "init_errcnt tail", "goto again", "inventory"));
  const auto& files = Program().files;
  ASSERT_EQ(files.size(), 4U);
  // Each file records its prefix, its path and the first and last stored-line indexes it spans,
  // nested files included: regs.tp spans 2 to 6.
  const std::vector<std::tuple<std::string, std::string, int, int>> expectedFiles = {
      {"", "main.tp", 0, 7},
      {"regs", "lib/regs.tp", 2, 6},
      {"rd", "lib/deeper.tp", 3, 5},
      {"", "lib/last.tp", 5, 5}};
  for (std::size_t index = 0; index < files.size(); ++index) {
    EXPECT_EQ(std::tie(files[index].shortName, files[index].path, files[index].firstLine,
                       files[index].lastLine),
              expectedFiles[index])
        << index;
  }
  const auto& counters = Program().counters;
  ASSERT_EQ(counters.size(), 4U);
  EXPECT_EQ(counters[0].prefix + counters[0].name, "main");
  // Counter names take the prefixes of all enclosing includes, joined by dots. An empty prefix
  // "<>" adds no level, so last.tp's counter is "regs.rd.tail".
  EXPECT_EQ(counters[1].prefix + counters[1].name, "regs.reg");
  EXPECT_EQ(counters[2].prefix + counters[2].name, "regs.rd.read");
  EXPECT_EQ(counters[2].limit, 3);
  EXPECT_EQ(counters[2].message, "Reads failed");
  EXPECT_EQ(counters[3].prefix + counters[3].name, "regs.rd.tail");
  EXPECT_EQ(counters[3].fileIndex, 3);
  // The label "again" belongs to regs.tp, file index 1.
  EXPECT_EQ(Program().labels[0].fileIndex, 1);
}

TEST_F(LoaderTest, LabelsAndCountersBelongToTheirFile) {
  Write("sub.tp", "goto top\nshowerr count\n");
  // sub.tp sees neither main's counter nor its label. The counter message is an uncounted warning,
  // so the summary counts only the missing label.
  WriteAndLoad("label top\ninit_errcnt count\ninclude sub.tp\n");
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Undefined error counter 'count' (sub.tp:2)",
                                            "Missing label for goto top (main.tp)", Summary(1)));
}

TEST_F(LoaderTest, TheModuleChosenInAnIncludeStaysChosen) {
  Write("setup.tp", "module 15693\n");
  // The module chosen inside setup.tp still applies to the main file's inventory line after the
  // include.
  EXPECT_TRUE(WriteAndLoad("include setup.tp\ninventory\n").kept);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(LoaderTest, NineLevelsOfIncludeLoadAndTheTenthStops) {
  // level1.tp is the main file; level11.tp would be the tenth level below it.
  for (int level = 1; level <= 11; ++level) {
    Write("level" + std::to_string(level) + ".tp",
          "title " + std::to_string(level) + "\n" +
              (level < 11 ? "include level" + std::to_string(level + 1) + ".tp\n" : ""));
  }
  EXPECT_TRUE(LoadTestProgram("level1.tp").stoppedAtOnce);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Too many levels of include 'include' (level10.tp:2)"));

  shell.boxes.clear();
  Write("level10.tp", "title 10\n");
  const LoadResult nine = LoadTestProgram("level1.tp");
  EXPECT_TRUE(nine.kept);
  EXPECT_THAT(shell.boxes, IsEmpty());
  // With level10.tp as a leaf, the main file and nine levels give ten files.
  EXPECT_EQ(Program().files.size(), 10U);
}

TEST_F(LoaderTest, ASixtyFifthFileStopsTheLoadLikeATenthLevel) {
  Write("leaf.tp", "title leaf\n");
  std::string program;
  for (int include = 0; include < 64; ++include) program += "include leaf.tp\n";
  const LoadResult result = WriteAndLoad(program);
  EXPECT_TRUE(result.stoppedAtOnce);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Too many levels of include 'include' (main.tp:64)"));
  EXPECT_THAT(Program().lines, IsEmpty());

  shell.boxes.clear();
  // Removes the last include together with its newline, leaving 63 includes plus the main file,
  // exactly kMaxProgramFiles.
  program.erase(program.rfind("include"));
  EXPECT_TRUE(WriteAndLoad(program).kept);
  EXPECT_EQ(Program().files.size(), kMaxProgramFiles);
}

TEST_F(LoaderTest, AProgramBeyond2048LinesIsRefusedOncePerFile) {
  std::string full;
  // Exactly kMaxProgramLines lines fit.
  for (std::size_t line = 0; line < kMaxProgramLines; ++line) full += "title\n";
  EXPECT_TRUE(WriteAndLoad(full).kept);
  EXPECT_EQ(Program().lines.size(), kMaxProgramLines);

  // The include meets the limit, and so does the main file after it.
  Write("more.tp", full + "title\ntitle\n");
  const LoadResult result = WriteAndLoad("include more.tp\ntitle\ntitle\n");
  // Each file reports the limit once, but the load counts it as a single error.
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Huge test program", "Huge test program", Summary(1)));
  EXPECT_EQ(result.errors, 1);
  EXPECT_FALSE(result.kept);
}

struct TableLimitCase {
  const char* name;
  std::string (*line)(int index);
  const char* message;  // about the entry one beyond the table
};

const TableLimitCase kTableLimitCases[] = {
    {"Labels", [](int i) { return "label l" + std::to_string(i); },
     "Too many labels at 'l256' (main.tp:257)"},
    {"ErrorCounters", [](int i) { return "init_errcnt c" + std::to_string(i); },
     "Too many error counters at 'c256' (main.tp:257)"},
    {"Gotos", [](int i) { return i == 0 ? std::string("label t") : "goto t"; },
     "Too many gotos at 't' (main.tp:258)"},
    {"Repeats", [](int i) { return i == 0 ? std::string("label t") : "repeat t 2"; },
     "Too many labels at 't' (main.tp:258)"},
};

class TableLimitTest : public testing::ProgramFixture,
                       public ::testing::WithParamInterface<TableLimitCase> {};

TEST_P(TableLimitTest, TheEntryBeyondTheTableIsRefused) {
  const bool withLabel = std::string(GetParam().line(0)) == "label t";
  // 256 entries, plus one when the first line is the label the others refer to.
  const int entries = 256 + (withLabel ? 1 : 0);
  std::string program;
  for (int i = 0; i < entries; ++i) program += GetParam().line(i) + "\n";
  EXPECT_TRUE(WriteAndLoad(program).kept);
  EXPECT_THAT(shell.boxes, IsEmpty());

  program += GetParam().line(entries) + "\n";
  EXPECT_FALSE(WriteAndLoad(program).kept);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message, Summary(1)));
}

INSTANTIATE_TEST_SUITE_P(Tables, TableLimitTest, ::testing::ValuesIn(kTableLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, RepeatsStartOutsideTheirLoop) {
  WriteAndLoad("label a\nrepeat a 3\nlabel b\nrepeat b 0\n");
  ASSERT_EQ(Program().repeats.size(), 2U);
  EXPECT_EQ(Program().repeats[0].label, "a");
  // Each repeat starts with passCounter -1, whatever its count (3 here, 0 for the second).
  EXPECT_EQ(Program().repeats[0].passCounter, -1);
  EXPECT_EQ(Program().repeats[1].lineNumber, 4);
}

TEST_F(LoaderTest, ADemoWithASelfPacedInfoBoxIsSelfPacing) {
  // selfPace is set only when "demo" appears, before or after, together with an info line whose
  // first operand is a number in angle brackets.
  const std::pair<const char*, bool> cases[] = {
      {"demo\ninfo <3> Look here\n", true}, {"info <3> Look here\ndemo\n", true},
      {"info <3> Look here\n", false},      {"demo\ninfo <x> Look here\n", false},
      {"demo\ninfo Look <3>\n", false},
  };
  for (const auto& [program, selfPacing] : cases) {
    WriteAndLoad(program);
    EXPECT_EQ(Program().selfPace, selfPacing) << program;
  }
  // Self-pacing is marked even when the program is refused.
  WriteAndLoad("demo\ninfo <1> x\nfrobnicate\n");
  // The flag is set while reading, so it survives a load that is refused.
  EXPECT_TRUE(Program().selfPace);
}

TEST_F(LoaderTest, TheFirstNewSampleReadsTheSampleNumberFileOnce) {
  Write("VELTA-sample-no.txt", "17\n");
  WriteAndLoad("sample new\n");
  EXPECT_EQ(Sample().number, 17);
  Write("VELTA-sample-no.txt", "30\n");
  Sample().failures = 4;
  // The number file has changed to 30, but it is not read again, so the number stays 17. The load
  // resets failures to 0, and the shell receives 17 once on each of the two loads.
  WriteAndLoad("sample newer\nsample print\n");
  EXPECT_EQ(Sample().number, 17);
  EXPECT_EQ(Sample().failures, 0);
  EXPECT_THAT(shell.sampleNumbers, ElementsAre(17, 17));
}

TEST_F(LoaderTest, WithoutASampleNumberFileSamplesStartAtOne) {
  WriteAndLoad("sample print\n");
  // Without the file, a load with only "sample print" leaves the number at -2, and the first
  // "sample new" sets it to 1.
  EXPECT_EQ(Sample().number, -2);
  WriteAndLoad("sample new\n");
  EXPECT_EQ(Sample().number, 1);
  EXPECT_THAT(shell.sampleNumbers, ElementsAre(1));
}

TEST_F(LoaderTest, ModuleLinesAreCheckedByTheirHandlerWithTheirPosition) {
  const LoadResult result =
      WriteAndLoad("module 15693\nset power full\nset power medium\nflag\ninventory\n");
  EXPECT_TRUE(result.kept);
  EXPECT_EQ(result.errors, 0);
  // Lines that a module handler refuses are counted apart from errors, are still stored, and do
  // not stop the program from being kept.
  EXPECT_EQ(result.refusedModuleLines, 2);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Invalid power option 'medium' in line 3", "Short 'flag' (main.tp:4)"));
  EXPECT_THAT(StoredTexts(), ElementsAre("module 15693", "set power full", "set power medium",
                                         "flag", "inventory"));
  // Checking performs nothing.
  EXPECT_EQ(Params15693().halfPower, 0);
}

TEST_F(LoaderTest, EachLoadStartsAfresh) {
  WriteAndLoad("demo\nlabel a\ninit_errcnt c\nlabel b\nrepeat b 2\ngoto a\n");
  WriteAndLoad("title\n");
  // A new load clears the demo flag and every table from the earlier program, leaving only the
  // main file in files.
  EXPECT_FALSE(Program().demo);
  EXPECT_THAT(Program().labels, IsEmpty());
  EXPECT_THAT(Program().counters, IsEmpty());
  EXPECT_THAT(Program().repeats, IsEmpty());
  EXPECT_THAT(Program().references, IsEmpty());
  EXPECT_EQ(Program().files.size(), 1U);
}

}  // namespace
}  // namespace corvex

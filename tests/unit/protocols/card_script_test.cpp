// The test-program lines of the card modules ("14443A", "14443B", "FELICA"): each line checked
// at load time, stored or performed at run time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/felica/requests.h"
#include "protocols/felica/script_commands.h"
#include "protocols/iso14443a/requests.h"
#include "protocols/iso14443a/script_commands.h"
#include "protocols/iso14443b/requests.h"
#include "protocols/iso14443b/script_commands.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"
#include "script/module_commands.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The line number passed in checking mode; it appears in each expected message.
constexpr int kLine = 7;

// A rejected line together with the handler of the module it belongs to, so one test body covers
// all three modules.
struct RejectedCase {
  ModuleCommandHandler handler;
  const char* line;
  const char* message;
};

// The rows have no name, so a failing case prints its line.
void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.line; }

class RejectedLineTest : public ::testing::TestWithParam<RejectedCase> {
 protected:
  // ResetCore before and after each case, so every module's parameters start reset and nothing is
  // left behind.
  RejectedLineTest() { ResetCore(); }
  ~RejectedLineTest() override { ResetCore(); }

  testing::RecordingShell shell;
};

// Both modes must refuse the line. Performing it checks it again, so the same message appears
// twice, once per call, and the power flags and FeliCa speed keep their reset values, showing
// nothing was stored.
TEST_P(RejectedLineTest, IsReportedOnceWithTheOffendingWordAndStoresNothing) {
  std::string reply;
  EXPECT_EQ(GetParam().handler(0, GetParam().line, "prog.tp", kLine, reply), 1);
  EXPECT_EQ(GetParam().handler(1, GetParam().line, "prog.tp", kLine, reply), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message, GetParam().message));
  EXPECT_EQ(Params14443A().halfPower, 0);
  EXPECT_EQ(Params14443B().halfPower, 0);
  EXPECT_EQ(ParamsFeliCa().halfPower, 0);
  EXPECT_EQ(ParamsFeliCa().speed, "");
}

// Power options and data names are case-sensitive, so "Half" and "uid" fail. A "#" inside a line
// does not start a comment, so "#UID" is an unknown data name, and "hlta" fails although "HLTA"
// runs in the program cases below.
INSTANTIATE_TEST_SUITE_P(
    Iso14443A, RejectedLineTest,
    ::testing::Values(
        RejectedCase{&Handle14443ACommand, "set power quarter",
                     "Invalid power option 'quarter' in line 7"},
        RejectedCase{&Handle14443ACommand, "set power Half",
                     "Invalid power option 'Half' in line 7"},
        RejectedCase{&Handle14443ACommand, "set uid 11223344", "Invalid data 'uid' in line 7"},
        RejectedCase{&Handle14443ACommand, "set #UID 11223344", "Invalid data '#UID' in line 7"},
        RejectedCase{&Handle14443ACommand, "hlta", "Invalid keyword 'hlta' in line 7"},
        RejectedCase{&Handle14443ACommand, "wupa", "Invalid keyword 'wupa' in line 7"},
        RejectedCase{&Handle14443ACommand, "", "Short 'command' (prog.tp:7)"},
        RejectedCase{&Handle14443ACommand, "set", "Short 'set' (prog.tp:7)"},
        RejectedCase{&Handle14443ACommand, "set FSDI", "Short 'data value' (prog.tp:7)"}));

// "MaxFrame" and "AFI" are not among the names that "set" accepts in this module, and "full_power"
// is not a power option.
INSTANTIATE_TEST_SUITE_P(
    Iso14443B, RejectedLineTest,
    ::testing::Values(
        RejectedCase{&Handle14443BCommand, "set power full_power",
                     "Invalid power option 'full_power' in line 7"},
        RejectedCase{&Handle14443BCommand, "set MaxFrame 8", "Invalid data 'MaxFrame' in line 7"},
        RejectedCase{&Handle14443BCommand, "set AFI 00", "Invalid data 'AFI' in line 7"},
        RejectedCase{&Handle14443BCommand, "wakeup", "Invalid keyword 'wakeup' in line 7"},
        RejectedCase{&Handle14443BCommand, "set EOF", "Short 'data value' (prog.tp:7)"}));

// 212 and 424 run in the program cases, while "300" and "212kb/s" are refused here; "Polling"
// fails because the keyword is written "polling".
INSTANTIATE_TEST_SUITE_P(FeliCa, RejectedLineTest,
                         ::testing::Values(RejectedCase{&HandleFeliCaCommand, "set speed 300",
                                                        "Invalid speed option '300' in line 7"},
                                           RejectedCase{&HandleFeliCaCommand, "set speed 212kb/s",
                                                        "Invalid speed option '212kb/s' in line 7"},
                                           RejectedCase{&HandleFeliCaCommand, "set power none",
                                                        "Invalid power option 'none' in line 7"},
                                           RejectedCase{&HandleFeliCaCommand,
                                                        "set IDm 0102030405060708",
                                                        "Invalid data 'IDm' in line 7"},
                                           RejectedCase{&HandleFeliCaCommand, "Polling",
                                                        "Invalid keyword 'Polling' in line 7"},
                                           RejectedCase{&HandleFeliCaCommand, "set number_of_slots",
                                                        "Short 'data value' (prog.tp:7)"}));

// A module's parameter as a test can read it.
using ParamText = std::function<std::string()>;

// Pairs a line with a reader of the parameter it should set and the text that parameter must read
// afterward.
struct StoredCase {
  ModuleCommandHandler handler;
  const char* line;
  ParamText param;
  const char* value;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.line; }

class StoredValueTest : public ::testing::TestWithParam<StoredCase> {
 protected:
  StoredValueTest() { ResetCore(); }
  ~StoredValueTest() override { ResetCore(); }

  testing::RecordingShell shell;
};

TEST_P(StoredValueTest, IsStoredAtRunTimeOnly) {
  const StoredCase& c = GetParam();
  // The value is read first so the checking call can be shown to leave it unchanged; only the run
  // call, in mode 1, stores it.
  const std::string before = c.param();
  std::string reply;
  EXPECT_EQ(c.handler(0, c.line, "prog.tp", kLine, reply), 0);
  EXPECT_EQ(c.param(), before);
  EXPECT_EQ(c.handler(1, c.line, "", 0, reply), 0);
  EXPECT_EQ(c.param(), c.value);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Captures the member pointer, not a value, so each call reads Params14443A() as it stands at that
// moment; one reader thus serves both the before and the after check.
ParamText Param14443A(std::string Iso14443AParams::*member) {
  return [member] { return Params14443A().*member; };
}

// halfPower is an int, turned into text so it compares like the string parameters.
ParamText HalfPower14443A() {
  return [] { return std::to_string(Params14443A().halfPower); };
}

// Reads a string field of the 14443B parameters each time it is called.
ParamText Param14443B(std::string Iso14443BParams::*member) {
  return [member] { return Params14443B().*member; };
}

// Reads an int field of the 14443B parameters as text; used here for eof, sof and halfPower.
ParamText Flag14443B(int Iso14443BParams::*member) {
  return [member] { return std::to_string(Params14443B().*member); };
}

// Values are stored as written with their quotes removed: "'x y'" becomes "x y", space kept, and
// in "DR,1" the comma separates the words.
INSTANTIATE_TEST_SUITE_P(
    Iso14443A, StoredValueTest,
    ::testing::Values(
        StoredCase{&Handle14443ACommand, "set UID 04A1B2C3D4E5F6",
                   Param14443A(&Iso14443AParams::uid), "04A1B2C3D4E5F6"},
        StoredCase{&Handle14443ACommand, "set FSDI 'x y'", Param14443A(&Iso14443AParams::fsdi),
                   "x y"},
        StoredCase{&Handle14443ACommand, "set CID 3", Param14443A(&Iso14443AParams::cid), "3"},
        StoredCase{&Handle14443ACommand, "set DR,1", Param14443A(&Iso14443AParams::dr), "1"},
        StoredCase{&Handle14443ACommand, "set DS 2", Param14443A(&Iso14443AParams::ds), "2"},
        StoredCase{&Handle14443ACommand, "set power half", HalfPower14443A(), "1"}));

// The ATTRIB parameters of two bits keep one character, the flags take all but "0" as set.
INSTANTIATE_TEST_SUITE_P(
    Iso14443B, StoredValueTest,
    ::testing::Values(
        StoredCase{&Handle14443BCommand, "set PUPI 11223344", Param14443B(&Iso14443BParams::pupi),
                   "11223344"},
        StoredCase{&Handle14443BCommand, "set TR0 12", Param14443B(&Iso14443BParams::tr0), "1"},
        StoredCase{&Handle14443BCommand, "set TR1 x", Param14443B(&Iso14443BParams::tr1), "x"},
        StoredCase{&Handle14443BCommand, "set PCD2PICC 3", Param14443B(&Iso14443BParams::pcdToPicc),
                   "3"},
        StoredCase{&Handle14443BCommand, "set PICC2PCD ''",
                   Param14443B(&Iso14443BParams::piccToPcd), ""},
        StoredCase{&Handle14443BCommand, "set CID 12", Param14443B(&Iso14443BParams::cid), "12"},
        StoredCase{&Handle14443BCommand, "set EOF 1", Flag14443B(&Iso14443BParams::eof), "1"},
        StoredCase{&Handle14443BCommand, "set EOF yes", Flag14443B(&Iso14443BParams::eof), "1"},
        StoredCase{&Handle14443BCommand, "set SOF 00", Flag14443B(&Iso14443BParams::sof), "1"},
        StoredCase{&Handle14443BCommand, "set power half", Flag14443B(&Iso14443BParams::halfPower),
                   "1"}));

// Reads a string field of the FeliCa parameters each time it is called.
ParamText ParamFeliCa(std::string FeliCaParams::*member) {
  return [member] { return ParamsFeliCa().*member; };
}

// The speed is kept as the text "424", and "3" is stored for the slots without padding.
INSTANTIATE_TEST_SUITE_P(
    FeliCa, StoredValueTest,
    ::testing::Values(StoredCase{&HandleFeliCaCommand, "set MID 0102030405060708",
                                 ParamFeliCa(&FeliCaParams::mid), "0102030405060708"},
                      StoredCase{&HandleFeliCaCommand, "set number_of_slots 3",
                                 ParamFeliCa(&FeliCaParams::numberOfSlots), "3"},
                      StoredCase{&HandleFeliCaCommand, "set speed 424",
                                 ParamFeliCa(&FeliCaParams::speed), "424"},
                      StoredCase{&HandleFeliCaCommand, "set power half",
                                 [] { return std::to_string(ParamsFeliCa().halfPower); }, "1"}));

TEST(StoredFlagTest, EofAndSofAreClearedByZeroAlone) {
  // There is no fixture here, so the reset is done by hand at the start and the end.
  ResetCore();
  testing::RecordingShell shell;
  std::string reply;
  // The flag is set directly first, so the line has something to clear; "0" clears it, while "00"
  // sets it in the table above.
  Params14443B().eof = 1;
  EXPECT_EQ(Handle14443BCommand(1, "set EOF 0", "", 0, reply), 0);
  EXPECT_EQ(Params14443B().eof, 0);
  Params14443B().sof = 1;
  EXPECT_EQ(Handle14443BCommand(1, "set SOF 0", "", 0, reply), 0);
  EXPECT_EQ(Params14443B().sof, 0);
  ResetCore();
}

// The lines of one program for one handler, and every payload the board must receive when they
// run, in order.
struct RunCase {
  const char* name;
  ModuleCommandHandler handler;
  std::vector<std::string> lines;
  std::vector<std::string> payloads;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// ProtocolFixture supplies the fake board, whose Payloads() lists what was sent.
class ScriptRunTest : public testing::ProtocolFixture,
                      public ::testing::WithParamInterface<RunCase> {};

TEST_P(ScriptRunTest, SendsWhatTheLinesSay) {
  std::string reply;
  for (const std::string& line : GetParam().lines) {
    // Every line is first checked as at load time, and checking must send nothing; the same lines
    // then run in order.
    EXPECT_EQ(GetParam().handler(0, line, "prog.tp", kLine, reply), 0) << line;
  }
  EXPECT_THAT(board.Payloads(), IsEmpty());
  for (const std::string& line : GetParam().lines) {
    EXPECT_EQ(GetParam().handler(1, line, "", 0, reply), 0) << line;
  }
  // The full list is compared in order, so any extra or missing send fails the case.
  EXPECT_THAT(board.Payloads(), ElementsAreArray(GetParam().payloads));
}

// Set lines send nothing, so each payload after the four setup ones belongs to one command
// keyword. Half power gives "1000310109" for 14443A. RATS goes out as "18E081", its digits 8 and 1
// being the FSDI and CID set before it. The 14443B halt ends with the PUPI. FeliCa at 424 with
// half power gives "100031011B", against "100021011A" at 212 and full power. Polling with 03 slots
// gives "4403", and check and update carry the MID A5 after 180006 and 180008.
INSTANTIATE_TEST_SUITE_P(
    Programs, ScriptRunTest,
    ::testing::Values(
        RunCase{"Iso14443AHalfPowerAndTheCommandsAfterSelection",
                &Handle14443ACommand,
                {"# a comment", "set power half", "set_protocol", "anticollision", "HLTA",
                 "deselect", "set FSDI 8", "set CID 1", "RATS", "set DR 1", "set DS 2", "PPS"},
                {"100121", "1000310109", "F000", "F1FF", "A001", "185000", "18C0", "18E081",
                 "18D11109"}},
        // A command refused by its checks returns 0 all the same; its messages say why.
        RunCase{"Iso14443ASelectsOnlyWhatThePageListed",
                &Handle14443ACommand,
                {"set_protocol", "set UID 11223344", "select"},
                {"100121", "1000210109", "F000", "F1FF"}},
        RunCase{"Iso14443AClosedGateSendsNothing", &Handle14443ACommand, {"anticollision"}, {}},
        // "attrib" sends ATTRIB as the page would, Max Frame and Protocol Type as they stand.
        RunCase{"Iso14443BEveryCommand",
                &Handle14443BCommand,
                {"set_protocol", "request", "wake_up", "set PUPI 11223344", "set TR0 1",
                 "set TR1 2", "set EOF 1", "set SOF 0", "set PCD2PICC 1", "set PICC2PCD 2",
                 "set CID 0", "attrib", "halt"},
                {"100121", "100021010C", "F000", "F1FF", "B004", "B104", "181D1122334468680100",
                 "185011223344"}},
        RunCase{"Iso14443BAttribWithoutItsParameters",
                &Handle14443BCommand,
                {"set power half", "set_protocol", "set PUPI 11223344", "attrib"},
                {"100121", "100031010C", "F000", "F1FF"}},
        RunCase{"FeliCaEveryCommand",
                &HandleFeliCaCommand,
                {"set speed 424", "set power half", "set_protocol", "set number_of_slots 03",
                 "polling", "set MID A5", "check", "update"},
                {"100121", "100031011B", "F000", "F1FF", "4403", "180006A5", "180008A5"}},
        // An IDm is too long for Check: nothing goes out.
        RunCase{"FeliCaCheckOfAnIdm",
                &HandleFeliCaCommand,
                {"set speed 212", "set_protocol", "set MID 0102030405060708", "check"},
                {"100121", "100021011A", "F000", "F1FF"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvex

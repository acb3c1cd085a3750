// ResetCore: the whole core back to where a fresh program starts, each module by its own reset.
#include "core_reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chip/chip_set_up.h"
#include "chip/special_functions.h"
#include "digitest/digitest.h"
#include "files/write_failures.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "protocols/brisa/requests.h"
#include "protocols/epc/requests.h"
#include "protocols/felica/requests.h"
#include "protocols/iso14443a/requests.h"
#include "protocols/iso14443b/requests.h"
#include "protocols/iso15693/replies.h"
#include "protocols/iso15693/requests.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"
#include "reports/reports.h"
#include "script/program_store.h"
#include "shell/shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::Not;

// One module's program-wide state: how a program changes it and what of it can be seen.
struct ModuleCase {
  // The label that names the generated test.
  const char* name;
  // Must make a change that observe can see, or the test stops at its first assertion.
  std::function<void()> change;
  std::function<std::string()> observe;
};

// Renders a port list as its selected index followed by every item, so a change to either one
// shows in the observed text.
std::string Joined(const PortList& list) {
  std::string text = std::to_string(list.selected);
  for (const std::string& item : list.items) text += " " + item;
  return text;
}

// One entry for each module that ResetCore resets; each change touches program-wide state the way
// a program run would, and observe turns that state into a string so the start and the end can be
// compared.
const ModuleCase kModules[] = {
    {"link", [] { SetChipEnabledFlag(0); }, [] { return std::to_string(ChipEnabledFlag()); }},
    {"link_frames", [] { portHideFrames(); }, [] { return std::to_string(ShowFramesFlag()); }},
    {"log", [] { LogMessage("a line of the last run"); }, [] { return LogPaneText(); }},
    {"port_names", [] { SetPortDirectory("/tmp/ports"); }, [] { return PortDirectory(); }},
    {"port_search", [] { SetPortName("COM12"); }, [] { return Joined(HiddenPortList()); }},
    {"port_search_limit",
     [] {
       LimitPortSearch({3, 5});
     },
     [] { return SearchedPortsText(); }},
    {"stop_request", [] { RequestStop(SIGINT); }, [] { return std::to_string(StopSignal()); }},
    {"protocol_gate",
     [] {
       SetProtocolChangedFlag(1);
       SetExpertModeFlag(1);
       SetNfcProtocolActiveFlag(1);
     },
     [] {
       // The three flags are concatenated, so a reset that missed any one of them changes the
       // string.
       return std::to_string(ProtocolChangedFlag()) + std::to_string(ExpertModeFlag()) +
              std::to_string(NfcProtocolActiveFlag());
     }},
    {"chip_set_up", [] { NoteChipSetUpChanged(); },
     [] { return std::to_string(ChipSetUpChanges()); }},
    {"special_functions", [] { SetTagSearchRunningFlag(1); },
     [] { return std::to_string(TagSearchRunningFlag()); }},
    {"iso15693", [] { Params15693().highDataRate = 1; },
     [] { return std::to_string(Params15693().highDataRate); }},
    {"iso15693_uids", [] { SetUidTable15693({"E004010012345678"}); },
     [] { return std::to_string(UidTable15693().size()); }},
    {"iso14443a", [] { Params14443A().uid = "04A1B2C3"; }, [] { return Params14443A().uid; }},
    {"iso14443b", [] { Params14443B().maxFrame = "2"; }, [] { return Params14443B().maxFrame; }},
    {"felica", [] { ParamsFeliCa().mid = "0102030405060708"; }, [] { return ParamsFeliCa().mid; }},
    {"brisa", [] { ParamsBrisa().sid = "12345678"; }, [] { return ParamsBrisa().sid; }},
    {"epc", [] { ParamsEPC().epcId = "3000"; }, [] { return ParamsEPC().epcId; }},
    {"nfc", [] { NfcParams().cid = "FFFFFFFFFFFFFFFFFFFF"; }, [] { return NfcParams().cid; }},
    {"program_store",
     [] {
       Program().demo = true;
       // Two separate stores are changed together, and both must return to their start for the
       // case to pass.
       Sample().number = 7;
     },
     [] { return std::to_string(Program().demo) + std::to_string(Sample().number); }},
    {"reports", [] { EnableReport(); }, [] { return std::to_string(ReportEnabled()); }},
    {"digitest",
     [] {
       DigitestOptions().linesText = "9";
       // The options text and the cancel flag both belong to the digitest module's state.
       SetDigitestCancelFlag(1);
     },
     [] { return DigitestOptions().linesText + std::to_string(DigitestCancelFlag()); }},
    {"write_failures", [] { TellFileProblem({.path = "report.txt", .error = 28}); },
     [] { return std::to_string(WriteFailureCount()); }},
};

class CoreResetModuleTest : public ::testing::TestWithParam<ModuleCase> {
 protected:
  // ResetCore around every case makes each one start from the reset state and leave nothing
  // behind, whatever order gtest runs the cases in.
  CoreResetModuleTest() { ResetCore(); }
  ~CoreResetModuleTest() override { ResetCore(); }
};

TEST_P(CoreResetModuleTest, ReturnsTheModuleToItsStartState) {
  const ModuleCase& module = GetParam();
  const std::string start = module.observe();
  module.change();
  // Without this check, a change with no visible effect would make the reset look successful even
  // if it did nothing.
  ASSERT_NE(module.observe(), start) << "the change cannot be seen";
  ResetCore();
  // The text after ResetCore must equal the text before the change, so a reset means the start
  // state and not just some other state.
  EXPECT_EQ(module.observe(), start);
}

INSTANTIATE_TEST_SUITE_P(EveryModule, CoreResetModuleTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });

// A shell whose message boxes end the run the way an exception out of a window would.
class ThrowingShell final : public Shell {
 public:
  // Installs itself as the program's shell for its lifetime and removes itself on destruction, so
  // it must not outlive the scope it is made in.
  ThrowingShell() { InstallShell(this); }
  ThrowingShell(const ThrowingShell&) = delete;
  // Copies are refused because a copy's destructor would remove the shell while the original is
  // still installed.
  ThrowingShell& operator=(const ThrowingShell&) = delete;
  ~ThrowingShell() override { InstallShell(nullptr); }

  [[nodiscard]] std::string ApplicationName() const override { return "corvex"; }
  BoxAnswer ShowMessageBox(const std::string& text, const std::string& /*caption*/,
                           BoxButtons /*buttons*/) override {
    throw std::runtime_error(text);
  }
  void ShowLogPane(const std::string& /*text*/) override {}
  void PortListChanged() override {}
};

class DigitestResetTest : public ::testing::Test {
 protected:
  DigitestResetTest() { ResetCore(); }
  ~DigitestResetTest() override { ResetCore(); }

  // level0.tpat includes level1.tpat, and so on down to an empty level`levels`.tpat.
  void WriteIncludeChain(int levels) const {
    // For levels = 2 this writes level0 including level1 and level1 including level2, then an
    // empty level2: levels + 1 files and levels include steps.
    for (int level = 0; level < levels; ++level) {
      std::ofstream(Level(level)) << ">include level" << level + 1 << ".tpat\n";
    }
    // Opening and flushing creates the last file with no content.
    std::ofstream(Level(levels)).flush();
  }

  // The outermost file's result file after a run.
  std::string RunChain() const {
    int failures = 0;
    std::ofstream output;
    // The stream passed in is never opened; the result checked is the file beside the outermost
    // pattern file whose name ends in kOutFileSuffix.
    RunDigitest(Level(0).string(), output, 0, failures);
    output.close();
    std::ifstream in(Level(0).string() + std::string(kOutFileSuffix));
    // Reads the whole result file into one string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  [[nodiscard]] fs::path Level(int level) const {
    return dir_.Path() / ("level" + std::to_string(level) + ".tpat");
  }

  testing::TempDir dir_;
};

TEST_F(DigitestResetTest, ChainAsDeepAsTheLimitRunsAndOneLevelMoreIsRefused) {
  WriteIncludeChain(kMaxDigitestIncludeDepth);
  EXPECT_THAT(RunChain(), Not(HasSubstr("Too many levels of include")));
  // Resets between the runs so the second chain starts with no include state left over from the
  // first.
  ResetCore();
  // Rewrites the same files and adds one deeper level, so the chain is one include step over the
  // limit.
  WriteIncludeChain(kMaxDigitestIncludeDepth + 1);
  EXPECT_THAT(RunChain(), HasSubstr("Too many levels of include"));
}

TEST_F(DigitestResetTest, RunInterruptedWhileNestedIsForgottenAfterResetCore) {
  std::ofstream(dir_.Path() / "outer.tpat") << ">include inner.tpat\n";
  std::ofstream(dir_.Path() / "inner.tpat") << "#>> Nonsense:\n";
  {
    // Scoped so the throwing shell is removed before ResetCore and the next run.
    const ThrowingShell shell;
    int failures = 0;
    std::ofstream output;
    // The exception must leave RunDigitest while it is inside inner.tpat, one include level deep.
    EXPECT_THROW(RunDigitest((dir_.Path() / "outer.tpat").string(), output, 0, failures),
                 std::runtime_error);
  }
  // The include depth reached when the run was cut short must be forgotten here.
  ResetCore();

  WriteIncludeChain(kMaxDigitestIncludeDepth);
  // If the interrupted level were still counted, this chain at exactly the limit would go one
  // level over and be refused.
  EXPECT_THAT(RunChain(), Not(HasSubstr("Too many levels of include")));
}

}  // namespace
}  // namespace corvex

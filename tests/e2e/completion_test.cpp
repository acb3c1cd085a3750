// The bash completion of corvex-cli and corvex-board, sourced by a plain bash and asked as
// bash asks it, against the programs built.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocols/module_table.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAreArray;

class CompletionTest : public ::testing::Test {
 protected:
  CompletionTest() {
    for (const char* file : {"a.tp", "b.tpat", "c.txt"}) std::ofstream(dir.Path() / file);
    std::filesystem::create_directory(dir.Path() / "sub");
  }

  // What the completion offers, sorted, for a command line whose last word is the one being
  // completed; the first word is the program.
  static std::vector<std::string> Offered(const std::vector<std::string>& words) {
    const bool board = words.front() == "corvex-board";
    std::string script = "source '" + std::string(CORVEX_COMPLETION_SCRIPT) + "'\nCOMP_WORDS=(";
    script += board ? CORVEX_BOARD_EXECUTABLE : CORVEX_CLI_EXECUTABLE;
    for (std::size_t index = 1; index < words.size(); ++index) script += " '" + words[index] + "'";
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n";
    script += board ? "_corvex_board" : "_corvex_cli";
    script += "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const auto result = testing::RunProcess("bash", {"-c", script});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> offered;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) offered.push_back(line);
    }
    std::ranges::sort(offered);
    return offered;
  }

  testing::TempDir dir;
};

TEST_F(CompletionTest, OffersWhatTheProgramsTake) {
  std::vector<std::string> coms;
  for (int number = 0; number <= 12; ++number) coms.push_back("COM" + std::to_string(number));
  std::ranges::sort(coms);
  std::vector<std::string> numbers;
  for (int number = 0; number <= 12; ++number) numbers.push_back(std::to_string(number));
  std::ranges::sort(numbers);
  std::vector<std::string> modules;
  for (const ModuleEntry& module : ModuleTable()) {
    if (module.handler != nullptr) modules.emplace_back(module.name);
  }
  std::ranges::sort(modules);

  // {the words, the last being completed; what is offered}
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"corvex-cli", "se"}, {"send", "send-raw"}},
      {{"corvex-cli", "--re"}, {"--record", "--reply-timeout"}},
      {{"corvex-cli", "--port", "C"}, coms},
      {{"corvex-cli", "--port-dir", ""}, {"sub"}},
      {{"corvex-cli", "-C", ""}, {"sub"}},
      {{"corvex-cli", "-C", "sub", "det"}, {"detect"}},
      {{"corvex-cli", "--directory", "sub", "--search", "COM3,COM1"},
       {"COM3,COM1", "COM3,COM10", "COM3,COM11", "COM3,COM12"}},
      // After the command, its own options only, the program's value skipped on the way.
      {{"corvex-cli", "--port", "COM3", "find", "--r"}, {"--rounds"}},
      {{"corvex-cli", "find", "--protocols", "15693,14"}, {"15693,14443A", "15693,14443B"}},
      {{"corvex-cli", "nfc-send", "--speed", ""}, {"106", "212", "424"}},
      // Bash breaks "--name=value" at the "=".
      {{"corvex-cli", "--port", "=", "COM3", "find", "--r"}, {"--rounds"}},
      {{"corvex-cli", "nfc-send", "--speed", "=", "2"}, {"212"}},
      {{"corvex-cli", "nfc-send", "--speed", "="}, {"106", "212", "424"}},
      {{"corvex-cli", "nfc-target", "--save-in", ""}, {"sub"}},
      {{"corvex-cli", "run", "--answer", "c"}, {"cancel"}},
      {{"corvex-cli", "run", ""}, {"a.tp", "sub"}},
      {{"corvex-cli", "digitest", "--lines", "4", ""}, {"b.tpat", "sub"}},
      {{"corvex-cli", "send", ""}, {}},
      {{"corvex-cli", "module", ""}, modules},
      {{"corvex-cli", "module", "15693", "set_protocol", "write_s"}, {"write_single_block"}},
      {{"corvex-board", "--sc"}, {"--scenario"}},
      {{"corvex-board", "--port-dir", "sub", "--com", ""}, numbers},
      {{"corvex-board", "--com", "3", "--trace", ""}, {"a.tp", "b.tpat", "c.txt", "sub"}},
  };
  for (const auto& [words, offered] : cases) {
    EXPECT_THAT(Offered(words), ElementsAreArray(offered)) << ::testing::PrintToString(words);
  }
  // Asking the programs leaves the folder as it was: no log file.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "rfid-reader.log"));
}

}  // namespace
}  // namespace corvex

// corvex-cli run on program files as they come from editors and generators: a byte-order mark,
// words the run could not take, files far larger than any program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "board_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class ProgramFilesTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(dir.Path() / name, std::ios::binary) << content;
  }

  [[nodiscard]] testing::ProcessResult Run(const std::string& program) const {
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"--port-dir", dir.Path().string(), "--port",
                                                       "COM3", "run", program});
  }

  testing::TempDir dir;
  testing::BoardProcess board{dir.Path(), 3, {"--trace", "trace"}};
};

TEST_F(ProgramFilesTest, AByteOrderMarkStartingAFileIsSkipped) {
  Write("main.tp", std::string(kByteOrderMark).append("send 1201\n? 02\ninclude more.tp\n"));
  Write("more.tp", std::string(kByteOrderMark)
                       .append("# an included file saved with a mark\n"
                               "send 1200\n? 01\n"));
  const auto result = Run("main.tp");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(testing::TracePayloads(dir.ReadFile("trace")), ElementsAre("1201", "1200"));
}

// The run splits a keyword line's words at blanks and commas, quotes or not, and takes a
// "send_raw" text whole; a program holding one it could not take is refused before anything
// is sent.
TEST_F(ProgramFilesTest, AWordTooLongForTheRunIsRefusedAtLoad) {
  const std::string cases[] = {
      "? 01 " + std::string(260, 'A'),
      "send_raw " + std::string(130, 'a') + " " + std::string(129, 'b'),
      "info <5> " + std::string(260, 'i'),
  };
  for (const std::string& line : cases) {
    Write("main.tp", "send 1201\n" + line + "\ntitle after\n");
    const auto result = Run("main.tp");
    EXPECT_EQ(result.exitStatus, 2) << line;
    EXPECT_EQ(result.err,
              "corvex-cli: Word too long (main.tp:2)\ncorvex-cli: Summary: 1 errors found.\n")
        << line;
  }
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

// A build with AddressSanitizer reserves far more address space than any limit below allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
constexpr bool kAddressSpaceLimitWorks = !__has_feature(address_sanitizer);
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// The file is read a line at a time: under an address-space limit far below what it would take
// held whole with an entry per line, a file of blank lines (an empty program, legal however
// long) runs, and one of commands is refused at its first line too many.
TEST_F(ProgramFilesTest, AFileFarLargerThanAnyProgramLoadsInBoundedMemory) {
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "an address-space limit and AddressSanitizer";
  constexpr std::size_t kFileBytes = std::size_t{32} << 20;
  constexpr const char* kLimit = "--as=268435456";
  struct Case {
    std::string line;
    std::string last;
    int exitStatus;
    const char* err;
  };
  const Case cases[] = {
      {"\n", "title end\n", 0, ""},
      {"send FF\n", "", 2, "corvex-cli: Huge test program\ncorvex-cli: Summary: 1 errors found.\n"},
  };
  for (const Case& test : cases) {
    {
      std::ofstream file(dir.Path() / "large.tp", std::ios::binary);
      std::string block;
      while (block.size() < (std::size_t{1} << 20)) block += test.line;
      for (std::size_t written = 0; written < kFileBytes; written += block.size()) file << block;
      file << test.last;
    }
    const auto result =
        testing::RunProcess("prlimit", {kLimit, CORVEX_CLI_EXECUTABLE, "--port-dir",
                                        dir.Path().string(), "--port", "COM3", "run", "large.tp"});
    EXPECT_EQ(result.exitStatus, test.exitStatus) << test.line << result.err;
    EXPECT_EQ(result.err, test.err) << test.line;
    if (test.exitStatus == 0) {
      EXPECT_THAT(testing::LogTexts(dir.ReadFile("rfid-reader.log")),
                  Contains("------------------------> end"));
    }
  }
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

}  // namespace
}  // namespace corvex

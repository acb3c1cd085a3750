// The programs that the documentation pages mark as whole ("```tp runnable") run, as they stand
// there, against corvex-board's default field, and pass: a page cannot go on promising what its
// programs no longer do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::Field;

// Each page is taken from the top level of docs/ only. Any file there whose extension is exactly
// .md counts as a page.
const fs::path kDocs = fs::path(CORVEX_SOURCE_DIR) / "docs";
// Only a line equal to this whole string opens a block. A line with trailing spaces or another
// info string is not collected, and a plain fence never opens one.
constexpr std::string_view kRunnableFence = "```tp runnable";
// Closes an open block only when the whole line is the bare fence, so a fence followed by more
// text stays part of the program.
constexpr std::string_view kFence = "```";

// The test uses page and line in its failure message and its name. The text holds the block's
// lines between the fences, each ending in a newline.
struct DocumentedProgram {
  std::string page;  // the file name under docs/
  int line = 0;      // of the block's opening fence
  std::string text;
};

// Pages are read in sorted path order, so the list of cases, and the names built from it, come out
// the same on every run.
std::vector<DocumentedProgram> MarkedPrograms() {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kDocs)) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  std::ranges::sort(pages);
  std::vector<DocumentedProgram> programs;
  for (const fs::path& page : pages) {
    std::ifstream file(page);
    // Points into programs, which only grows while no block is open. The pointer is therefore
    // never left dangling by a later emplace_back, and it is reset for each page.
    DocumentedProgram* open = nullptr;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
      ++number;
      // A runnable fence met inside an open block fails this test and is added to the text as an
      // ordinary line. A block never closed runs to the end of its page.
      if (open == nullptr && line == kRunnableFence) {
        open = &programs.emplace_back(DocumentedProgram{page.filename().string(), number, ""});
      } else if (open != nullptr && line == kFence) {
        open = nullptr;
      } else if (open != nullptr) {
        open->text += line + "\n";
      }
    }
  }
  return programs;
}

// Without this check, pages whose fences stopped matching would leave the parameterised suite with
// nothing to run, and nothing would fail.
TEST(DocumentedProgramsTest, TheLanguagePageMarksItsWholePrograms) {
  EXPECT_THAT(MarkedPrograms(), Contains(Field(&DocumentedProgram::page, "test-programs.md")));
}

class DocumentedProgramTest : public ::testing::TestWithParam<DocumentedProgram> {};

TEST_P(DocumentedProgramTest, RunsAgainstTheDefaultFieldAndPasses) {
  // Each program gets its own directory, board and trace, so files one program leaves cannot
  // affect another.
  const testing::TempDir dir;
  const testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  std::ofstream(dir.Path() / "documented.tp") << GetParam().text;
  const auto result = testing::RunProcess(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "run", "documented.tp"});
  EXPECT_EQ(result.exitStatus, 0) << GetParam().page << ':' << GetParam().line << '\n'
                                  << result.err;
  // Exiting 0 is not enough: any text on standard error also fails the case.
  EXPECT_EQ(result.err, "");
  // An empty trace would mean the program reached the board with nothing at all.
  EXPECT_NE(dir.ReadFile("trace"), "");
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedProgramTest, ::testing::ValuesIn(MarkedPrograms()),
                         [](const auto& info) {
                           std::string name = fs::path(info.param.page).stem().string();
                           std::erase(name, '-');
                           return name + "_line" + std::to_string(info.param.line);
                         });

}  // namespace
}  // namespace corvex

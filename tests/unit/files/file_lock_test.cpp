// The lock on a file a station writes, as another process sees it: a child process of the test
// tries to take the file while the test's own process holds it.
#include "files/file_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "temp_dir.h"

namespace corvex {
namespace {

constexpr int kTaken = 0;
constexpr int kRefusedByUs = 1;
constexpr int kOtherwise = 2;

// What another process gets when it tries to take `path` now.
int TakeInAnotherProcess(const std::string& path) {
  const pid_t holder = getpid();
  const pid_t child = fork();
  if (child == 0) {
    const auto taken = FileLock::Take(path);
    const auto* problem = std::get_if<FileProblem>(&taken);
    _exit(problem == nullptr ? kTaken : problem->holder == holder ? kRefusedByUs : kOtherwise);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FileLock Take(const std::string& path) {
  auto taken = FileLock::Take(path);
  if (auto* problem = std::get_if<FileProblem>(&taken)) ADD_FAILURE() << problem->Message();
  return std::get<FileLock>(std::move(taken));
}

class FileLockTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  const std::string path = "VELTA-sample-no.txt";
};

TEST_F(FileLockTest, AHeldFileIsRefusedToAnotherProcessNamingTheHolderAndLeftWhole) {
  std::ofstream(path) << "41\n";
  {
    FileLock held = Take(path);
    EXPECT_FALSE(held.Created());
    EXPECT_EQ(TakeInAnotherProcess(path), kRefusedByUs);
  }
  EXPECT_EQ(dir.ReadFile(path), "41\n");
  EXPECT_EQ(TakeInAnotherProcess(path), kTaken);
}

// The replace puts a new file in the path's place: the lock must go with it, or another process
// could take the new file while this one still writes.
TEST_F(FileLockTest, TheLockMovesToTheFileThatReplacesTheHeldOne) {
  FileLock held = Take(path);
  EXPECT_TRUE(held.Created());
  for (const char* number : {"2\n", "3\n"}) {
    ASSERT_EQ(ReplaceFile(path, number, &held), 0);
    EXPECT_EQ(TakeInAnotherProcess(path), kRefusedByUs);
    // Last: closing any descriptor of the file, this read's too, ends this process's lock.
    EXPECT_EQ(dir.ReadFile(path), number);
  }
  held.Release();
  EXPECT_EQ(TakeInAnotherProcess(path), kTaken);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(FileLockTest, ADeviceIsSharedAndAFileThatCannotBeOpenedNamesTheReason) {
  FileLock null = Take("/dev/null");
  EXPECT_TRUE(null.Holds());
  EXPECT_EQ(TakeInAnotherProcess("/dev/null"), kTaken);

  std::filesystem::create_directory(dir.Path() / "folder");
  const auto taken = FileLock::Take("folder");
  ASSERT_TRUE(std::holds_alternative<FileProblem>(taken));
  EXPECT_EQ(std::get<FileProblem>(taken).Message(), "cannot write 'folder': Is a directory");
}

}  // namespace
}  // namespace corvex

// The lock on a file a station writes, as another process sees it: a child process of the test
// tries to take the file while the test's own process holds it.
#include "files/file_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "lock_probe.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using testing::OtherProcessTake;
using testing::TakeInAnotherProcess;

FileLock Take(const std::string& path, FileLock::Access access = FileLock::Access::kWrite) {
  auto taken = FileLock::Take(path, access);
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
    EXPECT_EQ(TakeInAnotherProcess(path), OtherProcessTake::kRefusedByUs);
  }
  EXPECT_EQ(dir.ReadFile(path), "41\n");
  EXPECT_EQ(TakeInAnotherProcess(path), OtherProcessTake::kTaken);
}

// The replace puts a new file in the path's place: the lock must go with it, or another process
// could take the new file while this one still writes.
TEST_F(FileLockTest, TheLockMovesToTheFileThatReplacesTheHeldOne) {
  FileLock held = Take(path);
  EXPECT_TRUE(held.Created());
  for (const char* number : {"2\n", "3\n"}) {
    ASSERT_EQ(ReplaceFile(path, number, &held), 0);
    EXPECT_EQ(TakeInAnotherProcess(path), OtherProcessTake::kRefusedByUs);
    // Last: closing any descriptor of the file, this read's too, ends this process's lock.
    EXPECT_EQ(dir.ReadFile(path), number);
  }
  held.Release();
  EXPECT_EQ(TakeInAnotherProcess(path), OtherProcessTake::kTaken);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A holder that reads the file must read through its lock: a read of its own would close a
// descriptor of the file, and that ends the lock.
TEST_F(FileLockTest, AHolderReadsThroughItsLockAndKeepsIt) {
  std::ofstream(path) << "41\n";
  FileLock held = Take(path, FileLock::Access::kReadWrite);
  EXPECT_EQ(held.ReadStart(64), "41\n");
  EXPECT_EQ(held.ReadStart(1), "4");
  ASSERT_EQ(ReplaceFile(path, "42\n", &held), 0);
  EXPECT_EQ(held.ReadStart(64), "42\n");
  EXPECT_EQ(TakeInAnotherProcess(path), OtherProcessTake::kRefusedByUs);

  held.Release();
  EXPECT_EQ(Take(path).ReadStart(64), std::nullopt);
}

TEST_F(FileLockTest, ADeviceIsSharedAndAFileThatCannotBeOpenedNamesTheReason) {
  FileLock null = Take("/dev/null");
  EXPECT_TRUE(null.Holds());
  EXPECT_EQ(TakeInAnotherProcess("/dev/null"), OtherProcessTake::kTaken);

  std::filesystem::create_directory(dir.Path() / "folder");
  const auto taken = FileLock::Take("folder");
  ASSERT_TRUE(std::holds_alternative<FileProblem>(taken));
  EXPECT_EQ(std::get<FileProblem>(taken).Message(), "cannot write 'folder': Is a directory");
}

}  // namespace
}  // namespace corvex

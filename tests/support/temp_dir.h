// A fresh directory for one test, made the current directory while the test runs (the log file
// and report files land in the current directory), removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace corvex::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

  // Whole content of a file in the directory ("" when it does not exist).
  [[nodiscard]] std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace corvex::testing

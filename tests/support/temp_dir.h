// A fresh directory for one test, made the current directory while the test runs (the log file
// and report files land in the current directory), removed afterwards. It is also the test's
// home: HOME and the XDG base directories point into it, so that nothing the test runs (the
// toolkit's own state included) writes into the user's home.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  // Writes `size` bytes that are not text (the same for the same size) into a file of the
  // directory; returns its path.
  std::string WriteBinaryFile(const std::string& name, std::size_t size) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  // Each home variable with the value it had before (nothing when it was not set).
  std::vector<std::pair<std::string, std::optional<std::string>>> previousHome_;
};

}  // namespace corvex::testing

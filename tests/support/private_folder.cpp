// Every test process works in a folder of its own. Tests run side by side, and the core's log
// file ("rfid-reader.log" in the working folder) is held with a lock while it is open: two test
// processes in one folder would find each other's lock, and a test that logs without a
// temporary folder of its own would see the other's "in use" box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvex::testing {
namespace {

class PrivateFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvex-process-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kPrivateFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateFolder);

}  // namespace
}  // namespace corvex::testing

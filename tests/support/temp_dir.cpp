/*
 * Creates a per-test directory with mkdtemp, makes it the current directory, and points HOME and
 * four XDG variables into it, remembering their earlier values. The destructor restores those
 * values, returns to the earlier directory and deletes the whole tree.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace corvex::testing {
namespace {

// The home and the XDG base directories below it, as a fresh account has them.
struct HomeVariable {
  const char* name;
  std::string_view below;
};
constexpr HomeVariable kHomeVariables[] = {
    {"HOME", ""},
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_STATE_HOME", ".local/state"},
};

}  // namespace

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvex-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
  for (const HomeVariable& variable : kHomeVariables) {
    const char* value = std::getenv(variable.name);
    // A variable that was unset is remembered as nullopt, so the destructor unsets it rather than
    // setting it to "".
    previousHome_.emplace_back(variable.name,
                               value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    const std::filesystem::path home =
        variable.below.empty() ? path_ : path_ / std::filesystem::path(variable.below);
    setenv(variable.name, home.string().c_str(), 1);
  }
}

TempDir::~TempDir() {
  for (const auto& [name, value] : previousHome_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  // The error_code overloads keep the destructor from throwing when a directory cannot be changed
  // to or removed.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::ReadFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string TempDir::WriteBinaryFile(const std::string& name, std::size_t size) const {
  // Seeded with the size, so the same size always gives the same bytes. Each mt19937 output is cut
  // down to one char.
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::ofstream(path_ / name, std::ios::binary) << bytes;
  return (path_ / name).string();
}

}  // namespace corvex::testing

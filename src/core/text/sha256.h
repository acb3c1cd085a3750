// SHA-256 digests, so that a file sent and the file received can be compared by their hashes.
// Nettle does the hashing.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace corvex {

class Sha256 {
 public:
  Sha256();

  void Update(std::span<const std::byte> bytes);
  // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
  std::string FinishHex();

 private:
  sha256_ctx context_{};
};

// The digest of a file's contents; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path);

}  // namespace corvex

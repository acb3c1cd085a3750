// SHA-256 digests, so that a file sent and the file received can be compared by their hashes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t blockLength_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The digest of a file's contents; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path);

}  // namespace corvex

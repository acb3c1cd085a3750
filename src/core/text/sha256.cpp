/*
 * Wraps a Nettle SHA-256 context. The constructor initialises it, Update feeds bytes and FinishHex
 * takes the digest and renders it as hexadecimal. Sha256OfFile streams a file through it in
 * 65536-byte chunks.
 */
#include "sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace corvex {

Sha256::Sha256() { sha256_init(&context_); }

void Sha256::Update(std::span<const std::byte> bytes) {
  sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string Sha256::FinishHex() {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context_, digest.size(), digest.data());
  std::string hex;
  for (const std::uint8_t byte : digest) {
    std::array<char, 3> digits{};
    // Two digits and the terminator fit the three-char buffer, so 0x0a gives "0a".
    std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned>(byte));
    hex += digits.data();
  }
  return hex;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  Sha256 digest;
  std::array<char, 65536> buffer{};
  // The last read is usually short and sets eof; gcount still counts its bytes, so that tail is
  // hashed before the loop stops.
  while (file) {
    file.read(buffer.data(), buffer.size());
    const auto count = static_cast<std::size_t>(file.gcount());
    digest.Update(std::as_bytes(std::span(buffer.data(), count)));
  }
  // bad() marks a real read error, as opposed to the normal end of file.
  if (file.bad()) return std::nullopt;
  return digest.FinishHex();
}

}  // namespace corvex

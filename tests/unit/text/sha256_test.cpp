// SHA-256 against published digests and the padding boundaries (55, 56 and 64 bytes), fed whole
// and in uneven pieces, and of a file.
#include "text/sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "temp_dir.h"

namespace corvex {
namespace {

struct DigestCase {
  std::string name;
  std::string message;
  std::string digest;
};

void PrintTo(const DigestCase& c, std::ostream* out) { *out << c.name; }

// Feeds the message in slices of piece bytes, the last possibly shorter. An empty message makes no
// Update call at all.
std::string DigestInPieces(const std::string& message, std::size_t piece) {
  Sha256 digest;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    const std::string part = message.substr(at, piece);
    digest.Update(std::as_bytes(std::span(part.data(), part.size())));
  }
  return digest.FinishHex();
}

class DigestTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(DigestTest, IsThePublishedOneInAnyPieces) {
  const DigestCase& c = GetParam();
  // The pieces are one byte at a time, an uneven 7 that straddles the 64-byte block edges, whole
  // blocks, and the whole message in one call.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{64}, c.message.size() + 1}) {
    EXPECT_EQ(DigestInPieces(c.message, piece), c.digest) << "pieces of " << piece;
  }
}

// 55 bytes is the most whose padding byte and 8-byte length still fit in the same block. 56 pushes
// them into a second block, and 64 fills a block and needs one more block for the padding alone.
INSTANTIATE_TEST_SUITE_P(
    Messages, DigestTest,
    ::testing::Values(
        DigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "abc",
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"length_fits_55", std::string(55, 'x'),
                   "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        DigestCase{"length_spills_56", std::string(56, 'x'),
                   "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        DigestCase{"whole_block_64", std::string(64, 'x'),
                   "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        DigestCase{"million_a", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& info) { return info.param.name; });

TEST(Sha256OfFileTest, DigestsTheBytesWrittenAndNothingForAMissingFile) {
  testing::TempDir dir;
  const auto path = dir.Path() / "bytes.bin";
  // Binary mode and the explicit length keep the NUL and the CR LF as written, so the file's
  // digest must equal the one computed in memory below.
  std::ofstream(path, std::ios::binary) << std::string("a\0b\r\n", 5);
  Sha256 expected;
  const std::string bytes("a\0b\r\n", 5);
  expected.Update(std::as_bytes(std::span(bytes.data(), bytes.size())));
  EXPECT_EQ(Sha256OfFile(path), expected.FinishHex());
  // A missing file gives no value rather than the digest of nothing.
  EXPECT_EQ(Sha256OfFile(dir.Path() / "missing.bin"), std::nullopt);
}

}  // namespace
}  // namespace corvex

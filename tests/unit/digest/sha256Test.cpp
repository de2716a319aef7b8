// SHA-256 against published test vectors (FIPS 180-2 appendix B and the
// empty message), and the byte order of floats fed to it.
#include <gtest/gtest.h>

#include <string>

#include "demo/sha256.h"

namespace {

std::string digestOf(const std::string& text) {
  Sha256 s;
  s.add(text.data(), text.size());
  return s.hex();
}

TEST(Sha256, PublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the padding no longer fits and spills into a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(digestOf(c.message), c.digest) << c.message.substr(0, 20);
}

// Pieces of any size give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  for (size_t cut : {size_t(1), size_t(55), size_t(56)}) {
    Sha256 s;
    s.add(message.data(), cut);
    s.add(message.data() + cut, message.size() - cut);
    EXPECT_EQ(s.hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1") << cut;
  }
}

// 1.0f is 0x3f800000: little-endian bytes 00 00 80 3f, on any machine.
TEST(Sha256, FloatsGoInLittleEndian) {
  Sha256 fromFloat;
  fromFloat.addFloat(1.0f);
  const unsigned char bytes[4] = {0x00, 0x00, 0x80, 0x3f};
  Sha256 fromBytes;
  fromBytes.add(bytes, sizeof bytes);
  EXPECT_EQ(fromFloat.hex(), fromBytes.hex());
}

}  // namespace

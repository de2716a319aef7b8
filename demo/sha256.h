// SHA-256 over a byte stream, for digests of world state that compare across
// machines (the world inspector prints them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
  Sha256();
  void add(const void* data, size_t size);
  // Appends the 4 bytes of a float's bit pattern, least significant first,
  // whatever the byte order of the machine.
  void addFloat(float value);
  // The digest as 64 lowercase hex digits. Ends the stream: call once.
  std::string hex();

private:
  void compressBlock(const uint8_t* block);
  uint32_t h_[8];
  uint8_t block_[64];
  size_t used_ = 0;      // bytes waiting in block_
  uint64_t length_ = 0;  // bytes added in all
};

/*
 * Turns bytes into base64 text and back, three bytes to four characters through one 24-bit word.
 * The decoder's range tests mirror the order of the encoder's table, so the two must change
 * together.
 */
#include "demo/base64.h"

#include <cstdint>

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const char* data, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Without the casts a byte of 0x80 or more could sign-extend into its neighbours' bits.
    const uint32_t a = uint8_t(data[i]), b = i + 1 < size ? uint8_t(data[i + 1]) : 0,
                   c = i + 2 < size ? uint8_t(data[i + 2]) : 0;
    const uint32_t v = (a << 16) | (b << 8) | c;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < size ? alphabet[v & 63] : '=';
  }
  return out;
}

static int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Each group is appended once read, so a false return can leave earlier groups' bytes in `out`.
bool base64Decode(const std::string& text, std::string* out) {
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;  // nothing after padding
      v[k] = valueOf(c);
      if (v[k] < 0) return false;
    }
    const uint32_t word = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out->push_back(char(word >> 16));
    // One '=' leaves two bytes and two leave one: "TQ==" gives just "M".
    if (pad < 2) out->push_back(char(word >> 8));
    if (pad < 1) out->push_back(char(word));
  }
  return true;
}

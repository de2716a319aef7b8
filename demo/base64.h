// Base64 (RFC 4648, the standard alphabet with padding), for a save held in
// the text lines of a demo.
#pragma once

#include <string>

std::string base64Encode(const char* data, size_t size);
// Appends the bytes of `text` to `out`; false for anything but whole,
// well-padded base64.
bool base64Decode(const std::string& text, std::string* out);

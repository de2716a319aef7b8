// What the kernel says of this process's memory, for the memory benchmarks.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1 where there is none.
inline long statusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, std::strlen(name), name) == 0) return std::stol(line.substr(std::strlen(name) + 1));
  }
  return -1;
}

// Fuzz target for the demo reader: any bytes are either a demo that writes
// back to the same text, or refused with a reason. Built with clang's
// libFuzzer by scripts/fuzz-demo.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Demo demo;
  std::string error;
  if (parseDemo(text, &demo, &error)) {
    // Read back: the text of what was read reads as the same demo.
    Demo again;
    if (!parseDemo(demoText(demo), &again, &error) || demoText(again) != demoText(demo)) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal must say why
  }
  return 0;
}

// Fuzz target for the demo reader: any bytes are either a demo that writes
// back to the same text, or refused with a reason; and a demo read stays one
// when its last byte is cut off, with at most one pass less or more (a cut
// loses no more than the pass it fell in; a last line that does not read as
// a record is taken for a cut one, and may read as one once a byte shorter),
// unless no whole pass is left or that last line is refused.
// Built with clang's libFuzzer by scripts/fuzz-demo.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "demo/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Demo demo;
  std::string error;
  if (parseDemo(text, &demo, &error)) {
    // Read back: the text of what was read reads as the same demo.
    Demo again;
    if (!parseDemo(demoText(demo), &again, &error) || demoText(again) != demoText(demo)) std::abort();
    Demo cut;
    const size_t passes = demo.passes.size();
    const std::string shorter = text.substr(0, size - 1);
    // A refusal can only come from what is left no longer holding a whole
    // pass, or from the last line, now reading as a record that may not be.
    const std::string lastLine = "line " + std::to_string(std::count(shorter.begin(), shorter.end(), '\n') + 1) + ": ";
    if (parseDemo(shorter, &cut, &error)) {
      if (cut.passes.size() + 1 < passes || cut.passes.size() > passes + 1) std::abort();
    } else if (!(passes == 1 && error == "no pass recorded") && error.rfind(lastLine, 0) != 0) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();  // a refusal must say why
  }
  return 0;
}

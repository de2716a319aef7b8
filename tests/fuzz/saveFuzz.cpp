// Fuzz target for the save reader. Each input is read twice: as a save
// file of its own (any bytes are refused with a reason, or read), and as a
// list of changes to a real save of the fresh game (4 bytes of offset, 4
// bytes of value, each), resealed with a fresh checksum so that the fields'
// own checks are reached. A refused save must leave the world as it was; a
// save that restores must save again to its own bytes.
// Built with clang's libFuzzer by scripts/fuzz-save.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/world.h"
#include "demo/save.h"
#include "demo/stateDigest.h"

namespace {

std::string freshSave;
uint64_t freshDigest = 0;  // the world every input starts from

void reseal(std::string& b) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 24; i < b.size(); ++i) h = (h ^ uint8_t(b[i])) * 1099511628211ull;
  for (int i = 0; i < 8; ++i) b[16 + i] = char(h >> (8 * i));
}

// `compare`: checkSave must say what restoreSave says (it costs a second
// reading, so only the raw inputs, which are mostly refused at once, pay it).
void judge(const std::string& bytes, bool compare) {
  std::string error;
  const SaveStatus restored = restoreSave(bytes, nullptr, &error);
  if (restored != SaveStatus::Ok && error.empty()) std::abort();  // a refusal must say why
  if (compare) {
    std::string why;
    const SaveStatus checked = checkSave(bytes, &why);
    if (restored != checked && !(checked == SaveStatus::Ok && restored == SaveStatus::Differs)) std::abort();
  }
  if (restored != SaveStatus::Ok && restored != SaveStatus::Differs && worldDigest() != freshDigest) std::abort();
  if (restored == SaveStatus::Ok) {
    std::string again;
    if (!takeSave(SavePointer(), &again, &error) || again != bytes) std::abort();
  }
  // Back to the fresh game for the next input.
  if (restored == SaveStatus::Ok || restored == SaveStatus::Differs) {
    if (restoreSave(freshSave, nullptr, &error) != SaveStatus::Ok) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (freshSave.empty()) {
    startWorldHeadless();
    std::string error;
    if (!takeSave(SavePointer(), &freshSave, &error)) std::abort();
    freshDigest = worldDigest();
  }
  judge(std::string(reinterpret_cast<const char*>(data), size), true);
  std::string changed = freshSave;
  for (size_t i = 0; i + 8 <= size && i < 8 * 64; i += 8) {
    uint32_t offset, value;
    std::memcpy(&offset, data + i, 4);
    std::memcpy(&value, data + i + 4, 4);
    offset = 8 + offset % uint32_t(changed.size() - 8 - 3);  // the magic word stays
    std::memcpy(&changed[offset], &value, 4);
  }
  if (size % 8 == 1) changed.resize(changed.size() - data[size - 1]);  // sometimes a cut one
  reseal(changed);
  judge(changed, false);
  return 0;
}

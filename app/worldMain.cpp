// quarrow-world: the game's world without a window, for checking and
// debugging it. Runs start-up world generation, optionally walks a list of
// steps, and prints the resulting state as one JSON object in which every
// float is the 8 hex digits of its bit pattern, so nothing is lost to
// decimal printing and two runs compare byte for byte.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "buildInfo.h"
#include "demo/demo.h"
#include "demo/save.h"
#include "demo/sha256.h"
#include "demo/stateDigest.h"
#include "random/mtrand.h"
#include "render/frameState.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/editing.h"
#include "terrain/terrainMesh.h"

static const int streamDraws = 4;             // values of the shared stream printed at the end
static const int32_t maxOrigin = 2000000000;  // keeps originX + 99 a 32-bit coordinate

static const char usageText[] =
    "usage: quarrow-world startup\n"
    "       quarrow-world walk 'STEP;STEP;...'\n"
    "       quarrow-world play DEMO     play a recorded demo without a window\n"
    "       quarrow-world save DEMO N SAVE\n"
    "                                   play the first N passes of DEMO and save the game\n"
    "       quarrow-world continue SAVE [DEMO [FROM]]\n"
    "                                   continue a saved game, playing DEMO's passes\n"
    "                                   from pass FROM (1 unless given) on\n"
    "       quarrow-world --help        show this help and exit\n"
    "       quarrow-world --version     show the version and exit\n"
    "steps, applied in order after start-up:\n"
    "  OX,OZ                        move the window origin and rebuild the sector\n"
    "                               (multiples of 10, at most 2000000000 either way)\n"
    "  level:N                      set the level, N >= 0 (used by the next rebuild)\n"
    "  raise:AMOUNT:RADIUS:COL:ROW  raise the land around window cell COL, ROW\n"
    "  smooth:RADIUS:COL:ROW        smooth the land around window cell COL, ROW\n"
    "  the square COL, ROW +- RADIUS must lie inside the 100 x 100 window\n"
    "Exit status: 0 when the world was printed (after play: the world is the one\n"
    "recorded), 2 for a command line, step or demo file it does not take, 3 when\n"
    "a demo ends in another world than recorded or a save restores another\n"
    "world than it was saved with, 5 when the output could not be written.\n";

// A command line the inspector does not take: what it rejects, then the
// usage on stderr, status 2.
static int usage(const char* problem, const char* argument) {
  if (argument != nullptr)
    std::fprintf(stderr, "quarrow-world: %s '%s'\n", problem, argument);
  else
    std::fprintf(stderr, "quarrow-world: %s\n", problem);
  std::fputs(usageText, stderr);
  return 2;
}

// Why the command line is not one the inspector takes.
static int badCommandLine(int argc, char** argv) {
  if (argc < 2) return usage("a command must be given", nullptr);
  const char* command = argv[1];
  const bool known = std::strcmp(command, "startup") == 0 || std::strcmp(command, "walk") == 0 ||
                     std::strcmp(command, "play") == 0 || std::strcmp(command, "--help") == 0 ||
                     std::strcmp(command, "--version") == 0;
  if (!known) return usage(command[0] == '-' ? "unrecognised option" : "unknown command", command);
  const bool takesOne = std::strcmp(command, "walk") == 0 || std::strcmp(command, "play") == 0;
  if (takesOne && argc < 3)
    return usage(std::strcmp(command, "walk") == 0 ? "walk needs its steps" : "play needs a demo file", nullptr);
  return usage("unexpected argument", argv[takesOne ? 3 : 2]);
}

// The C readers skip leading blanks and take a '+'; a step may not.
static bool startsLikeNumber(const std::string& text) {
  return !text.empty() && (text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'));
}

// A whole decimal int32, nothing before or after it.
static bool parseInt(const std::string& text, int32_t* out) {
  if (!startsLikeNumber(text)) return false;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *out = int32_t(value);
  return true;
}

// A whole finite float, read straight to single precision.
static bool parseFloat(const std::string& text, float* out) {
  if (!startsLikeNumber(text)) return false;
  errno = 0;
  char* end = nullptr;
  float value = std::strtof(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Splits on one separator; an empty text gives one empty field.
static int splitFields(const std::string& text, char separator, std::string* fields, int maxFields) {
  int count = 0;
  size_t start = 0;
  while (count < maxFields) {
    size_t stop = text.find(separator, start);
    fields[count++] = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (stop == std::string::npos) return count;
    start = stop + 1;
  }
  return maxFields + 1;  // too many fields
}

// Editing needs the whole square inside the window. The sums are taken in
// 64 bits: any 32-bit column, row or radius may come from the command line.
static bool squareFits(int32_t radius, int32_t col, int32_t row) {
  const int64_t r = radius, c = col, w = row;
  return r >= 0 && r < gridSize && c - r >= 0 && c + r < gridSize && w - r >= 0 && w + r < gridSize;
}

// Origins are multiples of 10, and every world cell of the window must be a
// 32-bit coordinate.
static bool originFits(int32_t origin) { return origin % 10 == 0 && origin >= -maxOrigin && origin <= maxOrigin; }

// One step of a walk, parsed before anything is applied.
enum StepKind { moveStep, levelStep, raiseStep, smoothStep };
struct Step {
  StepKind kind;
  int32_t a, b;  // origin x and z, or the level in a
  float amount;  // raise only
  int32_t radius, col, row;
};

static bool parseEdit(const std::string& text, bool raise, Step* step) {
  std::string f[4];
  int n = raise ? 4 : 3;
  if (splitFields(text, ':', f, n) != n) return false;
  if (raise && !parseFloat(f[0], &step->amount)) return false;
  const std::string* rest = raise ? f + 1 : f;
  return parseInt(rest[0], &step->radius) && parseInt(rest[1], &step->col) && parseInt(rest[2], &step->row) &&
         squareFits(step->radius, step->col, step->row);
}

// False when the text is not one of the four kinds of step, or does not fit.
static bool parseStep(const std::string& text, Step* step) {
  if (text.compare(0, 6, "level:") == 0) {
    step->kind = levelStep;
    return parseInt(text.substr(6), &step->a) && step->a >= 0;
  }
  if (text.compare(0, 6, "raise:") == 0) {
    step->kind = raiseStep;
    return parseEdit(text.substr(6), true, step);
  }
  if (text.compare(0, 7, "smooth:") == 0) {
    step->kind = smoothStep;
    return parseEdit(text.substr(7), false, step);
  }
  std::string f[2];
  step->kind = moveStep;
  return splitFields(text, ',', f, 2) == 2 && parseInt(f[0], &step->a) && parseInt(f[1], &step->b) &&
         originFits(step->a) && originFits(step->b);
}

// Edits go through the cursor exactly as the game's actions do.
static void applyStep(const Step& step) {
  switch (step.kind) {
    case moveStep:
      originX = step.a;
      originZ = step.b;
      regenerateSector();
      break;
    case levelStep:
      level = step.a;
      break;
    case raiseStep:
    case smoothStep:
      cursorCol = step.col;
      cursorRow = step.row;
      cursorVertex = terrainGrid[step.row][step.col];
      if (step.kind == raiseStep) {
        raiseTerrain(step.amount, step.radius);
      } else {
        smoothTerrain(step.radius, -1, -1);
      }
      break;
  }
}

// The ';'-separated steps, all parsed before any is applied, so a bad list
// changes nothing. Every step must be non-empty.
static bool parseSteps(const std::string& text, std::vector<Step>* steps) {
  size_t start = 0;
  while (true) {
    size_t stop = text.find(';', start);
    Step step = {};
    const std::string field = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (!parseStep(field, &step)) {
      std::fprintf(stderr, "quarrow-world: step %zu, \"%s\", is not a valid step\n", steps->size() + 1, field.c_str());
      return false;
    }
    steps->push_back(step);
    if (stop == std::string::npos) return true;
    start = stop + 1;
  }
}

static void printHex(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::printf("\"%08x\"", unsigned(bits));
}

// One 100 x 100 table of the window, [row][column].
static void printCellTable(const char* name, bool heights) {
  std::printf("\"%s\":[\n", name);
  for (int r = 0; r < gridSize; ++r) {
    std::printf("[");
    for (int c = 0; c < gridSize; ++c) {
      if (c > 0) std::printf(",");
      printHex(heights ? terrainCells[r][c].height : terrainCells[r][c].material);
    }
    std::printf("]%s\n", r + 1 < gridSize ? "," : "");
  }
  std::printf("],\n");
}

static void printPaletteIndices() {
  std::printf("\"paletteIndices\":[\n");
  for (int r = 0; r < gridSize; ++r) {
    std::printf("[");
    for (int c = 0; c < gridSize; ++c) std::printf("%s%d", c > 0 ? "," : "", int(terrainGrid[r][c]->paletteIndex));
    std::printf("]%s\n", r + 1 < gridSize ? "," : "");
  }
  std::printf("],\n");
}

static void printMeshSummary(const Mesh* mesh) {
  std::printf("\"vertexCount\":%d,\"quadCount\":%d,\"centroidX\":", int(mesh->vertexCount), int(mesh->quadCount));
  printHex(mesh->centroidX);
  std::printf(",\"centroidZ\":");
  printHex(mesh->centroidZ);
}

// The seeds of an entity are its palette key's first two words.
static void printEntities() {
  std::printf("\"entities\":[\n");
  bool first = true;
  for (int i = 0; i < maxEntities; ++i) {
    const Entity* e = entities[i];
    const Mesh* mesh = entityMeshes[i];
    if (e == nullptr || mesh == nullptr) continue;
    std::printf("%s{\"slot\":%d,\"kind\":%d,\"seedX\":%d,\"seedZ\":%d,\"x\":", first ? "" : ",\n", i, int(e->kind),
                int(mesh->paletteSeed[0]), int(mesh->paletteSeed[1]));
    printHex(e->x);
    std::printf(",\"y\":");
    printHex(e->y);
    std::printf(",\"z\":");
    printHex(e->z);
    std::printf(",");
    printMeshSummary(mesh);
    std::printf("}");
    first = false;
  }
  std::printf("\n],\n");
}

// Digests of what the lines above leave out: every vertex position (x, y,
// z in list order), the 25 palettes (thresholds, then base and shade colours
// r, g, b, a, band by band) and every quad's slopeA and slopeB in list
// order, each float as its little-endian bytes. They come after the older
// fields, on lines of their own, so those lines read as they always did.
static void printMeshDigests(const Mesh* mesh) {
  Sha256 vertices, palettes, slopes;
  for (const MeshVertex* v = mesh->firstVertex; v != nullptr; v = v->next) {
    vertices.addFloat(v->x);
    vertices.addFloat(v->y);
    vertices.addFloat(v->z);
  }
  for (const Palette& p : mesh->palettes) {
    for (float t : p.threshold) palettes.addFloat(t);
    for (const PaletteColour* band : {p.base, p.shade})
      for (int k = 0; k < 4; ++k)
        for (float channel : {band[k].r, band[k].g, band[k].b, band[k].a}) palettes.addFloat(channel);
  }
  for (const MeshQuad* q = mesh->firstQuad; q != nullptr; q = q->next) {
    slopes.addFloat(q->slopeA);
    slopes.addFloat(q->slopeB);
  }
  std::printf("\"vertices\":\"%s\",\"palettes\":\"%s\",\"slopes\":\"%s\"", vertices.hex().c_str(),
              palettes.hex().c_str(), slopes.hex().c_str());
}

static void printDigests() {
  std::printf("\"digests\":{\n\"terrain\":{");
  printMeshDigests(terrainMesh);
  std::printf("},\n\"player\":{");
  printMeshDigests(playerMesh);
  std::printf("},\n\"entities\":[\n");
  bool first = true;
  for (int i = 0; i < maxEntities; ++i) {
    if (entities[i] == nullptr || entityMeshes[i] == nullptr) continue;
    std::printf("%s{\"slot\":%d,", first ? "" : ",\n", i);
    printMeshDigests(entityMeshes[i]);
    std::printf("}");
    first = false;
  }
  std::printf("\n]},\n");
}

static void printState() {
  std::printf("{\"originX\":%d,\"originZ\":%d,\"level\":%d,\n\"maxHeight\":", originX, originZ, level);
  printHex(maxHeight);
  std::printf(",\n");
  printCellTable("heights", true);
  printCellTable("materials", false);
  printPaletteIndices();
  printEntities();
  std::printf("\"editCount\":%ld,\n\"player\":{", editStore.leafCount());
  printMeshSummary(playerMesh);
  std::printf("},\n");
  printDigests();
  std::printf("\"streamNext\":[");
  for (int i = 0; i < streamDraws; ++i) std::printf("%s%u", i > 0 ? "," : "", unsigned(MTRand_int32::rand32()));
  std::printf("]}\n");
}

// What a headless playback went through, for its summary line.
static long playedFlashes = 0, playedRebuilds = 0;
static int lastOriginX = 0, lastOriginZ = 0;

static void countingFrame() {
  if (flashActive) ++playedFlashes;
  if (originX != lastOriginX || originZ != lastOriginZ) ++playedRebuilds;
  lastOriginX = originX;
  lastOriginZ = originZ;
  advanceFrameState();
}

// Opens and checks the demo at `path`; false after one line saying what is
// wrong with it.
static bool openDemo(DemoReader& demo, const char* path) {
  std::string error;
  if (demo.open(path, &error)) return true;
  std::fprintf(stderr, "quarrow-world: demo %s: %s\n", path, error.c_str());
  return false;
}

// Plays a demo headless from start-up and prints the world it ends in. The
// verdict goes to stderr; the status is 0 when the world is the one recorded
// (also for a recording cut off after a whole pass), 3 when it is not, 2 for
// a file that is no demo or holds no pass.
static int playDemoFile(const char* path) {
  DemoReader demo;
  std::string error;
  if (!openDemo(demo, path)) return 2;
  startWorldHeadless();
  // A continued game's recording plays from the save it starts from.
  if (!demo.startSave().empty()) {
    const SaveStatus status = restoreSave(demo.startSave(), nullptr, &error);
    if (status != SaveStatus::Ok) {
      std::fprintf(stderr, "quarrow-world: demo %s: the saved game it starts from: %s\n", path, error.c_str());
      return status == SaveStatus::Differs ? 3 : 2;
    }
  }
  const DemoPlayback playback = playDemoHeadless(demo, countingFrame);
  if (!playback.error.empty()) {
    std::fprintf(stderr, "quarrow-world: demo %s: %s\n", path, playback.error.c_str());
    return 2;
  }
  std::fprintf(stderr, "quarrow-world: demo %s: %ld passes, level %d, %ld sector rebuilds, %ld flashes\n", path,
               playback.played, level, playedRebuilds, playedFlashes);
  const int status =
      printDemoVerdict(stderr, "quarrow-world", path, "", demo, playback.firstDiffering, playback.finalDigest);
  printState();
  return status;
}

// Skips the first `passes` passes of an open demo; false with the reason
// when it holds fewer.
static bool skipPasses(DemoReader& demo, long passes, const char* path) {
  DemoPass pass;
  std::string error;
  for (long i = 0; i < passes; ++i) {
    if (!demo.next(&pass, &error)) {
      std::fprintf(stderr, "quarrow-world: demo %s: %s\n", path,
                   error.empty() ? ("it holds only " + std::to_string(i) + " passes").c_str() : error.c_str());
      return false;
    }
  }
  return true;
}

// Plays the first N passes of a demo headless and saves the game after them.
static int saveAfter(const char* path, const char* count, const char* savePath) {
  int32_t n = 0;
  if (!parseInt(count, &n) || n < 0) return usage("bad pass count", count);
  DemoReader demo;
  std::string error;
  if (!openDemo(demo, path)) return 2;
  startWorldHeadless();
  DemoPass pass;
  inputSource = playbackSource(&pass);
  for (long i = 0; i < n && !quitRequested; ++i) {
    if (!demo.next(&pass, &error)) {
      std::fprintf(stderr, "quarrow-world: demo %s: %s\n", path,
                   error.empty() ? ("it holds only " + std::to_string(i) + " passes").c_str() : error.c_str());
      return 2;
    }
    runPass(advanceFrameState);
    if (worldDigest() != pass.digest) {
      std::fprintf(stderr, "quarrow-world: demo %s: the world differs from the recording from pass %ld on\n", path,
                   i + 1);
      return 3;
    }
  }
  std::string bytes;
  if (!takeSave(SavePointer(), &bytes, &error) || !writeSaveFile(savePath, bytes, &error)) {
    std::fprintf(stderr, "quarrow-world: cannot save: %s\n", error.c_str());
    return 2;
  }
  std::fprintf(stderr, "quarrow-world: saved after pass %d in %s (%zu bytes, digest %016llx)\n", n, savePath,
               bytes.size(), static_cast<unsigned long long>(savedDigest(bytes)));
  return 0;
}

// Restores a save (refusing it as the game does), plays a demo on from it
// if one is given, and prints the world.
static int continueSave(const char* savePath, const char* path, const char* from) {
  int32_t first = 1;
  if (from != nullptr && (!parseInt(from, &first) || first < 1)) return usage("bad first pass", from);
  std::string bytes, error;
  SaveStatus status = readSaveFile(savePath, &bytes, &error);
  if (status == SaveStatus::Ok) {
    // The world the save replaces must exist: its meshes are reused or freed.
    startWorldHeadless();
    status = restoreSave(bytes, nullptr, &error);
  }
  if (status != SaveStatus::Ok) {
    std::fprintf(stderr, "quarrow-world: save %s: %s\n", savePath, error.c_str());
    return status == SaveStatus::Differs ? 3 : 2;
  }
  std::fprintf(stderr, "quarrow-world: save %s: continued at level %d (digest %016llx)\n", savePath, level,
               static_cast<unsigned long long>(worldDigest()));
  int verdict = 0;
  if (path != nullptr) {
    DemoReader demo;
    if (!openDemo(demo, path)) return 2;
    if (!skipPasses(demo, first - 1, path)) return 2;
    const DemoPlayback playback = playDemoHeadless(demo, countingFrame);
    if (!playback.error.empty()) {
      std::fprintf(stderr, "quarrow-world: demo %s: %s\n", path, playback.error.c_str());
      return 2;
    }
    std::fprintf(stderr, "quarrow-world: demo %s: %ld passes from pass %d, level %d\n", path, playback.played, first,
                 level);
    const long differing = playback.firstDiffering == 0 ? 0 : playback.firstDiffering + first - 1;
    verdict = printDemoVerdict(stderr, "quarrow-world", path, "", demo, differing, playback.finalDigest);
  }
  printState();
  return verdict;
}

static int run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quarrow-world %s\n", QUARROW_VERSION);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "play") == 0) return playDemoFile(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "save") == 0) return saveAfter(argv[2], argv[3], argv[4]);
  if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "continue") == 0)
    return continueSave(argv[2], argc > 3 ? argv[3] : nullptr, argc > 4 ? argv[4] : nullptr);
  bool walk = argc == 3 && std::strcmp(argv[1], "walk") == 0;
  if (!walk && !(argc == 2 && std::strcmp(argv[1], "startup") == 0)) return badCommandLine(argc, argv);
  std::vector<Step> steps;
  if (walk && !parseSteps(argv[2], &steps)) {
    std::fputs(usageText, stderr);
    return 2;
  }
  startWorldHeadless();
  for (const Step& step : steps) applyStep(step);
  printState();
  return 0;
}

// The world printed is the answer: when it cannot be written (a full disk,
// a closed pipe) the run has failed, status 5 where it would be 0; any other
// status is kept and the line added. A file size limit makes the write fail
// instead of ending the program with no word.
int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  int status = run(argc, argv);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("quarrow-world: the output could not be written\n", stderr);
    if (status == 0) status = 5;
  }
  return status;
}

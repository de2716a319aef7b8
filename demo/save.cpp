/*
 * Turns the running game into one string of bytes and back, and moves such strings to and from
 * disk. A save is a header with magic word, version, body length and checksum, followed by a body
 * that ends in the world's digest. Loading checks the header, then reads and checks the whole body
 * in a ParsedSave, and only then changes the game's globals, so a refused save leaves the game as
 * it was. The body carries no field tags: writeBody and parseBody must name the same fields in the
 * same order.
 */
#include "demo/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/gameState.h"
#include "demo/stateDigest.h"
#include "random/mtrand.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "terrain/terrainMesh.h"

namespace {

const char saveMagic[8] = {'Q', 'R', 'W', 'S', 'A', 'V', 'E', 0x1a};
// Magic word 8, version 4, body length 4, checksum 8: the body starts at byte 24. The checksum
// covers the body only.
const size_t headerBytes = 8 + 4 + 4 + 8;
const int terrainVertices = gridSize * gridSize;
const int terrainQuads = (gridSize - 1) * (gridSize - 1);
// Pointer positions and motions a real window can report; anything farther
// out is damage (and would overflow sampling's sums).
const int32_t pointerLimit = 1 << 20;

// The constants and the order of xor and multiply belong to the save format; changing either makes
// existing saves fail their checksum. The cast to uint8_t matters where char is signed, since a
// byte such as 0xff would otherwise flip the upper bits too.
uint64_t fnv(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
  return h;
}

// --- Writing -------------------------------------------------------------------

struct Writer {
  std::string* out;
  void u8(uint8_t v) { out->push_back(char(v)); }
  // Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
  void u32(uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    out->append(b, 4);
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  // Copies the bit pattern, so the value comes back exactly, with no rounding through text.
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
};

// --- Reading -------------------------------------------------------------------

struct Reader {
  const char* p;
  size_t left;
  // Sticky: after one read that is too long, later reads return 0 and move nothing. This lets
  // parseBody read many fields in a row and test ok once.
  bool ok = true;
  // Only checks that n bytes remain; the caller moves p and left itself.
  bool take(size_t n) {
    if (!ok || left < n) return ok = false;
    return true;
  }
  uint8_t u8() {
    if (!take(1)) return 0;
    --left;
    return uint8_t(*p++);
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[i])) << (8 * i);
    p += 4;
    left -= 4;
    return v;
  }
  int32_t i32() { return int32_t(u32()); }
  uint64_t u64() {
    // The low half has a statement of its own because two reads within one expression would have
    // no fixed order.
    uint64_t lo = u32();
    return lo | (uint64_t(u32()) << 32);
  }
  float f32() {
    uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

// The state variables, in the order they are written.
struct Scalars {
  float floats[18];
  int32_t level, originX, originZ, interactionMode, cursorCol, cursorRow, playerShapeSeed;
  uint8_t flashActive, framePhase, quitRequested, cursorPicked;
  // An index into the entity table, or -1 when nothing is selected.
  int32_t selectedSlot;
  uint8_t buttonWasUp, warpPending;
  int32_t mouseDeltaX, mouseDeltaY, mouseX, mouseY;
  float maxHeight;
};

// The position in this table is the position in the file and in Scalars::floats, index 6 being
// heading. Reordering it changes the save format.
float* const floatVariables[18] = {&playerX,   &playerZ, &velocityX, &velocityZ,    &prevPlayerX,  &prevPlayerZ,
                                   &heading,   &cameraX, &cameraZ,   &groundHeight, &cameraHeight, &shake,
                                   &spinAngle, &flashX,  &flashZ,    &cursorDrawX,  &cursorDrawY,  &cursorDrawZ};

struct SavedEntity {
  // When 0, the remaining fields are still written, as zeros, so a slot takes 29 bytes either way.
  uint8_t present;
  int32_t kind, seedX, seedZ;
  float x, y, z, angle;
};

struct SavedEdit {
  int32_t col, row;
  EditLeaf leaf;
};

// A save read whole into temporaries, before anything of the game changes.
struct ParsedSave {
  Scalars s;
  SavePointer pointer;
  // Index 0 holds terrainCells, index 1 placementCells.
  TerrainCell cells[2][gridSize][gridSize];
  float vertexY[terrainVertices];
  int32_t vertexPalette[terrainVertices];
  float slopeA[terrainQuads], slopeB[terrainQuads];
  float centroidX, centroidZ;
  int32_t paletteSeed[3];
  std::vector<SavedEdit> edits;
  SavedEntity entities[maxEntities];
  uint32_t randomState[MTRand_int32::stateSize];
  int32_t randomPosition;
  uint8_t randomSeeded;
  uint64_t digest;
};

void writeCells(Writer& w, const TerrainCell cells[gridSize][gridSize]) {
  for (int r = 0; r < gridSize; ++r) {
    for (int c = 0; c < gridSize; ++c) {
      w.f32(cells[r][c].x);
      w.f32(cells[r][c].height);
      w.f32(cells[r][c].z);
      w.f32(cells[r][c].material);
    }
  }
}

void readCells(Reader& r, TerrainCell cells[gridSize][gridSize]) {
  for (int row = 0; row < gridSize; ++row) {
    for (int c = 0; c < gridSize; ++c) {
      cells[row][c].x = r.f32();
      cells[row][c].height = r.f32();
      cells[row][c].z = r.f32();
      cells[row][c].material = r.f32();
    }
  }
}

// The slots of a cell's path in the edit trie, as TerrainEditStore makes them.
void trieSlots(int32_t col, int32_t row, int slots[editTrieLevels]) {
  // The offset is added in 64 bits, so a column or row near the int32_t limit cannot wrap.
  uint64_t colKey = uint64_t(int64_t(col) + keyOffset), rowKey = uint64_t(int64_t(row) + keyOffset);
  for (int place = editTrieLevels - 1; place >= 0; --place) {
    // Each level takes one decimal digit of both keys, the units digit going to the last level.
    // Keys ending in 37 for the column and 52 for the row give 2 * 10 + 7 = 27 in the last slot
    // and 5 * 10 + 3 = 53 in the one before it.
    slots[place] = int(rowKey % 10) * 10 + int(colKey % 10);
    colKey /= 10;
    rowKey /= 10;
  }
}

// Counts the trie nodes of a store whose cells come in the trie's own order:
// a cell whose path first leaves the previous one's at level l adds the
// nodes below that level. The first cell brings the root too.
struct NodeCount {
  long nodes = 0;
  int previous[editTrieLevels] = {};
  bool first = true;
  void add(const int slots[editTrieLevels]) {
    if (first) {
      nodes = 1 + (editTrieLevels - 1);
    } else {
      int level = 0;
      while (level < editTrieLevels && slots[level] == previous[level]) ++level;
      // The last slot picks a leaf inside a node already counted, so paths that part only there
      // add nothing. Were there 4 levels, paths parting at level 1 would add 4 - 1 - 1 = 2 nodes.
      if (level < editTrieLevels - 1) nodes += editTrieLevels - 1 - level;
    }
    std::memcpy(previous, slots, sizeof previous);
    first = false;
  }
};

// What collectEdit needs between calls, handed through forEachLeaf as its untyped context.
struct EditCollector {
  std::vector<SavedEdit>* edits;
  NodeCount count;
};

void collectEdit(const EditCell& cell, void* context) {
  EditCollector& c = *static_cast<EditCollector*>(context);
  c.count.add(cell.slots);
  // Lets the list grow to one entry past the limit and no further: enough for takeSave to see that
  // there are too many, without holding them all.
  if (long(c.edits->size()) <= maxSaveEditCells) c.edits->push_back({cell.worldCol, cell.worldRow, *cell.leaf});
}

// Finds the entity by its address, since a pointer means nothing in a file. Null or an entity not
// in the table gives -1.
int entitySlot(const Entity* entity) {
  for (int i = 0; i < maxEntities; ++i)
    if (entity != nullptr && entities[i] == entity) return i;
  return -1;
}

// Needs terrainMesh to exist, and a mesh for each entity in the table; takeSave checks the terrain
// mesh before calling.
void writeBody(Writer& w, const SavePointer& pointer, const std::vector<SavedEdit>& edits) {
  for (float* v : floatVariables) w.f32(*v);
  const int32_t ints[] = {level, originX, originZ, interactionMode, cursorCol, cursorRow, playerShapeSeed};
  for (int32_t v : ints) w.i32(v);
  w.u8(flashActive);
  w.u8(framePhase);
  w.u8(0);  // quitRequested: a continued game runs
  // Only whether a vertex is picked is saved. On loading, apply finds the vertex again from
  // cursorRow and cursorCol.
  w.u8(cursorVertex != nullptr);
  w.i32(entitySlot(selectedEntity));
  w.u8(buttonWasUp);
  w.u8(warpPending);
  w.i32(mouseDeltaX);
  w.i32(mouseDeltaY);
  w.i32(mouseX);
  w.i32(mouseY);
  w.f32(maxHeight);
  w.i32(pointer.x);
  w.i32(pointer.y);
  w.u8(pointer.warpPending);
  writeCells(w, terrainCells);
  writeCells(w, placementCells);
  // The terrain mesh as it stands: an edit refreshes only its own quads'
  // slopes and keeps the vertex's palette index, so a rebuild would differ.
  w.u32(uint32_t(terrainMesh->vertexCount));
  w.u32(uint32_t(terrainMesh->quadCount));
  // Vertices and quads carry no index of their own; their place in the list identifies them when
  // apply lays the values over a newly built mesh.
  for (const MeshVertex* v = terrainMesh->firstVertex; v; v = v->next) {
    w.f32(v->y);
    w.i32(v->paletteIndex);
  }
  for (const MeshQuad* q = terrainMesh->firstQuad; q; q = q->next) {
    w.f32(q->slopeA);
    w.f32(q->slopeB);
  }
  w.f32(terrainMesh->centroidX);
  w.f32(terrainMesh->centroidZ);
  for (int32_t k : terrainMesh->paletteSeed) w.i32(k);
  for (int i = 0; i < maxEntities; ++i) {
    const Entity* e = entities[i];
    w.u8(e != nullptr);
    w.i32(e ? e->kind : 0);
    // These two palette seeds come back as the seedX and seedZ from which regrowEntity makes the
    // entity again.
    w.i32(e ? entityMeshes[i]->paletteSeed[0] : 0);
    w.i32(e ? entityMeshes[i]->paletteSeed[1] : 0);
    w.f32(e ? e->x : 0.0f);
    w.f32(e ? e->y : 0.0f);
    w.f32(e ? e->z : 0.0f);
    w.f32(e ? e->angle : 0.0f);
  }
  for (uint32_t word : MTRand_int32::state) w.u32(word);
  w.i32(MTRand_int32::position);
  w.u8(MTRand_int32::seeded);
  // The edit store last but the digest: the only part of variable length.
  w.u32(uint32_t(edits.size()));
  for (const SavedEdit& e : edits) {
    // Six fields of 4 bytes, 24 in all; saveBytesPerEditCell has to agree, or parseBody refuses
    // the length.
    w.i32(e.col);
    w.i32(e.row);
    w.f32(e.leaf.x);
    w.f32(e.leaf.y);
    w.f32(e.leaf.z);
    w.i32(e.leaf.paletteIndex);
  }
  // Stays the last 8 bytes, where savedDigest looks for it without parsing the rest.
  w.u64(worldDigest());
}

// Always returns false, so a caller can report and leave in one statement. A null error drops the
// reason.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool flag(uint8_t v) { return v <= 1; }
// Both ends are excluded: 1048575 passes, 1048576 does not.
bool pointerRange(int32_t v) { return v > -pointerLimit && v < pointerLimit; }

// Reads and checks the body; false with the reason for the first field out of range.
bool parseBody(Reader& r, ParsedSave* p, std::string* why) {
  Scalars& s = p->s;
  for (float& v : s.floats) v = r.f32();
  int32_t* ints[] = {&s.level,     &s.originX,   &s.originZ,        &s.interactionMode,
                     &s.cursorCol, &s.cursorRow, &s.playerShapeSeed};
  for (int32_t* v : ints) *v = r.i32();
  s.flashActive = r.u8();
  s.framePhase = r.u8();
  s.quitRequested = r.u8();
  s.cursorPicked = r.u8();
  s.selectedSlot = r.i32();
  s.buttonWasUp = r.u8();
  s.warpPending = r.u8();
  s.mouseDeltaX = r.i32();
  s.mouseDeltaY = r.i32();
  s.mouseX = r.i32();
  s.mouseY = r.i32();
  s.maxHeight = r.f32();
  p->pointer.x = r.i32();
  p->pointer.y = r.i32();
  // The raw byte is kept for the flag check below; stored straight into the bool, a damaged value
  // such as 2 would pass unnoticed as false.
  const uint8_t pointerWarp = r.u8();
  p->pointer.warpPending = pointerWarp == 1;
  readCells(r, p->cells[0]);
  readCells(r, p->cells[1]);
  // The initializers of one declaration run from left to right, so the vertex count is read first,
  // as it was written.
  const uint32_t vertexCount = r.u32(), quadCount = r.u32();
  // Tests r.ok first because a body that has run out yields counts of 0, which would be blamed on
  // the mesh's shape.
  if (r.ok && (vertexCount != uint32_t(terrainVertices) || quadCount != uint32_t(terrainQuads)))
    return fail(why, "its terrain mesh is not the shape of a sector");
  for (int i = 0; i < terrainVertices; ++i) {
    p->vertexY[i] = r.f32();
    p->vertexPalette[i] = r.i32();
  }
  for (int i = 0; i < terrainQuads; ++i) {
    p->slopeA[i] = r.f32();
    p->slopeB[i] = r.f32();
  }
  p->centroidX = r.f32();
  p->centroidZ = r.f32();
  for (int32_t& k : p->paletteSeed) k = r.i32();
  for (SavedEntity& e : p->entities) {
    e.present = r.u8();
    e.kind = r.i32();
    e.seedX = r.i32();
    e.seedZ = r.i32();
    e.x = r.f32();
    e.y = r.f32();
    e.z = r.f32();
    e.angle = r.f32();
  }
  for (uint32_t& word : p->randomState) word = r.u32();
  p->randomPosition = r.i32();
  p->randomSeeded = r.u8();
  const uint32_t editCount = r.u32();
  if (!r.ok) return fail(why, "it ends before its edited cells");
  // Comes before the resize below, so a damaged count cannot ask for a huge allocation.
  if (editCount > uint32_t(maxSaveEditCells))
    return fail(why, "it holds " + std::to_string(editCount) + " edited cells, more than the " +
                         std::to_string(maxSaveEditCells) + " a save may hold");
  // What remains must be exactly the edits and the 8-byte digest: with 24 bytes per edit, 3 edits
  // need 3 * 24 + 8 = 80.
  if (r.left != size_t(editCount) * saveBytesPerEditCell + 8)
    return fail(why, "its length does not match its " + std::to_string(editCount) + " edited cells");
  p->edits.resize(editCount);
  NodeCount nodes;
  for (SavedEdit& e : p->edits) {
    e.col = r.i32();
    e.row = r.i32();
    e.leaf.x = r.f32();
    e.leaf.y = r.f32();
    e.leaf.z = r.f32();
    e.leaf.paletteIndex = r.i32();
    int slots[editTrieLevels];
    trieSlots(e.col, e.row, slots);
    nodes.add(slots);
  }
  p->digest = r.u64();
  if (!r.ok || r.left != 0) return fail(why, "its length does not match its contents");

  // Ranges: what a game can come to, so that nothing read can index out of
  // a table or overflow a sum.
  for (float v : s.floats)
    if (!std::isfinite(v)) return fail(why, "a player, camera or cursor value is not a number");
  if (s.level < 0) return fail(why, "its level is negative");
  // The level is known not to be negative by now. The bound is 64-bit and so are the origins'
  // absolute values, since that of the lowest int32_t does not fit in 32 bits. If worldBound gave
  // 100, an origin of 110 would pass and 120 would not.
  const int64_t bound = worldBound(s.level) + 10;
  if (s.originX % 10 != 0 || s.originZ % 10 != 0 || std::llabs(int64_t(s.originX)) > bound ||
      std::llabs(int64_t(s.originZ)) > bound)
    return fail(why, "its sector lies outside the world of its level");
  if (s.interactionMode < WalkMode || s.interactionMode > ObjectMode) return fail(why, "its mode is unknown");
  if (!flag(s.flashActive) || !flag(s.framePhase) || !flag(s.cursorPicked) || !flag(s.buttonWasUp) ||
      !flag(s.warpPending) || !flag(pointerWarp) || !flag(p->randomSeeded) || s.quitRequested != 0)
    return fail(why, "a flag holds neither 0 nor 1");
  // apply indexes terrainGrid with these two when a vertex is picked, so the pair 0, 0 is accepted
  // only when none is.
  const bool cursorInRange = s.cursorCol >= 5 && s.cursorCol <= 95 && s.cursorRow >= 5 && s.cursorRow <= 95;
  const bool cursorUnset = s.cursorCol == 0 && s.cursorRow == 0;
  if (!(cursorInRange || (cursorUnset && !s.cursorPicked))) return fail(why, "its cursor cell is out of range");
  if (!pointerRange(s.mouseX) || !pointerRange(s.mouseY) || !pointerRange(s.mouseDeltaX) ||
      !pointerRange(s.mouseDeltaY) || !pointerRange(p->pointer.x) || !pointerRange(p->pointer.y))
    return fail(why, "its pointer is out of range");
  // The upper end is inclusive: a position one past the last state word is accepted.
  if (p->randomPosition < 0 || p->randomPosition > MTRand_int32::stateSize)
    return fail(why, "its random stream position is out of range");
  for (const SavedEntity& e : p->entities) {
    // The other fields of an empty slot go unchecked, because apply does not use them.
    if (!flag(e.present)) return fail(why, "an entity slot is neither empty nor full");
    if (e.present && (e.kind < 0 || e.kind > 2)) return fail(why, "an entity is of an unknown kind");
    if (e.present && !(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) && std::isfinite(e.angle)))
      return fail(why, "an entity's place is not a number");
  }
  // The range tests come first, so the table is indexed only with a slot that exists. An empty
  // slot cannot be the selected one.
  if (s.selectedSlot < -1 || s.selectedSlot >= maxEntities ||
      (s.selectedSlot >= 0 && !p->entities[s.selectedSlot].present))
    return fail(why, "its selected entity is none of its entities");
  // The edit store comes in the trie's own order, each cell once: the same
  // store always makes the same bytes, and the node count above is exact.
  int previous[editTrieLevels] = {};
  for (size_t i = 0; i < p->edits.size(); ++i) {
    int slots[editTrieLevels];
    trieSlots(p->edits[i].col, p->edits[i].row, slots);
    // The comparison is strict, so a repeated cell fails as well as one that comes too early.
    if (i > 0 && !std::lexicographical_compare(previous, previous + editTrieLevels, slots, slots + editTrieLevels))
      return fail(why, "its edited cells are out of order");
    std::memcpy(previous, slots, sizeof previous);
  }
  // Tested only after the order is proven, because NodeCount is right only for sorted cells.
  if (nodes.nodes > maxSaveEditNodes)
    return fail(why, "its edited cells are spread over more than the " + std::to_string(maxSaveEditNodes) +
                         " store nodes a save may use");
  return true;
}

// Magic word, version, length, checksum.
SaveStatus checkFrame(const std::string& bytes, std::string* error) {
  // Anything shorter than the magic word counts as foreign rather than damaged.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), saveMagic, 8) != 0) {
    if (error) *error = "not a Quarrow save (it does not begin with the save's magic word)";
    return SaveStatus::Foreign;
  }
  Reader r{bytes.data() + 8, bytes.size() - 8};
  const uint32_t version = r.u32();
  const uint32_t bodyLength = r.u32();
  const uint64_t checksum = r.u64();
  if (!r.ok) {
    if (error) *error = "cut off in its header (" + std::to_string(bytes.size()) + " bytes)";
    return SaveStatus::Damaged;
  }
  // Decided before length and checksum are looked at, so a save from a later format is reported as
  // newer even if those fields would not fit this one.
  if (version > saveFormatVersion) {
    if (error)
      *error = "saved by a newer Quarrow (save format " + std::to_string(version) + "; this game reads format " +
               std::to_string(saveFormatVersion) + ")";
    return SaveStatus::Newer;
  }
  if (version == 0) {
    if (error) *error = "damaged: its format version is 0";
    return SaveStatus::Damaged;
  }
  if (size_t(bodyLength) + headerBytes > maxSaveBytes) {
    if (error)
      *error = "damaged: it claims to be larger than the largest save (" + std::to_string(maxSaveBytes) + " bytes)";
    return SaveStatus::Damaged;
  }
  // For a body length of 1000 the file must have 1024 bytes: 1020 is cut off here, and 1030 is
  // refused below with 6 bytes after its end. Taking this case first also keeps the subtraction
  // below from going under zero.
  if (bytes.size() < headerBytes + bodyLength) {
    if (error)
      *error = "cut off: " + std::to_string(bytes.size()) + " bytes of the " +
               std::to_string(headerBytes + bodyLength) + " it should have";
    return SaveStatus::Damaged;
  }
  if (bytes.size() > headerBytes + bodyLength) {
    if (error) *error = "damaged: " + std::to_string(bytes.size() - headerBytes - bodyLength) + " bytes after its end";
    return SaveStatus::Damaged;
  }
  // Comes last because it reads bodyLength bytes, which the two size checks have shown to be
  // there.
  if (fnv(bytes.data() + headerBytes, bodyLength) != checksum) {
    if (error) *error = "damaged: its checksum does not match its contents";
    return SaveStatus::Damaged;
  }
  return SaveStatus::Ok;
}

// The body's reader gets everything behind the header; checkFrame has made sure that this is
// exactly the stated body length.
SaveStatus parse(const std::string& bytes, ParsedSave* p, std::string* error) {
  SaveStatus status = checkFrame(bytes, error);
  if (status != SaveStatus::Ok) return status;
  Reader r{bytes.data() + headerBytes, bytes.size() - headerBytes};
  std::string why;
  if (!parseBody(r, p, &why)) {
    if (error) *error = "damaged: " + why;
    return SaveStatus::Damaged;
  }
  return SaveStatus::Ok;
}

// Puts the parsed save into the game, in the order the issue of each
// step needs: the player's regrowth and the entities' both reseed the
// random stream, so the stream comes last.
void apply(const ParsedSave& p, SavePointer* pointer) {
  const Scalars& s = p.s;
  for (int i = 0; i < 18; ++i) *floatVariables[i] = s.floats[i];
  level = s.level;
  originX = s.originX;
  originZ = s.originZ;
  interactionMode = s.interactionMode;
  cursorCol = s.cursorCol;
  cursorRow = s.cursorRow;
  flashActive = s.flashActive;
  framePhase = s.framePhase;
  quitRequested = 0;
  buttonWasUp = s.buttonWasUp;
  warpPending = s.warpPending;
  mouseDeltaX = s.mouseDeltaX;
  mouseDeltaY = s.mouseDeltaY;
  mouseX = s.mouseX;
  mouseY = s.mouseY;
  if (pointer) *pointer = p.pointer;

  // Both point into things replaced below, so they are cleared first and looked up again once the
  // new mesh and entities stand.
  selectedEntity = nullptr;
  cursorVertex = nullptr;
  // The player is rebuilt only when the seed differs or there is no mesh yet.
  if (playerShapeSeed != s.playerShapeSeed || playerMesh == nullptr) {
    playerShapeSeed = s.playerShapeSeed;
    buildPlayer();
  }
  std::memcpy(terrainCells, p.cells[0], sizeof terrainCells);
  std::memcpy(placementCells, p.cells[1], sizeof placementCells);
  maxHeight = s.maxHeight;

  // Cleared first, so edits of the running game that the save does not hold do not survive the
  // load.
  editStore.clear();
  for (const SavedEdit& e : p.edits) editStore.put(e.col, e.row, e.leaf.x, e.leaf.y, e.leaf.z, e.leaf.paletteIndex);

  // The entities go before the terrain mesh is replaced: emptying the
  // tables needs nothing of the land, and growing needs nothing either.
  emptyWorldEntities();
  if (terrainMesh != nullptr) freeMesh(terrainMesh);
  terrainMesh = newMesh();
  buildTerrainMesh();
  // The fresh mesh supplies the structure; the saved heights, palette indices and slopes then
  // replace what the build worked out, in list order. parseBody has held the saved counts to
  // terrainVertices and terrainQuads.
  int i = 0;
  for (MeshVertex* v = terrainMesh->firstVertex; v; v = v->next, ++i) {
    v->y = p.vertexY[i];
    v->paletteIndex = p.vertexPalette[i];
  }
  i = 0;
  for (MeshQuad* q = terrainMesh->firstQuad; q; q = q->next, ++i) {
    q->slopeA = p.slopeA[i];
    q->slopeB = p.slopeB[i];
  }
  generatePalettes(terrainMesh, p.paletteSeed[0], p.paletteSeed[1], p.paletteSeed[2], false);
  // Set after the build, so the saved centroid is the one that stays.
  terrainMesh->centroidX = p.centroidX;
  terrainMesh->centroidZ = p.centroidZ;

  for (int n = 0; n < maxEntities; ++n) {
    const SavedEntity& e = p.entities[n];
    // Each entity returns to the slot it was saved from, which keeps selectedSlot valid.
    if (e.present) regrowEntity(n, e.kind, e.seedX, e.seedZ, e.x, e.y, e.z, e.angle);
  }
  if (s.cursorPicked) cursorVertex = terrainGrid[cursorRow][cursorCol];
  if (s.selectedSlot >= 0) selectedEntity = entities[s.selectedSlot];

  std::memcpy(MTRand_int32::state, p.randomState, sizeof MTRand_int32::state);
  MTRand_int32::position = p.randomPosition;
  MTRand_int32::seeded = p.randomSeeded != 0;
}

// Reads errno, so it has to be called before another system call, such as close or unlink, can
// change it.
std::string errnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Each check that can fail comes before bytes is cleared, so on false the caller's string is
// unchanged.
bool takeSave(const SavePointer& pointer, std::string* bytes, std::string* error) {
  std::vector<SavedEdit> edits;
  EditCollector collector{&edits, {}};
  editStore.forEachLeaf(collectEdit, &collector);
  if (long(edits.size()) > maxSaveEditCells)
    return fail(error, "the game has more than " + std::to_string(maxSaveEditCells) +
                           " edited cells, more than a save may hold");
  if (collector.count.nodes > maxSaveEditNodes)
    return fail(error, "the game's edits are spread over more than the " + std::to_string(maxSaveEditNodes) +
                           " store nodes a save may use");
  if (terrainMesh == nullptr || playerMesh == nullptr) return fail(error, "the game has not started");
  bytes->clear();
  bytes->reserve(saveFixedBytes + edits.size() * saveBytesPerEditCell);
  Writer w{bytes};
  bytes->append(saveMagic, 8);
  w.u32(saveFormatVersion);
  // These zeros hold the place of 12 bytes, so filling them in later does not shift the body.
  w.u32(0);  // body length and checksum, filled in below
  w.u64(0);
  writeBody(w, pointer, edits);
  const size_t bodyLength = bytes->size() - headerBytes;
  std::string header;
  Writer h{&header};
  h.u32(uint32_t(bodyLength));
  h.u64(fnv(bytes->data() + headerBytes, bodyLength));
  // Overwrites bytes 12 to 23, behind the magic word and the version, with length and checksum.
  bytes->replace(8 + 4, header.size(), header);
  return true;
}

// Runs the same checks as a load without touching the game. Ok does not cover the world's digest,
// which can be compared only after restoring. The ParsedSave goes on the heap because it holds
// whole terrain grids.
SaveStatus checkSave(const std::string& bytes, std::string* error) {
  std::unique_ptr<ParsedSave> p(new ParsedSave());
  return parse(bytes, p.get(), error);
}

// Differs is the one failure returned after the game has changed: the saved world is already in
// place, though its digest does not match. On the other failures the running game stays untouched.
SaveStatus restoreSave(const std::string& bytes, SavePointer* pointer, std::string* error) {
  std::unique_ptr<ParsedSave> p(new ParsedSave());
  const SaveStatus status = parse(bytes, p.get(), error);
  if (status != SaveStatus::Ok) return status;
  apply(*p, pointer);
  const uint64_t digest = worldDigest();
  if (digest != p->digest) {
    if (error) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the restored world (digest %016llx) is not the one saved (%016llx): made by other world rules?",
                    static_cast<unsigned long long>(digest), static_cast<unsigned long long>(p->digest));
      *error = text;
    }
    return SaveStatus::Differs;
  }
  return SaveStatus::Ok;
}

// Reads the last 8 bytes without checking anything, so the string must be at least that long and
// should have passed checkSave.
uint64_t savedDigest(const std::string& bytes) {
  Reader r{bytes.data() + bytes.size() - 8, 8};
  return r.u64();
}

SaveStatus readSaveFile(const std::string& path, std::string* bytes, std::string* error) {
  // O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer; the file type
  // check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errnoText("cannot open", path);
    return SaveStatus::Unreadable;
  }
  struct stat st;
  // Asks the open descriptor, not the path, so the file checked is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = path + " is not a regular file";
    ::close(fd);
    return SaveStatus::Unreadable;
  }
  // Read one byte past the largest save: a longer file is refused without
  // being held, however it grows while it is read.
  bytes->clear();
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = errnoText("cannot read", path);
      ::close(fd);
      return SaveStatus::Unreadable;
    }
    if (n == 0) break;
    bytes->append(buffer.data(), size_t(n));
    // Tested after each append, so the string can pass the limit by at most one buffer before it
    // is dropped.
    if (bytes->size() > maxSaveBytes) {
      if (error) *error = "damaged: larger than the largest save (" + std::to_string(maxSaveBytes) + " bytes)";
      ::close(fd);
      bytes->clear();
      return SaveStatus::Damaged;
    }
  }
  ::close(fd);
  return SaveStatus::Ok;
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped; an
// interrupted call is simply repeated.
static bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, and the caller builds its message from errno.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the old save, so the path holds
// either the old save or the new one, whole. It must be in the same folder because rename does not
// cross file systems; the process id keeps two running games from sharing it.
bool writeSaveFile(const std::string& path, const std::string& bytes, std::string* error) {
  const size_t slash = path.rfind('/');
  // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, errnoText("cannot create", temporary));
  // The data is synced before the rename; otherwise a crash could leave the final name on a file
  // whose contents never reached the disk.
  if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
    // The message is made before close and unlink, which may overwrite errno.
    const std::string why = errnoText("cannot write", temporary);
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(error, why);
  }
  // Some write errors surface only at close, so a failure here also gives up the new file and
  // keeps the old save.
  if (::close(fd) != 0) {
    const std::string why = errnoText("cannot write", temporary);
    ::unlink(temporary.c_str());
    return fail(error, why);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = errnoText("cannot rename the new save to", path);
    ::unlink(temporary.c_str());
    return fail(error, why);
  }
  // The rename reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is not reported as an error, since the new save already
  // stands under its name.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

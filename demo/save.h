// Saved games: everything the next pass reads, taken between two passes
// (after the pass's frame step), so that a game continued from it goes on
// exactly as the unbroken game would have.
//
// The file is binary, every field written on its own: little-endian
// fixed-width integers and the bit patterns of floats, never a record as it
// lies in memory, so that the same save reads the same on every target.
//   "QRWSAVE" 0x1a          8 bytes, the magic word
//   format version          u32
//   body length             u32, bytes after the checksum
//   checksum                u64, FNV-1a over the body
//   body                    the state, in the order of save.cpp's writeBody,
//                           ending with the world digest of the saved game
// Left out, because they are rebuilt: the random stream's cache of seeded
// states, the spare blob meshes, the edit store's block cache, the meshes
// themselves (regrown from their keys) and the links into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

const uint32_t saveFormatVersion = 1;

// The largest edit store a save holds, in edited cells and in trie nodes
// (a node is 1,600 bytes on a 64-bit target). A game past either cannot be
// saved; a save claiming more is refused before anything is built from it.
const long maxSaveEditCells = 250000;
const long maxSaveEditNodes = 50000;
// Bytes of a save without edited cells, and of each edited cell.
const size_t saveFixedBytes = 24 + 483988;
const size_t saveBytesPerEditCell = 24;
// The largest file the reader accepts; it holds no more than this in memory.
const size_t maxSaveBytes = saveFixedBytes + size_t(maxSaveEditCells) * saveBytesPerEditCell;

// Where the input source's pointer is, as classic SDL on X11 holds it, and
// whether a warp back to the window centre was asked for and has not come
// back yet. Saved the same way on every platform; the platform reports it
// and puts it back.
struct SavePointer {
  int32_t x = 0, y = 0;
  bool warpPending = false;
};

enum class SaveStatus {
  Ok,
  Unreadable,  // the file could not be read (no such file, no permission): left alone
  Foreign,     // not a save of this game
  Newer,       // a save of a newer format, for the newer game it belongs to
  Damaged,     // cut off, flipped, out of range
  Differs,     // read whole, but the restored world is not the one saved
};

// Takes the snapshot of the game as it stands between two passes. False,
// with the reason, for a game whose edit store is past the limits above.
bool takeSave(const SavePointer& pointer, std::string* bytes, std::string* error);

// Checks a save whole (magic word, version, length, checksum, every field's
// range and the edit store's order and size) without touching the game.
SaveStatus checkSave(const std::string& bytes, std::string* error);

// Checks the save whole and only then restores it: the state variables,
// the player (regrown from its seed), the cells, the edit store (replaced,
// not merged), the terrain mesh as saved, the entities (regrown from their
// keys), the sampling state, and last the random stream, since regrowing
// meshes reseeds it. Then the restored world's digest must be the saved
// one: Differs (with the game restored, but not to be played on) if not.
// On any other failure nothing of the game has been changed.
SaveStatus restoreSave(const std::string& bytes, SavePointer* pointer, std::string* error);

// The world digest a save ends with (the save must have passed checkSave).
uint64_t savedDigest(const std::string& bytes);

// Reads the file at `path` (a regular file, at most maxSaveBytes), without
// judging what is in it. Unreadable or Damaged (too large) with a reason.
SaveStatus readSaveFile(const std::string& path, std::string* bytes, std::string* error);

// Writes `bytes` to `path` as a whole or not at all: into a new file beside
// it, synced, then renamed over `path` (and the folder synced). The file
// that was at `path` stays until the new one is complete. False with the
// reason (and the temporary file removed) on any failure.
bool writeSaveFile(const std::string& path, const std::string& bytes, std::string* error);

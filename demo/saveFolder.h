// Where the desktop game keeps its saves: one file per game,
// quarrow-YYYYMMDD-HHMMSS.save after the game's start (local time), in
// $XDG_DATA_HOME/quarrow/ ($HOME/.local/share/quarrow/ when that is unset
// or not an absolute path). Only names are looked at here, never what a
// save holds: a plain start lists the folder and reads no save.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// How many saves are kept: after each save the oldest beyond these go.
const int keptSaves = 10;

// The folder, without a trailing slash; empty when neither variable gives one.
std::string saveFolder();
// Creates the folder and its parents (mode 0700 for what is new); false
// with the reason.
bool makeSaveFolder(const std::string& folder, std::string* error);
// The save name of a game started at `start` in `folder`, one that no save
// there has yet ("-2", "-3" ... after the time if need be), so that a new
// game never writes over another game's save.
std::string newSavePath(const std::string& folder, std::time_t start);
// The saves in the folder, oldest first (their names sort by start time).
std::vector<std::string> listSaves(const std::string& folder);
// Removes the oldest saves beyond keptSaves, never `current`.
void pruneSaves(const std::string& folder, const std::string& current);
// The time the save at `path` was last written, as "YYYY-MM-DD HH:MM:SS"
// local time (from the file's time, not its contents); empty if none.
std::string savedAt(const std::string& path);
// Moves a refused save aside to PATH.broken (replacing an older one);
// false with the reason.
bool moveAside(const std::string& path, std::string* error);

#pragma once
// Finding and opening the game's font file, "SCRIPTBL.TTF".

#include <string>

typedef struct _TTF_Font TTF_Font;

// The name the font file has wherever the game looks for it.
extern const char* const fontFileName;
// The name of the help's and the notices' font file, DejaVu Sans Bold.
extern const char* const helpFontFileName;

// Opens the font at `pointSize`: "SCRIPTBL.TTF" in the working directory
// when one is there, else the copy in the data folder of the installed game
// (found from the executable's own path, so a moved installation still finds
// it). Only a regular file (or a link to one) is handed to SDL_ttf. Called by
// initGame once TTF_Init has succeeded. On failure returns null and puts one
// line (without "quarrow: " and without a newline) into `failure`.
TTF_Font* openFontFile(int pointSize, std::string& failure);

// The installed data folder's font file for an executable at `exePath`:
// "<prefix>/bin/quarrow" gives "<prefix>/share/quarrow/SCRIPTBL.TTF" (with
// the folders the build was configured with). Empty when `exePath` has no folder.
std::string installedFontPath(const std::string& exePath);
// The same for any file of the data folder named `name`.
std::string installedDataPath(const std::string& exePath, const char* name);

// Opens the help's font, "DejaVuSans-Bold.ttf", at `pointSize`: in the
// working directory, else in the installed data folder, else (when neither
// can be opened) the game's own font at that size. Null only when none of
// them opens.
TTF_Font* openHelpFont(int pointSize);

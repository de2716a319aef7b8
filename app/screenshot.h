// Screenshots: the picture a frame captured, saved as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder screenshots go to: XDG_PICTURES_DIR when set, else the
// pictures folder that user-dirs.dirs names (in XDG_CONFIG_HOME, by default
// ~/.config), else ~/Pictures when it exists, else the working folder.
std::string picturesFolder();

// "quarrow-YYYYMMDD-HHMMSS.png" for the local time `when`, with "-2", "-3",
// ... before ".png" for the second, third ... of the same second (`number` 1 gives none).
std::string screenshotName(long long when, int number);

// Saves `rgba` (width x height pixels, rows from the bottom up, 4 bytes
// R, G, B, A a pixel, as GL reads them) into a new file of `folder` named
// after the time `when`, never replacing a file. Returns true with the
// file's path in `path`, or false with the path it tried and the reason in `error`.
bool saveScreenshot(const std::vector<uint8_t>& rgba, int width, int height, const std::string& folder, long long when,
                    std::string* path, std::string* error);

#include "app/fontFile.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "buildInfo.h"

const char* const fontFileName = "SCRIPTBL.TTF";
const char* const helpFontFileName = "DejaVuSans-Bold.ttf";

// What became of one place the font may be in.
enum class FontLookup { opened, absent, failed };

// The folder part of `path` without its last component: "/a/b" gives "/a",
// "/a" gives "" (the root, to which a file name is appended after a '/').
static std::string parentOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The executable's path comes from /proc/self/exe with every link already
// followed, so each leading "../" of the configured way from the program
// folder to the data folder can be taken off the text, and the message names
// a plain path such as "/usr/share/quarrow/SCRIPTBL.TTF".
std::string installedFontPath(const std::string& exePath) { return installedDataPath(exePath, fontFileName); }

std::string installedDataPath(const std::string& exePath, const char* name) {
  if (exePath.find('/') == std::string::npos) return std::string();
  std::string folder = parentOf(exePath);
  std::string way = QUARROW_DATA_FROM_BINDIR;
  while (way == ".." || way.compare(0, 3, "../") == 0) {
    folder = parentOf(folder);
    way.erase(0, way.size() > 2 ? 3 : 2);
  }
  if (!way.empty()) folder += "/" + way;
  return folder + "/" + name;
}

// The path of the running program, or "" where /proc is not mounted.
static std::string executablePath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  buffer[length] = '\0';
  return buffer;
}

// Opens `path` as the font. "absent" only when nothing at all has that name;
// a link to nowhere, a folder or a file that cannot be read is "failed", with
// the reason in `reason`. The open does not wait (a named pipe would block
// until a writer came), and only a regular file goes on to SDL_ttf, which
// would otherwise read a pipe or a device forever.
static FontLookup openAt(const char* path, int pointSize, TTF_Font** font, std::string& reason) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    struct stat link;
    if (error == ENOENT && lstat(path, &link) != 0 && errno == ENOENT) return FontLookup::absent;
    reason = error == ENOENT ? "a link to a file that does not exist" : std::strerror(error);
    return FontLookup::failed;
  }
  struct stat file;
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return FontLookup::failed;
  }
  int flags = fcntl(fd, F_GETFL);
  FILE* stream = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, "rb");
  if (stream == nullptr) {
    reason = std::strerror(errno);
    close(fd);
    return FontLookup::failed;
  }
  // From here on SDL owns the stream and SDL_ttf the SDL stream: closing the
  // font (or its failing to open) closes the file.
  SDL_RWops* source = SDL_RWFromFP(stream, 1);
  if (source == nullptr) {
    reason = SDL_GetError();
    std::fclose(stream);
    return FontLookup::failed;
  }
  *font = TTF_OpenFontRW(source, 1, pointSize);
  if (*font == nullptr) {
    reason = TTF_GetError();
    return FontLookup::failed;
  }
  return FontLookup::opened;
}

TTF_Font* openFontFile(int pointSize, std::string& failure) {
  TTF_Font* font = nullptr;
  std::string reason;
  const std::string quotedName = std::string("\"") + fontFileName + "\"";
  FontLookup here = openAt(fontFileName, pointSize, &font, reason);
  if (here == FontLookup::opened) return font;
  if (here == FontLookup::failed) {
    failure = "cannot open the font file " + quotedName + " in the working directory: " + reason;
    return nullptr;
  }
  std::string installed = installedFontPath(executablePath());
  if (installed.empty()) {
    failure = "cannot find the font file " + quotedName +
              ": it is not in the working directory, and the game's data folder cannot be found"
              " (/proc/self/exe cannot be read)";
    return nullptr;
  }
  FontLookup there = openAt(installed.c_str(), pointSize, &font, reason);
  if (there == FontLookup::opened) return font;
  if (there == FontLookup::failed) {
    failure = "cannot open the font file \"" + installed + "\": " + reason;
  } else {
    failure = "cannot find the font file " + quotedName + ": it is neither in the working directory nor at \"" +
              installed + "\"";
  }
  return nullptr;
}

// The help's face is found as the game's own is, but its absence is no
// error: the game's own face at the same size stands in for it.
TTF_Font* openHelpFont(int pointSize) {
  TTF_Font* font = nullptr;
  std::string reason;
  if (openAt(helpFontFileName, pointSize, &font, reason) == FontLookup::opened) return font;
  const std::string installed = installedDataPath(executablePath(), helpFontFileName);
  if (!installed.empty() && openAt(installed.c_str(), pointSize, &font, reason) == FontLookup::opened) return font;
  std::string failure;
  return openFontFile(pointSize, failure);
}

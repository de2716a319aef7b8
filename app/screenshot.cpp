// Screenshots as PNG files, written with libpng.
#include "app/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

static bool isFolder(const std::string& path) {
  struct stat s;
  return !path.empty() && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

static std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path"; "" when the file
// names none (or names one of another form, which xdg-user-dirs never writes).
static std::string picturesFromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const size_t open = start + key.size(), close = line.find('"', open);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open, close - open);
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    found = value;  // the last one counts, as for the shell that reads the file
  }
  return found;
}

std::string picturesFolder() {
  const std::string chosen = environment("XDG_PICTURES_DIR");
  if (!chosen.empty()) return chosen;
  const std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty()) {
    const std::string named = picturesFromUserDirs(config + "/user-dirs.dirs", home);
    if (!named.empty()) return named;
  }
  if (!home.empty() && isFolder(home + "/Pictures")) return home + "/Pictures";
  // The working folder, by its full name, so the path printed says where.
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string(".");
}

std::string screenshotName(long long when, int number) {
  const std::time_t t = std::time_t(when);
  std::tm local;
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("quarrow-") + stamp;
  if (number > 1) name += "-" + std::to_string(number);
  return name + ".png";
}

namespace {

struct PngFailure {
  std::string message;
};

// libpng says only "Write Error" when the file cannot take the bytes; the
// system's reason (a full disk, a file size limit) is more use to a player.
void onPngError(png_structp png, png_const_charp message) {
  const int why = errno;
  const bool writeFailed = std::strcmp(message, "Write Error") == 0 && why != 0;
  static_cast<PngFailure*>(png_get_error_ptr(png))->message = writeFailed ? std::strerror(why) : message;
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Writes the picture as an 8-bit RGB PNG, top row first; false with the
// reason in `error`. `file` stays the caller's to close.
bool writePng(std::FILE* file, const std::vector<uint8_t>& rgba, int width, int height, std::string* error) {
  PngFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  if (png == nullptr) {
    *error = "the PNG library could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row(size_t(width) * 3);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    *error = failure.message.empty() ? std::string("the PNG library failed") : failure.message;
    png_destroy_write_struct(&png, &info);
    return false;
  }
  errno = 0;  // what a failed write leaves here is its reason (onPngError)
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* in = rgba.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x) std::memcpy(&row[size_t(x) * 3], in + size_t(x) * 4, 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool saveScreenshot(const std::vector<uint8_t>& rgba, int width, int height, const std::string& folder, long long when,
                    std::string* path, std::string* error) {
  int fd = -1;
  for (int number = 1; fd < 0; ++number) {
    *path = folder + "/" + screenshotName(when, number);
    // O_EXCL: a name taken already (another shot in the same second) is
    // never overwritten; the next suffix is tried.
    fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || number >= 1000)) {
      *error = std::strerror(errno);
      return false;
    }
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    close(fd);
    unlink(path->c_str());
    return false;
  }
  bool written = writePng(file, rgba, width, height, error);
  if (std::fclose(file) != 0 && written) {
    *error = std::strerror(errno);
    written = false;
  }
  if (!written) unlink(path->c_str());
  return written;
}

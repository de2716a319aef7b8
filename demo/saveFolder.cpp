/*
 * Finds, fills and thins out the folder of saves from environment variables, file names and file
 * metadata. The path from saveFolder goes to the other functions, and an empty one means no
 * folder: makeSaveFolder refuses it and listSaves finds nothing. The names newSavePath builds must
 * keep passing isSaveName, or listSaves and pruneSaves would not see them. pruneSaves relies on
 * the order listSaves returns.
 */
#include "demo/saveFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string saveFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty or relative value counts as unset, so HOME is tried next.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/quarrow";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/quarrow";
  return std::string();
}

bool makeSaveFolder(const std::string& folder, std::string* error) {
  if (folder.empty()) {
    if (error) *error = "neither XDG_DATA_HOME nor HOME names a folder";
    return false;
  }
  // Each pass makes one prefix ending before a slash or at the end: "/a/b" gives "/a" at 2 and
  // "/a/b" at 4. Starting at 1 skips the empty prefix before the leading slash.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create the folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  // EEXIST is also what mkdir gives when a plain file has the name, so the last part is checked to
  // be a folder.
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = folder + " is not a folder";
    return false;
  }
  return true;
}

std::string newSavePath(const std::string& folder, std::time_t start) {
  std::tm local = {};
  localtime_r(&start, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = folder + "/quarrow-" + stamp;
  std::string path = base + ".save";
  for (int n = 2; ::access(path.c_str(), F_OK) == 0 && n < 1000; ++n) path = base + "-" + std::to_string(n) + ".save";
  return path;
}

static bool isSaveName(const char* name) {
  const size_t n = std::strlen(name);
  // The prefix and suffix take 13 characters, so at least one must stand between them.
  return n > 13 && std::strncmp(name, "quarrow-", 8) == 0 && std::strcmp(name + n - 5, ".save") == 0;
}

std::vector<std::string> listSaves(const std::string& folder) {
  std::vector<std::string> saves;
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (dir == nullptr) return saves;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isSaveName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) saves.push_back(path);
  }
  ::closedir(dir);
  // "-2" sorts after ".save" would: compare the names without the suffix.
  std::sort(saves.begin(), saves.end(), [](const std::string& a, const std::string& b) {
    // With the suffix on, '-' sorts before '.', which would put "T-2.save" ahead of "T.save";
    // without it "T" comes first.
    const std::string sa = a.substr(0, a.size() - 5), sb = b.substr(0, b.size() - 5);
    return sa < sb;
  });
  return saves;
}

void pruneSaves(const std::string& folder, const std::string& current) {
  std::vector<std::string> saves = listSaves(folder);
  // Signed, so that 4 saves give -6 and nothing is removed; 12 give 2.
  long excess = long(saves.size()) - keptSaves;
  for (const std::string& path : saves) {
    if (excess <= 0) break;
    // Compared as text, so `current` must be spelled as folder, slash and name, the way listSaves
    // builds it.
    if (path == current) continue;
    if (::unlink(path.c_str()) == 0) --excess;
  }
}

std::string savedAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::string();
  std::tm local = {};
  const std::time_t t = st.st_mtime;
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool moveAside(const std::string& path, std::string* error) {
  // The new ending no longer passes isSaveName, so the file is neither listed nor counted against
  // keptSaves.
  const std::string aside = path + ".broken";
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    if (error) *error = "cannot move it aside to " + aside + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

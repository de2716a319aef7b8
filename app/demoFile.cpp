/*
 * Turns demo text into a Demo and back, and writes a recording to disk pass by pass. Reading runs
 * from readDemo, which loads the file, to parseDemo, which cuts it into lines and gives pass
 * records to parsePass; the first bad field ends it, with the reason handed up through fail.
 * DemoRecorder and demoText build their records with the same line helpers, so both produce the
 * same format. A recorder goes through open, writePass for each pass, then finish or discard, and
 * a null file_ means that no recording is running.
 */
#include "app/demo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "buildInfo.h"

static const char demoMagic[] = "QUARROW-DEMO";

// --- Reading ---------------------------------------------------------------

namespace {

// Reads whitespace-separated fields of one line, each checked for its range.
struct Fields {
  std::istringstream in;
  explicit Fields(const std::string& line) : in(line) {}

  bool word(std::string* out) { return bool(in >> *out); }
  // Takes a whole word first, so that strtoll has to use all of it: "12x" stops at the x and is
  // refused. errno is cleared beforehand because strtoll sets it on overflow but does not reset
  // it. `out` is written only on success.
  bool integer(long long low, long long high, long long* out) {
    std::string w;
    if (!word(&w)) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(w.c_str(), &end, 10);
    if (errno != 0 || end == w.c_str() || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
  }
  // Accepts exactly 16 lower-case digits, the form that %016 with PRIx64 writes, so leading zeros
  // must be there.
  bool digest(uint64_t* out) {
    std::string w;
    if (!word(&w) || w.size() != 16) return false;
    for (char c : w)
      if (!std::strchr("0123456789abcdef", c)) return false;
    *out = std::strtoull(w.c_str(), nullptr, 16);
    return true;
  }
  bool atEnd() {
    std::string w;
    return !(in >> w);
  }
};

// Returns false so that a caller can store the reason and leave in one statement.
bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

std::string atLine(size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Expects a line whose tag the caller has already recognised. A failure can leave `pass` half
// filled; parseDemo then drops it.
bool parsePass(const std::string& line, long expected, DemoPass* pass, std::string* why) {
  Fields f(line);
  std::string tag;
  long long number = 0, x = 0, y = 0, buttons = 0, keys = 0, count = 0;
  f.word(&tag);
  if (!f.integer(1, INT32_MAX, &number)) return fail(why, "bad pass number");
  // Numbers must run without gaps or repeats: after two stored passes only 3 is accepted.
  if (number != expected) return fail(why, "pass " + std::to_string(number) + " where pass " +
                                               std::to_string(expected) + " belongs");
  // Pointer positions and motions are SDL 1.2's 16-bit values.
  if (!f.integer(-32768, 65535, &x) || !f.integer(-32768, 65535, &y)) return fail(why, "bad pointer position");
  if (!f.integer(0, 255, &buttons)) return fail(why, "bad button mask");
  // One bit for each bound key, so n keys allow masks up to 2^n - 1. The 16-bit field it is stored
  // in holds at most 16 keys.
  if (!f.integer(0, (1 << boundKeyCount) - 1, &keys)) return fail(why, "bad key mask");
  if (!f.integer(0, INT32_MAX, &count)) return fail(why, "bad motion count");
  // Checked before the resize below, so a damaged count cannot ask for a huge allocation.
  if (count > maxDemoMotions)
    return fail(why, std::to_string(count) + " motion events in one pass (at most " +
                         std::to_string(maxDemoMotions) + ")");
  pass->pointerX = int(x);
  pass->pointerY = int(y);
  pass->buttons = uint8_t(buttons);
  pass->keys = uint16_t(keys);
  pass->motions.resize(size_t(count));
  for (MotionEvent& m : pass->motions) {
    long long v[4];
    for (int k = 0; k < 4; ++k) {
      // The first two numbers are the position, unsigned 16-bit; the last two are the relative
      // movement, signed 16-bit.
      const long long low = k < 2 ? 0 : -32768, high = k < 2 ? 65535 : 32767;
      if (!f.integer(low, high, &v[k])) return fail(why, "bad motion event");
    }
    m = MotionEvent{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  }
  if (!f.digest(&pass->digest)) return fail(why, "bad digest");
  if (!f.atEnd()) return fail(why, "more fields than a pass has");
  return true;
}

}  // namespace

// Clears `demo` first; after a failure it may still hold the passes read before the bad line, so
// use it only when this returns true.
bool parseDemo(const std::string& text, Demo* demo, std::string* error) {
  *demo = Demo();
  if (text.empty()) return fail(error, "empty file");
  // Compares only the prefix, so that a foreign file is named as such before its lines are looked
  // at. A first word that merely begins with the magic passes here and is refused by the exact
  // comparison on line one.
  if (text.compare(0, std::strlen(demoMagic), demoMagic) != 0) return fail(error, "not a Quarrow demo");
  size_t start = 0, lineNumber = 0;
  bool trailer = false;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Every record ends with its newline: without one the file was cut in the middle of it.
    if (end == std::string::npos) return fail(error, atLine(lineNumber + 1, "cut off in the middle of a record"));
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // The field checks work on C strings, where a NUL would hide whatever follows it in a number
    // and would match the terminator of the hex digit list.
    if (line.find('\0') != std::string::npos) return fail(error, atLine(lineNumber, "not text"));
    if (trailer) return fail(error, atLine(lineNumber, "records after the end"));
    Fields f(line);
    std::string tag;
    f.word(&tag);
    if (lineNumber == 1) {
      long long version = 0;
      if (tag != demoMagic) return fail(error, "not a Quarrow demo");
      if (!f.integer(1, INT32_MAX, &version)) return fail(error, atLine(1, "bad format version"));
      if (version > demoFormatVersion)
        return fail(error, "format version " + std::to_string(version) + ", newer than this game reads (" +
                               std::to_string(demoFormatVersion) + ")");
      if (!f.word(&demo->gameVersion) || !f.atEnd()) return fail(error, atLine(1, "bad header"));
    } else if (tag == "p") {
      DemoPass pass;
      std::string why;
      // The expected number comes from the passes stored so far, which keeps passes[i] equal to
      // pass i + 1.
      if (!parsePass(line, long(demo->passes.size()) + 1, &pass, &why)) return fail(error, atLine(lineNumber, why));
      demo->passes.push_back(std::move(pass));
    } else if (tag == "end") {
      long long count = 0;
      if (!f.integer(0, INT32_MAX, &count) || !f.digest(&demo->finalDigest) || !f.atEnd())
        return fail(error, atLine(lineNumber, "bad trailer"));
      if (size_t(count) != demo->passes.size())
        return fail(error, atLine(lineNumber, "the trailer counts " + std::to_string(count) + " passes, the file has " +
                                                  std::to_string(demo->passes.size())));
      trailer = true;
    } else {
      // An empty line ends here too, because its tag stays empty.
      return fail(error, atLine(lineNumber, "unknown record"));
    }
  }
  if (lineNumber == 0) return fail(error, "not a Quarrow demo");
  demo->complete = trailer;
  // With no trailer the last pass's digest stands in, so a cut-off demo can still be compared at
  // its end; a header alone gives 0.
  if (!trailer) demo->finalDigest = demo->passes.empty() ? 0 : demo->passes.back().digest;
  return true;
}

bool readDemo(const char* path, Demo* demo, std::string* error) {
  // Without blocking: a pipe or a device under a demo's name must not hang the game.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error, std::strerror(errno));
  struct stat info;
  // Asks about the open descriptor, not the path, so the file checked is the file read. A folder
  // can be opened for reading and is turned away here.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(error, "not a regular file");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The text is copied before close, which may change errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      return fail(error, why);
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  return parseDemo(text, demo, error);
}

// --- Writing ---------------------------------------------------------------

static std::string passLine(long number, const DemoPass& p) {
  // The 8-bit button mask is promoted to int by to_string, so it appears as a decimal number and
  // not as a character.
  std::string line = "p " + std::to_string(number) + " " + std::to_string(p.pointerX) + " " +
                     std::to_string(p.pointerY) + " " + std::to_string(p.buttons) + " " + std::to_string(p.keys) +
                     " " + std::to_string(p.motions.size());
  for (const MotionEvent& m : p.motions)
    line += " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.xrel) + " " +
            std::to_string(m.yrel);
  // A space, 16 digits, a newline and the terminating NUL take 19 of the 24 bytes.
  char digest[24];
  std::snprintf(digest, sizeof digest, " %016" PRIx64 "\n", p.digest);
  return line + digest;
}

// The version must be a single word: parseDemo reads one field here and then expects the line to
// end.
static std::string headerLine(const std::string& gameVersion) {
  return std::string(demoMagic) + " " + std::to_string(demoFormatVersion) + " " + gameVersion + "\n";
}

static std::string trailerLine(size_t passes, uint64_t digest) {
  char text[64];
  std::snprintf(text, sizeof text, "end %zu %016" PRIx64 "\n", passes, digest);
  return text;
}

// Leaves out the trailer of an incomplete demo, so parsing the text again gives an incomplete demo
// as well.
std::string demoText(const Demo& demo) {
  std::string text = headerLine(demo.gameVersion);
  for (size_t i = 0; i < demo.passes.size(); ++i) text += passLine(long(i) + 1, demo.passes[i]);
  if (demo.complete) text += trailerLine(demo.passes.size(), demo.finalDigest);
  return text;
}

bool DemoRecorder::open(const std::string& path, bool overwrite, std::string* error) {
  path_ = path;
  overwrite_ = overwrite;
  // An early refusal, before a game is played for nothing; finish checks again when it names the
  // file.
  if (!overwrite && access(path.c_str(), F_OK) == 0) return fail(error, "it exists already (--force overwrites it)");
  const std::string part = partPath();
  // O_EXCL unless asked to overwrite: an earlier, cut-off recording is kept.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (overwrite ? O_TRUNC : O_EXCL);
  const int fd = ::open(part.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return fail(error, part + " exists already (--force overwrites it)");
    return fail(error, part + ": " + std::strerror(errno));
  }
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    ::close(fd);
    return fail(error, part + ": " + std::strerror(errno));
  }
  const std::string header = headerLine(QUARROW_VERSION);
  std::fputs(header.c_str(), file_);
  std::fflush(file_);
  passes_ = 0;
  return true;
}

// Does nothing when no recording is open. Flushing hands each line to the system at once, so
// passes already written outlive a crash of the game.
void DemoRecorder::writePass(const DemoPass& pass) {
  if (file_ == nullptr) return;
  const std::string line = passLine(++passes_, pass);
  std::fputs(line.c_str(), file_);
  std::fflush(file_);
}

bool DemoRecorder::finish(uint64_t finalDigest, std::string* error) {
  if (file_ == nullptr) return fail(error, "no recording");
  const std::string trailer = trailerLine(size_t(passes_), finalDigest);
  std::fputs(trailer.c_str(), file_);
  // The data is pushed to disk before the file gets its final name.
  const bool written = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // Closed in a statement of its own, so that a failed flush does not skip it.
  const bool closed = std::fclose(file_) == 0;
  // From here the recorder counts as closed even if a later step fails: discard then does nothing
  // and the .part file stays.
  file_ = nullptr;
  if (!written || !closed) return fail(error, partPath() + ": " + std::strerror(errno));
  const std::string part = partPath();
  if (overwrite_) {
    if (std::rename(part.c_str(), path_.c_str()) != 0) return fail(error, std::strerror(errno));
    return true;
  }
  // A link never replaces a file that appeared meanwhile.
  if (link(part.c_str(), path_.c_str()) != 0) {
    if (errno == EEXIST) return fail(error, "it appeared while recording; the recording stays in " + part);
    return fail(error, std::strerror(errno));
  }
  // Both names now lead to the same file, so removing the .part name leaves the recording under
  // `path_`.
  unlink(part.c_str());
  return true;
}

// Has no effect after finish, which has already cleared file_.
void DemoRecorder::discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(partPath().c_str());
}


#include "demo/demo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "buildInfo.h"
#include "demo/base64.h"
#include "demo/save.h"

static const char demoMagic[] = "QUARROW-DEMO";

// --- Reading ---------------------------------------------------------------

namespace {

// Reads whitespace-separated fields of one line, each checked for its range.
struct Fields {
  std::istringstream in;
  explicit Fields(const std::string& line) : in(line) {}

  bool word(std::string* out) { return bool(in >> *out); }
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

bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

std::string atLine(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool parsePass(const std::string& line, long expected, DemoPass* pass, std::string* why) {
  Fields f(line);
  std::string tag;
  long long number = 0, x = 0, y = 0, buttons = 0, keys = 0, count = 0;
  f.word(&tag);
  if (!f.integer(1, INT32_MAX, &number)) return fail(why, "bad pass number");
  if (number != expected)
    return fail(why, "pass " + std::to_string(number) + " where pass " + std::to_string(expected) + " belongs");
  // Pointer positions and motions are SDL 1.2's 16-bit values.
  if (!f.integer(-32768, 65535, &x) || !f.integer(-32768, 65535, &y)) return fail(why, "bad pointer position");
  if (!f.integer(0, 255, &buttons)) return fail(why, "bad button mask");
  if (!f.integer(0, (1 << boundKeyCount) - 1, &keys)) return fail(why, "bad key mask");
  if (!f.integer(0, INT32_MAX, &count)) return fail(why, "bad motion count");
  if (count > maxDemoMotions)
    return fail(why,
                std::to_string(count) + " motion events in one pass (at most " + std::to_string(maxDemoMotions) + ")");
  pass->pointerX = int(x);
  pass->pointerY = int(y);
  pass->buttons = uint8_t(buttons);
  pass->keys = uint16_t(keys);
  pass->motions.resize(size_t(count));
  for (MotionEvent& m : pass->motions) {
    long long v[4];
    for (int k = 0; k < 4; ++k) {
      const long long low = k < 2 ? 0 : -32768, high = k < 2 ? 65535 : 32767;
      if (!f.integer(low, high, &v[k])) return fail(why, "bad motion event");
    }
    m = MotionEvent{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  }
  if (!f.digest(&pass->digest)) return fail(why, "bad digest");
  if (!f.atEnd()) return fail(why, "more fields than a pass has");
  return true;
}

// The header: the magic word, the format version and the game version.
bool parseHeader(const std::string& line, std::string* gameVersion, long long* formatVersion, std::string* why) {
  Fields f(line);
  std::string tag;
  long long version = 0;
  f.word(&tag);
  if (!f.integer(1, INT32_MAX, &version)) return fail(why, atLine(1, "bad format version"));
  if (version > demoFormatVersion)
    return fail(why, "format version " + std::to_string(version) + ", newer than this game reads (" +
                         std::to_string(demoFormatVersion) + ")");
  if (!f.word(gameVersion) || !f.atEnd()) return fail(why, atLine(1, "bad header"));
  *formatVersion = version;
  return true;
}

bool startsWithMagic(const std::string& line) {
  const size_t n = std::strlen(demoMagic);
  return line.compare(0, n, demoMagic) == 0 && (line.size() == n || line[n] == ' ');
}

}  // namespace

DemoReader::~DemoReader() { close(); }

void DemoReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Forgets the demo read before, if any.
void DemoReader::restart() {
  close();
  text_.clear();
  textPosition_ = bufferStart_ = bufferEnd_ = 0;
  readErrno_ = 0;
  passesStart_ = 0;
  handedOut_ = 0;
  gameVersion_.clear();
  save_.clear();
  headerLines_ = 1;
  passes_ = 0;
  complete_ = false;
  finalDigest_ = 0;
}

// Refills the buffer from the file or the text; false at the end or on a
// read error (kept in readErrno_).
bool DemoReader::fill() {
  bufferStart_ = bufferEnd_ = 0;
  if (fd_ < 0) {
    const size_t n = std::min(buffer_.size(), text_.size() - textPosition_);
    std::memcpy(buffer_.data(), text_.data() + textPosition_, n);
    textPosition_ += n;
    bufferEnd_ = n;
    return n > 0;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readErrno_ = errno;
    if (n <= 0) return false;
    bufferEnd_ = size_t(n);
    return true;
  }
}

// The next line without its newline, never longer than maxDemoLineBytes:
// Whole when its newline was there, Unterminated for the text after the
// last newline, Finished when nothing is left, TooLong (with the first
// maxDemoLineBytes + 1 bytes in `line`), or Failed on a read error.
DemoReader::LineEnd DemoReader::readLine(std::string* line) {
  line->clear();
  for (;;) {
    if (bufferStart_ == bufferEnd_ && !fill()) {
      if (readErrno_ != 0) return Failed;
      return line->empty() ? Finished : Unterminated;
    }
    const char* start = buffer_.data() + bufferStart_;
    const size_t available = bufferEnd_ - bufferStart_;
    const void* newline = std::memchr(start, '\n', available);
    const size_t length = newline ? size_t(static_cast<const char*>(newline) - start) : available;
    const size_t room = maxDemoLineBytes + 1 - line->size();
    if (length >= room) {
      line->append(start, room);
      return TooLong;
    }
    line->append(start, length);
    bufferStart_ += newline ? length + 1 : length;
    if (newline) return Whole;
  }
}

// Reads the whole demo once: the header, then record by record. A last line
// without its newline that reads as a whole record is one (only its newline
// is missing); any other is what was being written when the recording was
// cut off, and is left out.
bool DemoReader::check(std::string* error) {
  buffer_.resize(65536);
  std::string& line = line_;
  line.reserve(maxDemoLineBytes + 1);
  LineEnd end = readLine(&line);
  if (end == Failed) return fail(error, std::strerror(readErrno_));
  if (end == Finished) return fail(error, "empty file");
  // The magic word is checked on the first bytes alone: a file that is no
  // demo is refused before anything more of it is read.
  if (!startsWithMagic(line)) return fail(error, "not a Quarrow demo");
  if (end == TooLong) return fail(error, atLine(1, "bad header"));
  if (line.find('\0') != std::string::npos) return fail(error, atLine(1, "not text"));
  std::string why;
  long long version = 0;
  if (!parseHeader(line, &gameVersion_, &version, &why)) {
    if (end == Unterminated) return fail(error, atLine(1, "cut off in the middle of the header"));
    return fail(error, why);
  }
  passesStart_ = off_t(line.size() + 1);
  size_t lineNumber = 1;
  if (version >= 2 && !readStartSave(&lineNumber, error)) return false;
  headerLines_ = lineNumber;
  long escapePass = 0;  // the pass that held Escape, which ends a game
  DemoPass pass;
  while (end == Whole) {
    end = readLine(&line);
    ++lineNumber;
    if (end == Finished) break;
    if (end == Failed) return fail(error, std::strerror(readErrno_));
    if (end == TooLong)
      return fail(
          error, atLine(lineNumber, "longer than any record (at most " + std::to_string(maxDemoLineBytes) + " bytes)"));
    if (line.find('\0') != std::string::npos) return fail(error, atLine(lineNumber, "not text"));
    if (complete_) return fail(error, atLine(lineNumber, "records after the end"));
    Fields f(line);
    std::string tag;
    f.word(&tag);
    if (tag == "p") {
      if (!parsePass(line, passes_ + 1, &pass, &why)) {
        if (end == Unterminated) break;
        return fail(error, atLine(lineNumber, why));
      }
      if (escapePass != 0)
        return fail(error, atLine(lineNumber, "pass " + std::to_string(passes_ + 1) + " after pass " +
                                                  std::to_string(escapePass) + ", whose Escape ended the game"));
      if (pass.keys & (1u << KeyEscape)) escapePass = passes_ + 1;
      ++passes_;
      finalDigest_ = pass.digest;
    } else if (tag == "end") {
      long long count = 0;
      uint64_t digest = 0;
      if (!f.integer(0, INT32_MAX, &count) || !f.digest(&digest) || !f.atEnd()) {
        if (end == Unterminated) break;
        return fail(error, atLine(lineNumber, "bad trailer"));
      }
      if (count != passes_)
        return fail(error, atLine(lineNumber, "the trailer counts " + std::to_string(count) + " passes, the file has " +
                                                  std::to_string(passes_)));
      complete_ = true;
      finalDigest_ = digest;
    } else {
      if (end == Unterminated) break;
      return fail(error, atLine(lineNumber, "unknown record"));
    }
  }
  if (passes_ == 0) return fail(error, "no pass recorded");
  // Back to the first pass for playing.
  if (fd_ >= 0 && lseek(fd_, passesStart_, SEEK_SET) != passesStart_) return fail(error, std::strerror(errno));
  textPosition_ = size_t(passesStart_);
  bufferStart_ = bufferEnd_ = 0;
  return true;
}

// The save a continued game's recording starts from, line by line: each
// line is decoded as it is read, and the save may be no longer than the
// largest the game reads, so what the reader holds stays bounded.
bool DemoReader::readStartSave(size_t* lineNumber, std::string* error) {
  std::string& line = line_;
  LineEnd end = readLine(&line);
  ++*lineNumber;
  if (end == Failed) return fail(error, std::strerror(readErrno_));
  if (end != Whole) return fail(error, atLine(*lineNumber, "cut off before the saved game it starts from"));
  Fields f(line);
  std::string tag;
  long long bytes = 0, lines = 0;
  f.word(&tag);
  if (tag != "save" || !f.integer(1, (long long)maxSaveBytes, &bytes) || !f.integer(1, INT32_MAX, &lines) ||
      !f.atEnd() || lines != (bytes + (long long)demoSaveLineBytes - 1) / (long long)demoSaveLineBytes)
    return fail(error, atLine(*lineNumber, "bad save record"));
  passesStart_ += off_t(line.size() + 1);
  save_.reserve(size_t(bytes));
  for (long long k = 0; k < lines; ++k) {
    end = readLine(&line);
    ++*lineNumber;
    if (end == Failed) return fail(error, std::strerror(readErrno_));
    if (end != Whole) return fail(error, atLine(*lineNumber, "cut off in the saved game it starts from"));
    const size_t before = save_.size();
    const size_t expected = std::min(demoSaveLineBytes, size_t(bytes) - before);
    if (line.compare(0, 2, "s ") != 0 || line.size() - 2 != (expected + 2) / 3 * 4 ||
        !base64Decode(line.substr(2), &save_) || save_.size() - before != expected)
      return fail(error, atLine(*lineNumber, "bad line of the saved game"));
    passesStart_ += off_t(line.size() + 1);
  }
  return true;
}

bool DemoReader::next(DemoPass* pass, std::string* error) {
  if (handedOut_ >= passes_) return false;
  const LineEnd end = readLine(&line_);
  std::string why;
  if ((end == Whole || end == Unterminated) && parsePass(line_, handedOut_ + 1, pass, &why)) {
    ++handedOut_;
    return true;
  }
  if (end == Failed) return fail(error, std::strerror(readErrno_));
  return fail(error, atLine(headerLines_ + size_t(handedOut_) + 1, "the file changed while it was played"));
}

bool DemoReader::open(const char* path, std::string* error) {
  restart();
  // Without blocking: a pipe or a device under a demo's name must not hang the game.
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(error, std::strerror(errno));
  struct stat info;
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close();
    return fail(error, "not a regular file");
  }
  if (check(error)) return true;
  close();
  return false;
}

bool DemoReader::openText(const std::string& text, std::string* error) {
  restart();
  text_ = text;
  return check(error);
}

bool parseDemo(const std::string& text, Demo* demo, std::string* error) {
  *demo = Demo();
  DemoReader reader;
  if (!reader.openText(text, error)) return false;
  demo->gameVersion = reader.gameVersion();
  demo->save = reader.startSave();
  demo->complete = reader.complete();
  demo->finalDigest = reader.finalDigest();
  DemoPass pass;
  while (reader.next(&pass, error)) demo->passes.push_back(pass);
  return long(demo->passes.size()) == reader.passes();
}

// --- Writing ---------------------------------------------------------------

static std::string passLine(long number, const DemoPass& p) {
  std::string line = "p " + std::to_string(number) + " " + std::to_string(p.pointerX) + " " +
                     std::to_string(p.pointerY) + " " + std::to_string(p.buttons) + " " + std::to_string(p.keys) + " " +
                     std::to_string(p.motions.size());
  for (const MotionEvent& m : p.motions)
    line += " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.xrel) + " " +
            std::to_string(m.yrel);
  char digest[24];
  std::snprintf(digest, sizeof digest, " %016" PRIx64 "\n", p.digest);
  return line + digest;
}

// The header, and for a continued game the save it starts from.
static std::string headerLine(const std::string& gameVersion, const std::string& startSave) {
  const int version = startSave.empty() ? freshDemoFormatVersion : demoFormatVersion;
  std::string text = std::string(demoMagic) + " " + std::to_string(version) + " " + gameVersion + "\n";
  if (startSave.empty()) return text;
  const size_t lines = (startSave.size() + demoSaveLineBytes - 1) / demoSaveLineBytes;
  text += "save " + std::to_string(startSave.size()) + " " + std::to_string(lines) + "\n";
  for (size_t at = 0; at < startSave.size(); at += demoSaveLineBytes)
    text += "s " + base64Encode(startSave.data() + at, std::min(demoSaveLineBytes, startSave.size() - at)) + "\n";
  return text;
}

static std::string trailerLine(size_t passes, uint64_t digest) {
  char text[64];
  std::snprintf(text, sizeof text, "end %zu %016" PRIx64 "\n", passes, digest);
  return text;
}

std::string demoText(const Demo& demo) {
  std::string text = headerLine(demo.gameVersion, demo.save);
  for (size_t i = 0; i < demo.passes.size(); ++i) text += passLine(long(i) + 1, demo.passes[i]);
  if (demo.complete) text += trailerLine(demo.passes.size(), demo.finalDigest);
  return text;
}

// Why `path` cannot be recorded into, or "" when it can: nothing there, or
// a regular file (also through a link) that may be replaced. A link to
// nothing and anything that is no regular file are refused even with
// --force: a recording could never end well there.
static std::string targetProblem(const std::string& path, bool overwrite) {
  struct stat own, target;
  if (lstat(path.c_str(), &own) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  if (stat(path.c_str(), &target) != 0) {
    if (S_ISLNK(own.st_mode) && errno == ENOENT) return "it is a link to nothing";
    return std::strerror(errno);
  }
  if (S_ISDIR(target.st_mode)) return "it is a folder";
  if (!S_ISREG(target.st_mode)) return "it is not a regular file";
  return overwrite ? "" : "it exists already (--force overwrites it)";
}

// Whether another game holds the lock of the recording at `part`.
static bool lockedByAnotherGame(const std::string& part) {
  const int fd = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

bool DemoRecorder::open(const std::string& path, bool overwrite, std::string* error, const std::string& startSave) {
  path_ = path;
  overwrite_ = overwrite;
  stopped_ = false;
  passes_ = 0;
  kept_ = 0;
  const std::string problem = targetProblem(path, overwrite);
  if (!problem.empty()) return fail(error, problem);
  const std::string part = partPath();
  const std::string held = part + " is being written by another game";
  struct stat info;
  const bool partThere = lstat(part.c_str(), &info) == 0;
  if (partThere && !S_ISREG(info.st_mode)) return fail(error, part + " is not a regular file");
  if (partThere && lockedByAnotherGame(part)) return fail(error, held);
  if (partThere && !overwrite) return fail(error, part + " exists already (--force overwrites it)");
  // A .part of an earlier game is opened as it is, and emptied only once
  // this game holds its lock: another game may be writing it right now.
  // Otherwise it is made anew (O_EXCL: a cut-off earlier recording that
  // appears meanwhile is kept).
  const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (partThere ? 0 : O_CREAT | O_EXCL);
  fd_ = ::open(part.c_str(), flags, 0644);
  if (fd_ < 0) {
    if (errno == EEXIST) return fail(error, part + " exists already (--force overwrites it)");
    return fail(error, part + ": " + std::strerror(errno));
  }
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    keep();
    return fail(error, part + " is not a regular file");
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool locked = errno == EWOULDBLOCK;
    const std::string why = part + ": " + std::strerror(errno);
    keep();
    return fail(error, locked ? held : why);
  }
  std::string why;
  if (ftruncate(fd_, 0) != 0) {
    why = part + ": " + std::strerror(errno);
  } else if (writeWhole(headerLine(QUARROW_VERSION, startSave), &why)) {
    return true;
  }
  discard();
  return fail(error, why);
}

// Writes `text` after the whole records. When the write stops part way
// (a full disk, a file size limit, an I/O error) the part written is cut
// off again, so the file still ends at a whole record.
bool DemoRecorder::writeWhole(const std::string& text, std::string* error) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd_, text.data() + done, text.size() - done, kept_ + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = partPath() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      // Should even that fail, the file ends in a cut-off line, which a
      // reader leaves out all the same.
      if (ftruncate(fd_, kept_) != 0) why += " (the part written stays: " + std::string(std::strerror(errno)) + ")";
      return fail(error, why);
    }
    done += size_t(n);
  }
  kept_ += off_t(text.size());
  return true;
}

bool DemoRecorder::writePass(const DemoPass& pass, std::string* error) {
  if (fd_ < 0 || stopped_) return false;
  if (!writeWhole(passLine(passes_ + 1, pass), error)) {
    stopped_ = true;
    return false;
  }
  ++passes_;
  return true;
}

bool DemoRecorder::finish(uint64_t finalDigest, std::string* error) {
  if (fd_ < 0) return fail(error, "no recording");
  const std::string part = partPath();
  if (stopped_) {
    keep();
    return fail(error, "the recording had stopped");
  }
  if (!writeWhole(trailerLine(size_t(passes_), finalDigest), error)) {
    keep();
    return false;
  }
  if (fsync(fd_) != 0) {
    const std::string why = part + ": " + std::strerror(errno);
    keep();
    return fail(error, why);
  }
  // The file gets its name while this game still holds its lock, so no
  // other game can take the .part over in between. A link never replaces a
  // file that appeared meanwhile; with --force a rename replaces the file,
  // or the link that stood there, itself.
  std::string why;
  if (overwrite_) {
    if (std::rename(part.c_str(), path_.c_str()) != 0) why = "cannot name it " + path_ + ": " + std::strerror(errno);
  } else if (link(part.c_str(), path_.c_str()) != 0) {
    why =
        errno == EEXIST ? path_ + " appeared while recording" : "cannot name it " + path_ + ": " + std::strerror(errno);
  } else {
    unlink(part.c_str());
  }
  keep();
  if (!why.empty()) return fail(error, why);
  return true;
}

void DemoRecorder::keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DemoRecorder::discard() {
  if (fd_ < 0) return;
  // Removed while the lock is held: the .part is this game's own.
  unlink(partPath().c_str());
  keep();
}

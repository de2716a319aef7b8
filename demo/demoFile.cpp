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

// Reads the fields of one line exactly as the recorder writes them: one
// space between two fields, none before the first or after the last, and
// every number in its one decimal form (no sign but a minus, no leading
// zero, no "-0"). The header is read the same way: a tab, a CR, a run of
// spaces, a '+' or a leading zero is in no line the recorder writes, so a
// reader that took them would take files no game made, and no two readers
// would agree on what such a file means.
struct Fields {
  const std::string& line;
  size_t at = 0;  // where the next field starts; past the end once the last was taken
  explicit Fields(const std::string& l) : line(l) {}

  // The next field; false when there is none or it is empty.
  bool word(std::string* out) {
    if (at > line.size()) return false;
    size_t stop = line.find(' ', at);
    if (stop == std::string::npos) stop = line.size();
    *out = line.substr(at, stop - at);
    at = stop + 1;
    return !out->empty();
  }
  bool integer(long long low, long long high, long long* out) {
    std::string w;
    return word(&w) && canonicalInteger(w, low, high, out);
  }
  bool digest(uint64_t* out) {
    std::string w;
    if (!word(&w) || w.size() != 16) return false;
    for (char c : w)
      if (!std::strchr("0123456789abcdef", c)) return false;
    *out = std::strtoull(w.c_str(), nullptr, 16);
    return true;
  }
  bool atEnd() const { return at > line.size(); }

  static bool canonicalInteger(const std::string& w, long long low, long long high, long long* out) {
    const size_t digits = w[0] == '-' ? 1 : 0;
    if (w.size() == digits || w.size() > digits + 10) return false;
    for (size_t k = digits; k < w.size(); ++k)
      if (w[k] < '0' || w[k] > '9') return false;
    if (w[digits] == '0' && w.size() > digits + 1) return false;  // a leading zero
    if (digits == 1 && w == "-0") return false;
    const long long v = std::strtoll(w.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *out = v;
    return true;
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
  for (char c : *gameVersion)
    if (c < '!' || c > '~') return fail(why, atLine(1, "bad header"));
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
  stop_ = nullptr;
  stopped_ = false;
  passesStart_ = 0;
  handedOut_ = 0;
  gameVersion_.clear();
  save_.clear();
  headerLines_ = 1;
  passes_ = 0;
  complete_ = false;
  finalDigest_ = 0;
}

// Refills the buffer from the file or the text; false at the end, on a
// read error (kept in readErrno_), or once the stop flag is up (stopped_).
bool DemoReader::fill() {
  bufferStart_ = bufferEnd_ = 0;
  if (stop_ != nullptr && *stop_) {
    stopped_ = true;
    return false;
  }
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
// maxDemoLineBytes + 1 bytes in `line`), or Failed on a read error or a stop.
DemoReader::LineEnd DemoReader::readLine(std::string* line) {
  line->clear();
  for (;;) {
    if (bufferStart_ == bufferEnd_ && !fill()) {
      if (readErrno_ != 0 || stopped_) return Failed;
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

// After a line too long for any record: whether a newline ends it (Whole),
// or it runs to the end of the file (Finished), holding nothing in memory.
DemoReader::LineEnd DemoReader::skipLine() {
  for (;;) {
    if (bufferStart_ == bufferEnd_ && !fill()) return readErrno_ != 0 || stopped_ ? Failed : Finished;
    const char* start = buffer_.data() + bufferStart_;
    const void* newline = std::memchr(start, '\n', bufferEnd_ - bufferStart_);
    if (newline) {
      bufferStart_ += size_t(static_cast<const char*>(newline) - start) + 1;
      return Whole;
    }
    bufferStart_ = bufferEnd_;
  }
}

// Whether the last, unterminated line begins like a record that cannot
// come next: a pass whose number is whole (a space follows it) and is not
// the next one, or an end record whose whole count is not the passes read.
// A cut never leaves such a line: what a cut leaves of a record is a
// prefix of the record that comes next.
static bool wrongNextRecord(const std::string& line, long passes, std::string* why) {
  const bool pass = line.compare(0, 2, "p ") == 0, trailer = line.compare(0, 4, "end ") == 0;
  if (!pass && !trailer) return false;
  const size_t start = pass ? 2 : 4, stop = line.find(' ', start);
  if (stop == std::string::npos) return false;
  const std::string number = line.substr(start, stop - start);
  // Digits alone, in their one form (a leading zero begins no record: junk).
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (number.size() > 1 && number[0] == '0') return false;
  long long value = 0;
  const bool fits = Fields::canonicalInteger(number, pass ? 1 : 0, INT32_MAX, &value);
  if (pass && fits && value == passes + 1) return false;
  if (trailer && fits && value == passes) return false;
  if (pass)
    *why = fits ? "pass " + number + " where pass " + std::to_string(passes + 1) + " belongs" : "bad pass number";
  else
    *why = fits ? "the trailer counts " + number + " passes, the file has " + std::to_string(passes) : "bad trailer";
  return true;
}

// Reads the whole demo once: the header, then record by record. A cut (the
// game killed, the power gone, the disk full) can leave anything after the
// last newline: part of a record, NULs where the file system never got the
// data, junk of any length. So the bytes after the last newline are left
// out as the cut part, unless they read as a whole record (only its newline
// is missing) or begin like a record that cannot come next
// (wrongNextRecord). Anything wrong before the last newline is an error.
bool DemoReader::check(std::string* error) {
  buffer_.resize(65536);
  std::string& line = line_;
  line.reserve(maxDemoLineBytes + 1);
  LineEnd end = readLine(&line);
  if (stopped_) return fail(error, "stopped while checking");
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
  const std::string tooLong = "longer than any record (at most " + std::to_string(maxDemoLineBytes) + " bytes)";
  while (end == Whole) {
    end = readLine(&line);
    ++lineNumber;
    if (stopped_) return fail(error, "stopped while checking");
    if (end == Finished) break;
    if (end == Failed) return fail(error, std::strerror(readErrno_));
    if (complete_) return fail(error, atLine(lineNumber, "records after the end"));
    if (end == TooLong) {
      // With no whole pass before it the file is refused either way, at
      // once: a huge file that is no recording is not read to its end.
      if (passes_ == 0) return fail(error, atLine(lineNumber, tooLong));
      const LineEnd rest = skipLine();
      if (stopped_) return fail(error, "stopped while checking");
      if (rest == Failed) return fail(error, std::strerror(readErrno_));
      if (rest == Whole) return fail(error, atLine(lineNumber, tooLong));
      break;  // a cut's tail, however long
    }
    const bool last = end == Unterminated;
    if (line.find('\0') != std::string::npos) {
      if (last) break;
      return fail(error, atLine(lineNumber, "not text"));
    }
    if (last && wrongNextRecord(line, passes_, &why)) return fail(error, atLine(lineNumber, why));
    Fields f(line);
    std::string tag;
    f.word(&tag);
    if (tag == "p") {
      if (!parsePass(line, passes_ + 1, &pass, &why)) {
        if (last) break;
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
        if (last) break;
        return fail(error, atLine(lineNumber, "bad trailer"));
      }
      if (count != passes_)
        return fail(error, atLine(lineNumber, "the trailer counts " + std::to_string(count) + " passes, the file has " +
                                                  std::to_string(passes_)));
      complete_ = true;
      finalDigest_ = digest;
    } else {
      if (last) break;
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

bool DemoReader::open(const char* path, std::string* error, const volatile std::sig_atomic_t* stop) {
  restart();
  // Without blocking: a pipe or a device under a demo's name must not hang the game.
  fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(error, std::strerror(errno));
  struct stat info;
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close();
    return fail(error, "not a regular file");
  }
  stop_ = stop;
  const bool ok = check(error);
  stop_ = nullptr;  // playing is not checking: the game looks at its flag between passes
  if (ok) return true;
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

// Why an existing .part is not replaced. A .part that holds passes is most
// likely a recording a crash or a power cut ended: the player is told how
// many whole passes it keeps and how to play them, so that --force is not
// given blindly.
static std::string partExists(const std::string& part, const volatile std::sig_atomic_t* stop) {
  DemoReader kept;
  std::string unused;
  if (!kept.open(part.c_str(), &unused, stop)) return part + " exists already (--force overwrites it)";
  const long n = kept.passes();
  return part + " exists already: it holds " + std::to_string(n) + (n == 1 ? " whole pass" : " whole passes") +
         ", which --play " + part + " plays (--force overwrites it)";
}

bool DemoRecorder::open(const std::string& path, bool overwrite, std::string* error,
                        const volatile std::sig_atomic_t* stop, const std::string& startSave) {
  path_ = path;
  part_ = path + ".part";
  overwrite_ = overwrite;
  stopped_ = false;
  lost_ = false;
  notice_.clear();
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
  if (partThere && !overwrite) return fail(error, partExists(part, stop));
  // A .part of an earlier game is opened as it is, and emptied only once
  // this game holds its lock: another game may be writing it right now.
  // Otherwise it is made anew (O_EXCL: a cut-off earlier recording that
  // appears meanwhile is kept).
  // Read and write: should the .part be removed while the game records, the
  // passes are read back from this descriptor into a new one.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (partThere ? 0 : O_CREAT | O_EXCL);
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
  if (!followFile(error)) {
    stopped_ = true;
    return false;
  }
  // The reader refuses a pass with more events than this; the input
  // sources never hand sampling more, so this is never met in a game.
  if (pass.motions.size() > size_t(maxDemoMotions)) {
    stopped_ = true;
    return fail(error, std::to_string(pass.motions.size()) + " motion events in one pass, more than a demo holds (" +
                           std::to_string(maxDemoMotions) + ")");
  }
  if (!writeWhole(passLine(passes_ + 1, pass), error)) {
    stopped_ = true;
    return false;
  }
  ++passes_;
  return true;
}

bool DemoRecorder::finish(uint64_t finalDigest, std::string* error) {
  if (fd_ < 0) return fail(error, "no recording");
  if (stopped_) {
    keep();
    return fail(error, "the recording had stopped");
  }
  if (!followFile(error)) {
    stopped_ = true;
    keep();
    return false;
  }
  const std::string part = partPath();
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
  if (path_.empty()) {
    // The .part was given another name while recording: the recording
    // keeps the name it was given.
  } else if (overwrite_) {
    if (std::rename(part.c_str(), path_.c_str()) != 0) why = "cannot name it " + path_ + ": " + std::strerror(errno);
  } else if (link(part.c_str(), path_.c_str()) != 0) {
    why =
        errno == EEXIST ? path_ + " appeared while recording" : "cannot name it " + path_ + ": " + std::strerror(errno);
  } else {
    unlink(part.c_str());
  }
  keep();
  if (!why.empty()) return fail(error, why);
  if (path_.empty()) path_ = part;
  return true;
}

// The .part this game writes may be removed or moved under it (by the
// player, a cleaning script, a folder renamed). Written on regardless, the
// passes would go into a file no name leads to, and the end would name a
// file that does not exist. So before every pass the descriptor is compared
// with the name: still linked (st_nlink), and the name's device and inode
// its own.
// - Removed: the .part is made again (O_EXCL: a file that appeared under
//   its name meanwhile, maybe another game's, is never written) and filled
//   from the descriptor with what was kept, so nothing is lost.
// - Moved (its folder renamed, say): it still exists, so the recording
//   goes on in it, under the name the system gives its descriptor; the
//   final name moves with it (FILE next to FILE.part).
// Either is said at once through takeNotice(). False, with the reason,
// when the passes can no longer be kept in any file (lost() is then true).
bool DemoRecorder::followFile(std::string* error) {
  struct stat own, named;
  if (fstat(fd_, &own) != 0) return true;  // nothing to compare: the writes say what is wrong
  if (own.st_nlink > 0) {
    if (stat(part_.c_str(), &named) == 0 && named.st_dev == own.st_dev && named.st_ino == own.st_ino) return true;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || target[0] != '/') {
      notice_ = part_ + " was moved; the recording goes on in it, under a name this game cannot tell";
      return true;  // no name to check against from now on; the writes still say what fails
    }
    const std::string moved(target, size_t(n));
    const std::string suffix = ".part";
    const bool keepsSuffix =
        moved.size() > suffix.size() && moved.compare(moved.size() - suffix.size(), suffix.size(), suffix) == 0;
    notice_ = part_ + " was moved to " + moved + "; the recording goes on there";
    part_ = moved;
    path_ = keepsSuffix ? moved.substr(0, moved.size() - suffix.size()) : std::string();
    return true;
  }
  const int fresh = ::open(part_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::string why;
  if (fresh < 0) {
    why = errno == EEXIST ? "another file stands under its name" : std::strerror(errno);
  } else {
    flock(fresh, LOCK_EX | LOCK_NB);  // a file just made: no other game holds it
    char block[65536];
    for (off_t at = 0; at < kept_ && why.empty();) {
      const ssize_t got = pread(fd_, block, size_t(std::min<off_t>(off_t(sizeof block), kept_ - at)), at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        why = got < 0 ? std::strerror(errno) : "the kept passes could not be read back";
        break;
      }
      for (ssize_t done = 0; done < got && why.empty();) {
        const ssize_t put = pwrite(fresh, block + done, size_t(got - done), at + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
          why = std::strerror(put < 0 ? errno : ENOSPC);
        else
          done += put;
      }
      at += got;
    }
    if (!why.empty()) {
      unlink(part_.c_str());  // this game's own, just made
      ::close(fresh);
    }
  }
  if (!why.empty()) {
    lost_ = true;
    return fail(error, part_ + " was removed and cannot be made again (" + why + ")");
  }
  ::close(fd_);
  fd_ = fresh;
  notice_ = part_ + " was removed; it is made again with the " + std::to_string(passes_) + " passes kept";
  return true;
}

std::string DemoRecorder::takeNotice() {
  std::string notice;
  notice.swap(notice_);
  return notice;
}

void DemoRecorder::keep() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DemoRecorder::discard() {
  if (fd_ < 0) return;
  // Removed while the lock is held: the .part is this game's own (unless
  // it was removed meanwhile and something else stands there now).
  struct stat own, named;
  if (fstat(fd_, &own) == 0 && stat(part_.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
      own.st_ino == named.st_ino)
    unlink(part_.c_str());
  keep();
}

/*
 * Wraps the game's loop in a demo's playback or recording and turns the outcome into the exit
 * status. prepare opens the demo or the recording, then inputSource decides where the passes read
 * their input. In a playback beginPass loads pass_ and passShown checks the world against its
 * digest; in a recording the input gathers in capture_ and recordPass writes it out. At the end
 * reportPlayback or finishRecording reads the flags and counts left by the passes.
 */
#include "demo/session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "demo/stateDigest.h"

int DemoSession::prepare(const volatile std::sig_atomic_t* stop) {
  std::string error;
  const char* path = options_.demoPath.c_str();
  if (playing() && !demo_.open(path, &error, stop)) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, error.c_str());
    return demo_.stopped() ? 0 : 2;
  }
  if (recording()) {
    if (!recorder_.open(options_.demoPath, options_.force, &error, stop, startSave_)) {
      std::fprintf(stderr, "quarrow: cannot record into %s: %s\n", path, error.c_str());
      return 2;
    }
    std::printf("quarrow: recording into %s (named %s when the game ends)\n", recorder_.partPath().c_str(), path);
    // Flushed because stdout may be buffered when it is not a terminal, and the line would then
    // appear only much later.
    std::fflush(stdout);
  }
  return -1;
}

int DemoSession::endBeforeStart() {
  if (playing()) std::printf("quarrow: demo %s stopped at pass 0 of %ld\n", options_.demoPath.c_str(), demo_.passes());
  if (recording()) return finishRecording();
  return 0;
}

const InputSource* DemoSession::inputSource(const InputSource* inner) {
  // Both sources are given the address of a member that is used again for every pass, so the
  // session must outlive the source.
  if (recording()) return recordingSource(inner, &capture_);
  if (playing()) return playbackSource(&pass_);
  return inner;
}

bool DemoSession::beginPass(bool (*escapeHeld)()) {
  if (!playing()) return true;
  // A demo played to its end sets no flag, which is how reportPlayback knows to give the verdict;
  // the two other ways out leave stoppedEarly_ or readError_ behind.
  if (played_ >= demo_.passes()) return false;
  if (escapeHeld()) {
    stoppedEarly_ = true;
    return false;
  }
  if (!demo_.next(&pass_, &readError_)) return false;
  // Counted only once the pass has been read, so during a pass played_ is its number, starting
  // from 1.
  ++played_;
  return true;
}

// What happened to the .part under the recorder (removed and made again, or
// moved), said at once on stderr; the scene's words for it, or "".
std::string DemoSession::noteRecordingFile() {
  const std::string notice = recorder_.takeNotice();
  if (notice.empty()) return notice;
  std::fprintf(stderr, "quarrow: recording: %s\n", notice.c_str());
  // The choice hangs on the recorder's wording: a notice without " was removed" is shown as a
  // move.
  return notice.find(" was removed") != std::string::npos ? "Recording file removed: made again"
                                                          : "Recording file moved: recording goes on";
}

// The first write that fails is said at once, on stderr and in the scene;
// the recording stops there and the game goes on.
std::string DemoSession::recordPass() {
  if (!recording() || recorder_.stopped()) return std::string();
  // Taken after the pass has changed the world and before writePass, which stores it with the
  // input. Playback compares its own world with this value in passShown.
  capture_.digest = worldDigest();
  std::string error;
  const bool written = recorder_.writePass(capture_, &error);
  // Asked for even when the write failed, so the notice still reaches stderr, ahead of the line
  // about the stop.
  const std::string followed = noteRecordingFile();
  if (written) return followed;
  if (recorder_.lost()) {
    std::fprintf(stderr, "quarrow: recording stopped: %s; the game goes on, the %ld passes recorded are lost\n",
                 error.c_str(), recorder_.passes());
    return "Recording stopped: its file was removed";
  }
  std::fprintf(stderr, "quarrow: recording stopped: %s; the game goes on, %ld passes kept in %s\n", error.c_str(),
               recorder_.passes(), recorder_.partPath().c_str());
  // Keeps only the text after the last ": " for the scene, so "x.part: No space left on device"
  // becomes "No space left on device". An error without a colon is shown whole.
  const size_t colon = error.rfind(": ");
  return "Recording stopped: " + error.substr(colon == std::string::npos ? 0 : colon + 2);
}

void DemoSession::passShown(double milliseconds) {
  if (timed()) passMilliseconds_.push_back(milliseconds);
  // Checked outside a timedemo's pass time, as it always was.
  if (playing()) noteDifferingPass(played_, pass_.digest, &firstDiffering_);
}

// Takes its own copy, since sorting must not disturb the caller's times.
static double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Rounds to the nearest rank instead of interpolating: with 10 values, 0.95 gives 0.95 * 9 + 0.5
  // = 9.05, index 9, the largest. A `p` of 1 lands on the last index; `p` must stay within 0 to 1.
  return values[size_t(p * double(values.size() - 1) + 0.5)];
}

int DemoSession::reportPlayback(double wallSeconds) {
  const char* path = options_.demoPath.c_str();
  const long total = demo_.passes();
  // A read error comes before everything else, so neither figures nor a verdict are printed for
  // such a run.
  if (!readError_.empty()) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, readError_.c_str());
    return 2;
  }
  // A timedemo stopped early still gets figures for the passes it played; with none played there
  // is nothing to divide or rank.
  if (timed() && played_ > 0) {
    const std::vector<double>& t = passMilliseconds_;
    std::printf(
        "quarrow: timedemo %s: %ld passes in %.3f s, %.1f passes/s; pass time median %.2f ms, "
        "95th percentile %.2f ms, max %.2f ms\n",
        path, played_, wallSeconds, double(played_) / wallSeconds, percentile(t, 0.5), percentile(t, 0.95),
        percentile(t, 1.0));
  }
  if (stoppedEarly_) {
    std::printf("quarrow: demo %s stopped at pass %ld of %ld\n", path, played_, total);
    return 0;
  }
  const std::string where = " ended at pass " + std::to_string(played_);
  const int status = printDemoVerdict(stdout, "quarrow", path, where.c_str(), demo_, firstDiffering_, worldDigest());
  std::fflush(stdout);
  return status;
}

int DemoSession::finishRecording() {
  const char* path = options_.demoPath.c_str();
  std::string error;
  // Applies only while no write has failed: if the very first write fails, passes() may be 0 too,
  // but the run must end with 4 below.
  if (!recorder_.stopped() && recorder_.passes() == 0) {
    recorder_.discard();
    std::printf("quarrow: the game ended before its first pass: 0 passes kept, %s not written\n", path);
    return 0;
  }
  // A write that failed was named when it happened; the end says where the
  // passes before it are (the .part's name now, should it have moved), or
  // that no file holds them.
  if (recorder_.stopped()) {
    recorder_.keep();
    if (recorder_.lost())
      std::fprintf(stderr, "quarrow: the recording could not be saved: its file was removed, %ld passes lost\n",
                   recorder_.passes());
    else
      std::fprintf(stderr, "quarrow: the recording could not be saved in full: %ld passes kept in %s\n",
                   recorder_.passes(), recorder_.partPath().c_str());
    return 4;
  }
  // The digest is of the world as it stands now, so nothing may change the world between the last
  // pass and this call.
  const bool finished = recorder_.finish(worldDigest(), &error);
  // Called for its line on stderr; the text for the scene is dropped, as the loop is over.
  noteRecordingFile();
  if (!finished && recorder_.lost()) {
    std::fprintf(stderr, "quarrow: the recording could not be saved: %s; %ld passes lost\n", error.c_str(),
                 recorder_.passes());
    return 4;
  }
  if (!finished) {
    std::fprintf(stderr, "quarrow: the recording could not be saved in full: %s; %ld passes kept in %s\n",
                 error.c_str(), recorder_.passes(), recorder_.partPath().c_str());
    return 4;
  }
  std::printf("quarrow: recorded %ld passes into %s\n", recorder_.passes(), recorder_.finalPath().c_str());
  return 0;
}

#include "demo/session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "demo/stateDigest.h"

bool DemoSession::prepare() {
  std::string error;
  const char* path = options_.demoPath.c_str();
  if (playing() && !demo_.open(path, &error)) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, error.c_str());
    return false;
  }
  if (recording()) {
    if (!recorder_.open(options_.demoPath, options_.force, &error, startSave_)) {
      std::fprintf(stderr, "quarrow: cannot record into %s: %s\n", path, error.c_str());
      return false;
    }
    // A file size limit makes a write fail like a full disk, and is handled
    // like one, instead of ending the game in the middle of a record.
    std::signal(SIGXFSZ, SIG_IGN);
    std::printf("quarrow: recording into %s (named %s when the game ends)\n", recorder_.partPath().c_str(), path);
    std::fflush(stdout);
  }
  return true;
}

const InputSource* DemoSession::inputSource(const InputSource* inner) {
  if (recording()) return recordingSource(inner, &capture_);
  if (playing()) return playbackSource(&pass_);
  return inner;
}

bool DemoSession::beginPass(bool (*escapeHeld)()) {
  if (!playing()) return true;
  if (played_ >= demo_.passes()) return false;
  if (escapeHeld()) {
    stoppedEarly_ = true;
    return false;
  }
  if (!demo_.next(&pass_, &readError_)) return false;
  ++played_;
  return true;
}

// The first write that fails is said at once, on stderr and in the scene;
// the recording stops there and the game goes on.
std::string DemoSession::recordPass() {
  if (!recording() || recorder_.stopped()) return std::string();
  capture_.digest = worldDigest();
  std::string error;
  if (recorder_.writePass(capture_, &error)) return std::string();
  std::fprintf(stderr, "quarrow: recording stopped: %s; the game goes on, %ld passes kept in %s\n", error.c_str(),
               recorder_.passes(), recorder_.partPath().c_str());
  const size_t colon = error.rfind(": ");
  return "Recording stopped: " + error.substr(colon == std::string::npos ? 0 : colon + 2);
}

void DemoSession::passShown(double milliseconds) {
  if (timed()) passMilliseconds_.push_back(milliseconds);
  // Checked outside a timedemo's pass time, as it always was.
  if (playing()) noteDifferingPass(played_, pass_.digest, &firstDiffering_);
}

static double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(p * double(values.size() - 1) + 0.5)];
}

int DemoSession::reportPlayback(double wallSeconds) {
  const char* path = options_.demoPath.c_str();
  const long total = demo_.passes();
  if (!readError_.empty()) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, readError_.c_str());
    return 2;
  }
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
  if (!recorder_.stopped() && recorder_.passes() == 0) {
    recorder_.discard();
    std::printf("quarrow: the game ended before its first pass: 0 passes kept, %s not written\n", path);
    return 0;
  }
  // A write that failed was named when it happened; the end says where the
  // passes before it are.
  if (recorder_.stopped()) {
    recorder_.keep();
    std::fprintf(stderr, "quarrow: the recording could not be saved in full: %ld passes kept in %s\n",
                 recorder_.passes(), recorder_.partPath().c_str());
    return 4;
  }
  if (!recorder_.finish(worldDigest(), &error)) {
    std::fprintf(stderr, "quarrow: the recording could not be saved in full: %s; %ld passes kept in %s\n",
                 error.c_str(), recorder_.passes(), recorder_.partPath().c_str());
    return 4;
  }
  std::printf("quarrow: recorded %ld passes into %s\n", recorder_.passes(), path);
  return 0;
}

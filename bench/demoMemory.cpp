// Memory of demo playback: a valid demo of 1,000,000 passes (or the count
// given) is made headless from a scripted walk in circles, then played back
// headless through the same reader as --play, --timedemo and
// quarrow-world play. Prints the file's size, and VmRSS and VmHWM in KiB
// along the playback: they stay flat while the file is read pass by pass.
//   bench_demoMemory [PASSES] [FILE]   (FILE is made when it is not there)
// It takes about a millisecond a pass for each half (the world digest).
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/gameState.h"
#include "app/pass.h"
#include "app/world.h"
#include "bench/procStatus.h"
#include "demo/demo.h"
#include "demo/stateDigest.h"
#include "render/frameState.h"

static double secondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

static void startWorld() {
  setStateDefaults();
  createWorldObjects();
  generateFirstSector();
}

// The input of pass `n` (from 1): the pointer at the window centre, the
// first motion a real game starts with, then a walk in circles with the
// arrow keys (Up, Left, Down, Right, 40 passes each), and every 1,000th pass
// a burst of 64 small motions there and back.
static void scriptedPass(long n, DemoPass* pass) {
  pass->pointerX = 512;
  pass->pointerY = 384;
  pass->buttons = 0;
  pass->motions.clear();
  if (n == 1) pass->motions.push_back({512, 384, 512, 384});
  if (n % 1000 == 0)
    for (int k = 0; k < 64; ++k) pass->motions.push_back({512 + (k % 2 ? 0 : 3), 384, k % 2 ? -3 : 3, 0});
  static const int sides[] = {KeyUp, KeyLeft, KeyDown, KeyRight};
  pass->keys = uint16_t(1u << sides[(n / 40) % 4]);
}

// Records the scripted walk into `path` through the game's recorder, in a
// process of its own so that playback starts from a fresh start-up.
static bool makeDemo(const std::string& path, long passes) {
  const pid_t child = fork();
  if (child == 0) {
    startWorld();
    DemoRecorder recorder;
    std::string error;
    if (!recorder.open(path, true, &error)) {
      std::fprintf(stderr, "bench_demoMemory: %s: %s\n", path.c_str(), error.c_str());
      _exit(1);
    }
    DemoPass pass;
    inputSource = playbackSource(&pass);
    for (long n = 1; n <= passes; ++n) {
      scriptedPass(n, &pass);
      runPass(advanceFrameState);
      pass.digest = worldDigest();
      if (!recorder.writePass(pass, &error)) {
        std::fprintf(stderr, "bench_demoMemory: %s\n", error.c_str());
        _exit(1);
      }
    }
    if (!recorder.finish(worldDigest(), &error)) {
      std::fprintf(stderr, "bench_demoMemory: %s\n", error.c_str());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static long playedSoFar = 0;

// Counts the passes and prints the memory at every power of ten.
static void countingFrame() {
  advanceFrameState();
  ++playedSoFar;
  for (long mark = 1000; mark <= playedSoFar; mark *= 10)
    if (mark == playedSoFar)
      std::printf("after %8ld passes: VmRSS %7ld KiB  VmHWM %7ld KiB\n", playedSoFar, statusField("VmRSS:"),
                  statusField("VmHWM:"));
}

int main(int argc, char** argv) {
  const long passes = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string path = argc > 2 ? argv[2] : "bench-demo-" + std::to_string(passes) + ".demo";
  struct stat info;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (stat(path.c_str(), &info) != 0) {
    if (passes < 1 || !makeDemo(path, passes)) return 1;
    std::printf("made %s: %ld passes in %.1f s\n", path.c_str(), passes, secondsSince(start));
    stat(path.c_str(), &info);
  }
  std::printf("demo %s: %lld bytes\n", path.c_str(), (long long)info.st_size);
  startWorld();
  std::printf("after start-up:          VmRSS %7ld KiB  VmHWM %7ld KiB\n", statusField("VmRSS:"),
              statusField("VmHWM:"));
  std::fflush(stdout);
  clock_gettime(CLOCK_MONOTONIC, &start);
  DemoReader demo;
  std::string error;
  if (!demo.open(path.c_str(), &error)) {
    std::fprintf(stderr, "bench_demoMemory: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("checked:                 VmRSS %7ld KiB  VmHWM %7ld KiB  (%.1f s)\n", statusField("VmRSS:"),
              statusField("VmHWM:"), secondsSince(start));
  const DemoPlayback playback = playDemoHeadless(demo, countingFrame);
  const bool same =
      playback.error.empty() && playback.firstDiffering == 0 && playback.finalDigest == demo.finalDigest();
  std::printf("played %ld of %ld passes in %.1f s: %s; peak resident set (VmHWM) %ld KiB\n", playback.played,
              demo.passes(), secondsSince(start), same ? "the world is the one recorded" : "the world differs",
              statusField("VmHWM:"));
  return same ? 0 : 1;
}

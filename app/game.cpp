#include "app/game.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/options.h"
#include "app/pace.h"
#include "app/pass.h"
#include "app/playerKeys.h"
#include "app/world.h"
#include "demo/demo.h"
#include "demo/stateDigest.h"
#include "input/inputSource.h"
#include "input/sdlSource.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "render/levelText.h"

// SIGINT, SIGTERM, SIGHUP (the terminal went away) and SIGQUIT (Ctrl-\\) end
// the game the way Escape does: the pass under way completes and the normal
// shut-down runs, with exit status 0. The handlers are installed before SDL
// starts, so SDL keeps its hands off them (it only takes signals still at
// their default) and the window's close request, which SDL reports as the
// same quit event, does not end the game: it only shows how to. The handler only sets its own flag;
// quitRequested stays the quit action's. SDL starts without its
// "parachute", which would shut SDL down inside a crash signal's handler
// and can deadlock on a lock Xlib holds: a crash keeps its default action
// and ends the process.
static volatile std::sig_atomic_t terminationRequested = 0;

static void onTerminationSignal(int) { terminationRequested = 1; }

static const int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Each run starts without a pending request, then listens for one.
static void installTerminationHandlers() {
  terminationRequested = 0;
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : terminationSignals) sigaction(sig, &action, nullptr);
}

// The hook that building the cursor marker calls to hide the system pointer:
// the shapes code stays free of SDL, and headless tools leave it unset.
static void hidePointerWithSdl() { SDL_ShowCursor(0); }

static void failStartup(const char* what, const char* detail) {
  std::fprintf(stderr, "quarrow: %s%s%s\n", what, detail && *detail ? ": " : "", detail ? detail : "");
}

// Opens the window with the GL state the renderer expects (steps 2-6 of start-up).
static bool openWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
    failStartup("cannot open the display (is DISPLAY set?)", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (SDL_SetVideoMode(screenWidth, screenHeight, 16, SDL_OPENGL | SDL_ANYFORMAT) == nullptr) {
    // The display answered (the video driver is pinned to X11), so what is
    // missing is a visual with the colour, depth and double buffering asked for.
    failStartup(
        "cannot open the 1024x768 OpenGL window: the display offers no suitable OpenGL visual "
        "(8 bits per colour, a depth buffer, double buffering)",
        SDL_GetError());
    return false;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, double(screenWidth) / double(screenHeight), 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

// A start-up step that cannot be had stops start-up at once: going on
// without a display or a font would crash in the first GL or text call.
// The steps keep their order, so a missing font is found only once the
// window is open.
bool initGame() {
  setStateDefaults();
  if (!openWindow()) return false;
  hideSystemPointer = hidePointerWithSdl;
  showLevelText = setLevelText;
  startSdlInput();
  inputSource = sdlInputSource();
  createWorldObjects();
  if (TTF_Init() != 0) {
    failStartup("cannot start the font library", TTF_GetError());
    return false;
  }
  SDL_WM_SetCaption("Quarrow", nullptr);
  std::string fontFailure;
  font = openFontFile(60, fontFailure);
  if (font == nullptr) {
    failStartup(fontFailure.c_str(), nullptr);
    return false;
  }
  setLevelText("Level : ", textColour);
  return true;
}

// Video, then the font and its library, then SDL. After a failed start-up
// there may be no font and no font library to release.
static void shutDown() {
  stopPlayerKeys();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (font != nullptr) TTF_CloseFont(font);
  font = nullptr;
  if (TTF_WasInit()) TTF_Quit();
  SDL_Quit();
}

// SDL 1.2 on X11 is the library the game is made for. sdl12-compat, asked
// for no driver, tries Wayland and then drivers that show nothing, so a
// start without an X display would run on in no window at all. The driver is
// pinned to X11 unless the player chose one.
static void pinVideoDriver() { setenv("SDL_VIDEODRIVER", "x11", 0); }

namespace {

// What a run with demo options does besides playing.
struct DemoSession {
  const GameOptions& options;
  DemoReader demo;            // the demo played back
  DemoPass pass;              // its pass under way
  long played = 0;            // passes of it played
  std::string readError;      // set when the demo stopped reading as it did
  DemoRecorder recorder;      // the demo being recorded
  DemoPass capture;           // the raw input of the pass under way
  long firstDiffering = 0;    // first played pass whose digest differs, 0 while all agree
  bool stoppedEarly = false;  // Escape or a signal ended playback before its end
  std::vector<double> passMilliseconds;

  explicit DemoSession(const GameOptions& o) : options(o) {}
  bool playing() const { return options.mode == GameOptions::PlayDemo || options.mode == GameOptions::TimeDemo; }
  bool recording() const { return options.mode == GameOptions::Record; }
};

}  // namespace

// Loads the demo to play or opens the recording, before anything starts:
// a bad file ends the run with status 2. Checking a large demo takes a
// while, and a signal then ends it too, with status 0. Returns the status
// the run ends with, or -1 when it goes on.
static int prepareDemo(DemoSession& session) {
  std::string error;
  const char* path = session.options.demoPath.c_str();
  if (session.playing() && !session.demo.open(path, &error, &terminationRequested)) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, error.c_str());
    return session.demo.stopped() ? 0 : 2;
  }
  if (session.recording()) {
    if (!session.recorder.open(session.options.demoPath, session.options.force, &error, &terminationRequested)) {
      std::fprintf(stderr, "quarrow: cannot record into %s: %s\n", path, error.c_str());
      return 2;
    }
    std::printf("quarrow: recording into %s (named %s when the game ends)\n", session.recorder.partPath().c_str(),
                path);
    std::fflush(stdout);
  }
  return -1;
}

// Says at once what happened to the .part under the recorder (removed and
// made again, or moved), on stderr and in the scene.
static void noteRecordingFile(DemoSession& session) {
  const std::string notice = session.recorder.takeNotice();
  if (notice.empty()) return;
  std::fprintf(stderr, "quarrow: recording: %s\n", notice.c_str());
  showNotice(notice.find(" was removed") != std::string::npos ? "Recording file removed: made again"
                                                               : "Recording file moved: recording goes on",
             recordingNoticeSeconds, true);
}

// Writes the pass just made into the recording. The first write that fails
// is said at once, on stderr and in the scene; the recording stops there
// and the game goes on.
static void recordPass(DemoSession& session) {
  if (session.recorder.stopped()) return;
  session.capture.digest = worldDigest();
  std::string error;
  const bool written = session.recorder.writePass(session.capture, &error);
  noteRecordingFile(session);
  if (written) return;
  if (session.recorder.lost()) {
    std::fprintf(stderr, "quarrow: recording stopped: %s; the game goes on, the %ld passes recorded are lost\n",
                 error.c_str(), session.recorder.passes());
    showNotice("Recording stopped: its file was removed", recordingNoticeSeconds, true);
    return;
  }
  std::fprintf(stderr, "quarrow: recording stopped: %s; the game goes on, %ld passes kept in %s\n", error.c_str(),
               session.recorder.passes(), session.recorder.partPath().c_str());
  const size_t colon = error.rfind(": ");
  showNotice("Recording stopped: " + error.substr(colon == std::string::npos ? 0 : colon + 2), recordingNoticeSeconds,
             true);
}

// While a demo plays, the player's own input is ignored but for Escape and
// the keys the game keeps for the player (input/requests.h).
static bool escapeHeld() { return drainSdlEvents(); }

// A pass's frame: what shows over the scene is settled first, on this
// thread, since the frame may be drawn on the render thread.
static void passFrame() {
  planOverlays();
  renderFrame();
}

static double millisecondsBetween(const timespec& a, const timespec& b) {
  return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

// The game's loop: one pass, then the sleep that paces it (none for a
// timedemo), then the pass's picture goes to the screen. A timedemo's pass
// time is all of that but the sleep.
static void runLoop(DemoSession& session) {
  const bool timed = session.options.mode == GameOptions::TimeDemo;
  while (!quitRequested && !terminationRequested) {
    if (session.playing()) {
      if (session.played >= session.demo.passes()) break;
      if (escapeHeld()) {
        session.stoppedEarly = true;
        break;
      }
      if (!session.demo.next(&session.pass, &session.readError)) break;
      ++session.played;
    }
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    runPass(passFrame);
    // The pass is done with the state here, even while its frame is still
    // being drawn on the render thread, which writes nothing: a recording's
    // pass is on disk before the sleep, so what drives the game (a player,
    // or a test in step with the passes) knows the pass is over.
    if (session.recording()) recordPass(session);
    waitForNextPass(start, timed);
    presentFrame();  // the swap, after the sleep unless frames are strict (render/frame.h)
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (timed) session.passMilliseconds.push_back(millisecondsBetween(start, end));
    // Checked outside a timedemo's pass time, as it always was.
    if (session.playing() && session.firstDiffering == 0 && worldDigest() != session.pass.digest)
      session.firstDiffering = session.played;
    // Escape during a pause ends the game at once, with no further pass.
    if (!afterFrameShown(terminationRequested)) {
      if (session.playing()) session.stoppedEarly = true;
      break;
    }
  }
  if (session.playing() && terminationRequested && session.played < session.demo.passes()) session.stoppedEarly = true;
}

// With --hold the last picture stays until Escape or a signal.
static void holdLastPicture() {
  while (!terminationRequested && !escapeHeld()) SDL_Delay(50);
}

static double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(p * double(values.size() - 1) + 0.5)];
}

// Says how playback ended and gives the exit status: 0 when the world is the
// one recorded (or playback was stopped early), 3 when it is not, 2 when the
// file stopped reading as it did when it was checked.
static int reportPlayback(const DemoSession& session, double wallSeconds) {
  const char* path = session.options.demoPath.c_str();
  const long played = session.played, total = session.demo.passes();
  if (!session.readError.empty()) {
    std::fprintf(stderr, "quarrow: demo %s: %s\n", path, session.readError.c_str());
    return 2;
  }
  if (session.options.mode == GameOptions::TimeDemo && played > 0) {
    const std::vector<double>& t = session.passMilliseconds;
    std::printf(
        "quarrow: timedemo %s: %ld passes in %.3f s, %.1f passes/s; pass time median %.2f ms, "
        "95th percentile %.2f ms, max %.2f ms\n",
        path, played, wallSeconds, double(played) / wallSeconds, percentile(t, 0.5), percentile(t, 0.95),
        percentile(t, 1.0));
  }
  if (session.stoppedEarly) {
    std::printf("quarrow: demo %s stopped at pass %ld of %ld\n", path, played, total);
    return 0;
  }
  const std::string where = " ended at pass " + std::to_string(played);
  const int status =
      printDemoVerdict(stdout, "quarrow", path, where.c_str(), session.demo, session.firstDiffering, worldDigest());
  std::fflush(stdout);
  return status;
}

// Gives the recording its trailer and its name; the status of the run: 4
// when passes were lost (a write, the sync or the naming failed), whatever
// ended the game. A game that ended before its first pass leaves nothing.
static int finishRecording(DemoSession& session) {
  DemoRecorder& recorder = session.recorder;
  const char* path = session.options.demoPath.c_str();
  std::string error;
  if (!recorder.stopped() && recorder.passes() == 0) {
    recorder.discard();
    std::printf("quarrow: the game ended before its first pass: 0 passes kept, %s not written\n", path);
    return 0;
  }
  // A write that failed was named when it happened; the end says where the
  // passes before it are (the .part's name now, should it have moved), or
  // that no file holds them.
  if (recorder.stopped()) {
    recorder.keep();
    if (recorder.lost())
      std::fprintf(stderr, "quarrow: the recording could not be saved: its file was removed, %ld passes lost\n",
                   recorder.passes());
    else
      std::fprintf(stderr, "quarrow: the recording could not be saved in full: %ld passes kept in %s\n",
                   recorder.passes(), recorder.partPath().c_str());
    return 4;
  }
  const bool finished = recorder.finish(worldDigest(), &error);
  noteRecordingFile(session);
  if (!finished && recorder.lost()) {
    std::fprintf(stderr, "quarrow: the recording could not be saved: %s; %ld passes lost\n", error.c_str(),
                 recorder.passes());
    return 4;
  }
  if (!finished) {
    std::fprintf(stderr, "quarrow: the recording could not be saved in full: %s; %ld passes kept in %s\n",
                 error.c_str(), recorder.passes(), recorder.partPath().c_str());
    return 4;
  }
  std::printf("quarrow: recorded %ld passes into %s\n", recorder.passes(), recorder.finalPath().c_str());
  return 0;
}

int runGame(const GameOptions& options) {
  installTerminationHandlers();
  DemoSession session(options);
  const int prepared = prepareDemo(session);
  if (prepared >= 0) return prepared;
  // A signal that came once the check was over ends the run before the
  // window opens, as one during the check does.
  if (terminationRequested) {
    if (session.playing())
      std::printf("quarrow: demo %s stopped at pass 0 of %ld\n", options.demoPath.c_str(), session.demo.passes());
    if (session.recording()) return finishRecording(session);
    return 0;
  }
  pinVideoDriver();
  // SDL comes up before initGame, as its start-up layer does on the
  // platforms that have one.
  SDL_Init(SDL_INIT_NOPARACHUTE);
  if (!initGame()) {
    // The reason is on stderr already; release what did come up.
    shutDown();
    session.recorder.discard();
    return 1;
  }
  if (session.recording()) inputSource = recordingSource(inputSource, &session.capture);
  if (session.playing()) inputSource = playbackSource(&session.pass);
  startPlayerKeys(options.mode != GameOptions::TimeDemo);
  buildBackdropTexture();
  generateFirstSector();
  SDL_PumpEvents();
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  runLoop(session);
  clock_gettime(CLOCK_MONOTONIC, &end);
  int status = 0;
  if (session.playing()) {
    status = reportPlayback(session, millisecondsBetween(start, end) / 1e3);
    if (options.hold && status != 2 && !session.stoppedEarly && !terminationRequested) holdLastPicture();
  }
  if (session.recording()) status = finishRecording(session);
  shutDown();
  return status;
}

int runGame() { return runGame(GameOptions()); }

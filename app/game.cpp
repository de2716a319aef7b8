#include "app/game.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/options.h"
#include "app/pace.h"
#include "app/pass.h"
#include "app/playerKeys.h"
#include "app/world.h"
#include "demo/session.h"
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

bool startWindowedGame() {
  pinVideoDriver();
  // SDL comes up before initGame, as its start-up layer does on the
  // platforms that have one.
  SDL_Init(SDL_INIT_NOPARACHUTE);
  if (!initGame()) return false;
  buildBackdropTexture();
  generateFirstSector();
  return true;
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
  while (!quitRequested && !terminationRequested) {
    if (!session.beginPass(escapeHeld)) break;
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    runPass(passFrame);
    // The pass is done with the state here, even while its frame is still
    // being drawn on the render thread, which writes nothing: a recording's
    // pass is on disk before the sleep, so what drives the game (a player,
    // or a test in step with the passes) knows the pass is over.
    const std::string stopped = session.recordPass();
    if (!stopped.empty()) showNotice(stopped, recordingNoticeSeconds, true);
    waitForNextPass(start, session.timed());
    presentFrame();  // the swap, after the sleep unless frames are strict (render/frame.h)
    clock_gettime(CLOCK_MONOTONIC, &end);
    session.passShown(millisecondsBetween(start, end));
    // Escape during a pause ends the game at once, with no further pass.
    if (!afterFrameShown(terminationRequested)) {
      session.stopEarly();
      break;
    }
  }
  session.loopEnded(terminationRequested);
}

// With --hold the last picture stays until Escape or a signal.
static void holdLastPicture() {
  while (!terminationRequested && !escapeHeld()) SDL_Delay(50);
}

int runGame(const GameOptions& options) {
  installTerminationHandlers();
  DemoSession session(options);
  if (!session.prepare()) return 2;
  if (!startWindowedGame()) {
    // The reason is on stderr already; release what did come up.
    shutDown();
    session.discard();
    return 1;
  }
  inputSource = session.inputSource(inputSource);
  startPlayerKeys(options.mode != GameOptions::TimeDemo);
  SDL_PumpEvents();
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  runLoop(session);
  clock_gettime(CLOCK_MONOTONIC, &end);
  int status = 0;
  if (session.playing()) {
    status = session.reportPlayback(millisecondsBetween(start, end) / 1e3);
    if (options.hold && !session.readFailed() && !session.stoppedEarly() && !terminationRequested) holdLastPicture();
  }
  if (session.recording()) status = session.finishRecording();
  shutDown();
  return status;
}

int runGame() { return runGame(GameOptions()); }

#include "app/game.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/options.h"
#include "app/pace.h"
#include "app/pass.h"
#include "app/playerKeys.h"
#include "app/saveWriter.h"
#include "app/world.h"
#include "demo/save.h"
#include "demo/saveFolder.h"
#include "demo/session.h"
#include "demo/stateDigest.h"
#include "input/inputSource.h"
#include "input/requests.h"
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

bool startWindowedGame(bool firstSector) {
  pinVideoDriver();
  // SDL comes up before initGame, as its start-up layer does on the
  // platforms that have one.
  SDL_Init(SDL_INIT_NOPARACHUTE);
  if (!initGame()) return false;
  buildBackdropTexture();
  if (firstSector) generateFirstSector();
  return true;
}

// --- Saved games ----------------------------------------------------------------

namespace {

// This game's own save: named after the game's start when it is first
// written, in the save folder, never another game's.
struct GameSave {
  bool live = false;  // a game the player plays (not a demo played back)
  std::time_t started = 0;
  std::string path;  // empty until the first save
};
GameSave gameSave;
const double saveNoticeSeconds = 2;

// Takes the snapshot between two passes and hands it to the writer.
// False (after one line and a notice) when the game cannot be saved.
bool saveGame() {
  std::string error;
  if (gameSave.path.empty()) {
    const std::string folder = saveFolder();
    if (!makeSaveFolder(folder, &error)) {
      std::fprintf(stderr, "quarrow: cannot save the game: %s\n", error.c_str());
      showNotice("Not saved: " + error, saveNoticeSeconds, true);
      return false;
    }
    gameSave.path = newSavePath(folder, gameSave.started);
  }
  SavePointer pointer;
  sdlPointerForSave(&pointer.x, &pointer.y, &pointer.warpPending);
  std::string bytes;
  if (!takeSave(pointer, &bytes, &error)) {
    std::fprintf(stderr, "quarrow: cannot save the game: %s\n", error.c_str());
    showNotice("Not saved: " + error, saveNoticeSeconds, true);
    return false;
  }
  queueSave(gameSave.path, std::move(bytes));
  return true;
}

// The writer's outcome, said once: where on stdout, or why not on stderr
// and in the scene. The save before a failed one stays as it was.
void reportSaveOutcome(bool showInScene) {
  bool ok = false;
  std::string message;
  if (!takeSaveOutcome(&ok, &message)) return;
  if (ok) {
    std::printf("quarrow: game saved in %s\n", message.c_str());
    std::fflush(stdout);
    if (showInScene) showNotice("Saved", saveNoticeSeconds);
  } else {
    std::fprintf(stderr, "quarrow: cannot save the game: %s; the save before is kept\n", message.c_str());
    if (showInScene) showNotice("Not saved: " + message.substr(message.rfind(": ") + 2), saveNoticeSeconds, true);
  }
}

// A plain start reads no save; it only says that there is one.
void mentionNewestSave() {
  const std::vector<std::string> saves = listSaves(saveFolder());
  if (saves.empty()) return;
  std::printf("quarrow --continue goes on from the game saved at %s (%s)\n", savedAt(saves.back()).c_str(),
              saves.back().c_str());
  std::fflush(stdout);
}

// Finds and checks the save to continue, before anything starts: false
// after one line (the run ends with status 2). A damaged, cut or foreign
// save is moved aside; a newer one is left for the game it belongs to.
bool loadSaveToContinue(const GameOptions& options, std::string* path, std::string* bytes) {
  *path = options.savePath;
  if (path->empty()) {
    const std::vector<std::string> saves = listSaves(saveFolder());
    if (saves.empty()) {
      std::fprintf(stderr, "quarrow: no saved game to continue in %s\n", saveFolder().c_str());
      return false;
    }
    *path = saves.back();
  }
  std::string error;
  SaveStatus status = readSaveFile(*path, bytes, &error);
  if (status == SaveStatus::Ok) status = checkSave(*bytes, &error);
  if (status == SaveStatus::Ok) return true;
  if (status == SaveStatus::Damaged || status == SaveStatus::Foreign) {
    std::string aside;
    if (moveAside(*path, &aside)) {
      std::fprintf(stderr, "quarrow: save %s: %s; moved aside to %s.broken\n", path->c_str(), error.c_str(),
                   path->c_str());
    } else {
      std::fprintf(stderr, "quarrow: save %s: %s; %s\n", path->c_str(), error.c_str(), aside.c_str());
    }
  } else if (status == SaveStatus::Newer) {
    std::fprintf(stderr, "quarrow: save %s: %s; left where it is\n", path->c_str(), error.c_str());
  } else {
    std::fprintf(stderr, "quarrow: save %s: %s\n", path->c_str(), error.c_str());
  }
  return false;
}

// The level text of a restored game (a fresh one's is "Level : ").
void showRestoredLevel() {
  if (level == 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "Level : %i", level);
  setLevelText(text, textColour);
}

// Restores the checked save into the started game: the world from the save
// (no first sector, no start smoothing), the level text of its level, and
// the input started as after the pause. False after one line when the
// restored world is not the saved one.
bool continueSavedGame(const std::string& path, const std::string& bytes) {
  SavePointer pointer;
  std::string error;
  if (restoreSave(bytes, &pointer, &error) != SaveStatus::Ok) {
    std::fprintf(stderr, "quarrow: save %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  showRestoredLevel();
  resumeSdlPointer(pointer.x, pointer.y, pointer.warpPending, [](unsigned ms) { SDL_Delay(ms); });
  takeRequests();
  std::printf("quarrow: continuing the game saved in %s (level %d)\n", path.c_str(), level);
  std::fflush(stdout);
  return true;
}

}  // namespace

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
    // F5 pressed while the pass ran: the game as this pass left it.
    if (gameSave.live && takeSaveRequest()) saveGame();
    if (gameSave.live) reportSaveOutcome(true);
    waitForNextPass(start, session.timed());
    presentFrame();  // the swap, after the sleep unless frames are strict (render/frame.h)
    clock_gettime(CLOCK_MONOTONIC, &end);
    session.passShown(millisecondsBetween(start, end));
    // Escape during a pause ends the game at once, with no further pass.
    if (!afterFrameShown(terminationRequested)) {
      session.stopEarly();
      break;
    }
    // F5 pressed since: the game as the pass just shown left it, before
    // the next pass can read anything.
    if (gameSave.live && takeSaveKeyBetweenPasses()) saveGame();
  }
  session.loopEnded(terminationRequested);
}

// With --hold the last picture stays until Escape or a signal.
static void holdLastPicture() {
  while (!terminationRequested && !escapeHeld()) SDL_Delay(passPeriodMilliseconds);
}

int runGame(const GameOptions& options) {
  installTerminationHandlers();
  gameSave = GameSave();
  gameSave.live = options.mode == GameOptions::Play || options.mode == GameOptions::Record;
#ifdef __EMSCRIPTEN__
  // The page keeps no save folder: its saves are still to be built.
  gameSave.live = false;
#endif
  gameSave.started = std::time(nullptr);
  std::string continuePath, continueBytes;
  if (options.continueGame && !loadSaveToContinue(options, &continuePath, &continueBytes)) return 2;
  if (gameSave.live && !options.continueGame) mentionNewestSave();
  DemoSession session(options);
  if (options.continueGame) session.continueFrom(continueBytes);
  // Checking a large demo takes a while: a signal ends the check too.
  const int prepared = session.prepare(&terminationRequested);
  if (prepared >= 0) return prepared;
  // A signal that came once the check was over ends the run before the
  // window opens, as one during the check does.
  if (terminationRequested) return session.endBeforeStart();
  // A continued game's recording plays back from its save.
  const bool playsFromSave = session.playing() && !session.playedStartSave().empty();
  if (!startWindowedGame(!options.continueGame && !playsFromSave)) {
    // The reason is on stderr already; release what did come up.
    shutDown();
    session.discard();
    return 1;
  }
  if (options.continueGame && !continueSavedGame(continuePath, continueBytes)) {
    shutDown();
    session.discard();
    return 2;
  }
  if (playsFromSave) {
    std::string error;
    const SaveStatus restored = restoreSave(session.playedStartSave(), nullptr, &error);
    if (restored != SaveStatus::Ok) {
      std::fprintf(stderr, "quarrow: demo %s: the saved game it starts from: %s\n", options.demoPath.c_str(),
                   error.c_str());
      shutDown();
      return restored == SaveStatus::Differs ? 3 : 2;
    }
    showRestoredLevel();
  }
  inputSource = session.inputSource(inputSource);
  startPlayerKeys(options.mode != GameOptions::TimeDemo);
  setCalmPicture(options.calm);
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
  // A live game ends with its save, however it ended (Escape, a signal).
  if (gameSave.live && options.saveOnExit) saveGame();
  finishSaves();
  if (gameSave.live) reportSaveOutcome(false);
  shutDown();
  return status;
}

int runGame() { return runGame(GameOptions()); }

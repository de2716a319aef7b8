#include "app/game.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <csignal>
#include <cstdio>

#include "app/gameState.h"
#include "app/world.h"
#include "app/pass.h"
#include "input/inputSource.h"
#include "input/sdlSource.h"
#include "render/backdrop.h"
#include "render/frame.h"
#include "render/levelText.h"

// SIGINT and SIGTERM end the game the way Escape does: the pass under way
// completes and the normal shut-down runs, with exit status 0. The handlers
// are installed before SDL starts, so SDL keeps its hands off both signals
// (it only takes signals still at their default) and the window's close
// request, which SDL reports as the same quit event, stays ignored. The
// handler only sets its own flag; quitRequested stays the quit action's.
static volatile std::sig_atomic_t terminationRequested = 0;

static void onTerminationSignal(int) { terminationRequested = 1; }

// Each run starts without a pending request, then listens for one.
static void installTerminationHandlers() {
  terminationRequested = 0;
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The hook that building the cursor marker calls to hide the system pointer:
// the shapes code stays free of SDL, and headless tools leave it unset.
static void hidePointerWithSdl() { SDL_ShowCursor(0); }

static void failStartup(const char* what, const char* detail) {
  std::fprintf(stderr, "quarrow: %s%s%s\n", what, detail && *detail ? ": " : "", detail ? detail : "");
}

// Opens the window with the GL state the renderer expects (steps 2-6 of start-up).
static bool openWindow() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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
    // Without a reachable X display SDL falls back to drivers that have no
    // OpenGL, so this is where a missing display shows.
    failStartup("cannot open the 1024x768 OpenGL window: no usable display (is DISPLAY set to a running X server?)",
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
  startSdlInput();
  inputSource = sdlInputSource();
  createWorldObjects();
  if (TTF_Init() != 0) {
    failStartup("cannot start the font library", TTF_GetError());
    return false;
  }
  SDL_WM_SetCaption("Quarrow", nullptr);
  font = TTF_OpenFont("SCRIPTBL.TTF", 60);
  if (font == nullptr) {
    failStartup("cannot open the font file \"SCRIPTBL.TTF\" (it is looked up in the working directory)",
                TTF_GetError());
    return false;
  }
  setLevelText("Level : ", textColour);
  return true;
}

// Video, then the font and its library, then SDL. After a failed start-up
// there may be no font and no font library to release.
static void shutDown() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (font != nullptr) TTF_CloseFont(font);
  font = nullptr;
  if (TTF_WasInit()) TTF_Quit();
  SDL_Quit();
}

int runGame() {
  installTerminationHandlers();
  // SDL comes up before initGame, as its start-up layer does on the
  // platforms that have one.
  SDL_Init(0);
  if (!initGame()) {
    // The reason is on stderr already; release what did come up.
    shutDown();
    return 1;
  }
  buildBackdropTexture();
  generateFirstSector();
  SDL_PumpEvents();
  while (!quitRequested && !terminationRequested) {
    runPass(renderFrame);
    SDL_Delay(50);
    presentFrame();  // the swap, after the sleep unless frames are strict (render/frame.h)
  }
  shutDown();
  return 0;
}

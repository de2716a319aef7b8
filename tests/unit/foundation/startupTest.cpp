// The spine of the game without a display: what a first pass from process
// start shows and leaves, what start-up asks of SDL, GL and SDL_ttf and in
// which order, the frame loop and its pace, the ways out of it, and
// shut-down. (The window's GL state as a real GL reports it is read back in
// tests/display/renderDisplayTest.cpp.)
//
// The GL, text and input stand-ins come from tests/seam; the few SDL entry
// points only start-up, the loop and shut-down call are stood in for here.
// They log into the GL recorder's call list, so one list holds the whole run.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/game.h"
#include "app/gameState.h"
#include "app/pace.h"
#include "input/commandQueue.h"
#include "render/frame.h"
#include "shapes/entities.h"
#include "shapes/mesh.h"
#include "terrain/cells.h"
#include "terrain/editStore.h"
#include "tests/seam/glRecorder.h"
#include "tests/seam/sdlInput.h"
#include "tests/unit/sim/worldFixture.h"
#include "tests/unit/testSupport.h"

namespace {

// The games these tests run save at their end: into a folder of the test's
// own (the newest ten kept), never the user's.
const bool savesAside = [] {
  const std::string folder = std::string(::testing::TempDir()) + "quarrow-startup-saves";
  return setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
}();

struct Platform {
  bool videoFails = false;              // SDL_InitSubSystem reports an error
  bool windowFails = false;             // SDL_SetVideoMode gives no surface
  int delays = 0;                       // SDL_Delay calls so far
  std::function<void(int)> afterDelay;  // called with the count after each SDL_Delay
};
Platform platform;
SDL_Surface screen;

// Start-up opens "SCRIPTBL.TTF" in the working directory itself and hands
// the open file to SDL_ttf (stood in for), so the tests run in a folder of
// their own that holds such a file; what is in it does not matter here.
struct FontFolder : ::testing::Environment {
  std::string folder, before;
  void SetUp() override {
    char name[] = "/tmp/quarrow-startup-XXXXXX";
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_NE(mkdtemp(name), nullptr);
    before = here;
    folder = name;
    std::FILE* file = std::fopen((folder + "/SCRIPTBL.TTF").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  void TearDown() override {
    if (folder.empty()) return;
    EXPECT_EQ(chdir(before.c_str()), 0);
    std::remove((folder + "/SCRIPTBL.TTF").c_str());
    rmdir(folder.c_str());
  }
};
const testing::Environment* const fontFolder = testing::AddGlobalTestEnvironment(new FontFolder);

std::string withArgs(const char* name, std::initializer_list<long long> args) {
  std::string s = name;
  for (long long a : args) s += " " + std::to_string(a);
  return s;
}

}  // namespace

int SDL_Init(Uint32 flags) {
  glRecorder::mark(withArgs("SDL_Init", {flags}));
  return 0;
}
int SDL_InitSubSystem(Uint32 flags) {
  glRecorder::mark(withArgs("SDL_InitSubSystem", {flags}));
  return platform.videoFails ? -1 : 0;
}
void SDL_QuitSubSystem(Uint32 flags) { glRecorder::mark(withArgs("SDL_QuitSubSystem", {flags})); }
void SDL_Quit(void) { glRecorder::mark("SDL_Quit"); }
char* SDL_GetError(void) {
  static char error[] = "stand-in error";
  return error;
}
int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
  glRecorder::mark(withArgs("SDL_GL_SetAttribute", {attr, value}));
  return 0;
}
SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  glRecorder::mark(withArgs("SDL_SetVideoMode", {width, height, bpp, flags}));
  return platform.windowFails ? nullptr : &screen;
}
void SDL_WM_SetCaption(const char* title, const char* icon) {
  glRecorder::mark(std::string("SDL_WM_SetCaption ") + (title ? title : "(none)") + " " + (icon ? icon : "(none)"));
}
int SDL_ShowCursor(int toggle) {
  glRecorder::mark(withArgs("SDL_ShowCursor", {toggle}));
  return 1;
}
void SDL_Delay(Uint32 ms) {
  glRecorder::mark(withArgs("SDL_Delay", {ms}));
  platform.delays += 1;
  if (platform.afterDelay) platform.afterDelay(platform.delays);
}

namespace {

// One recorded call as "name arg arg ...", arguments printed exactly.
std::string describe(const glRecorder::Call& c) {
  std::string s = c.name;
  for (double a : c.args) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, " %.17g", a);
    s += buffer;
  }
  return s;
}

std::vector<std::string> describedCalls() {
  std::vector<std::string> out;
  for (const glRecorder::Call& c : glRecorder::calls()) out.push_back(describe(c));
  return out;
}

std::string gl(const char* name, std::initializer_list<double> args) { return describe({name, args}); }

int countOf(const std::vector<std::string>& calls, const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name;
  return n;
}

int sdlInputCount(const std::string& name) {
  int n = 0;
  for (const std::string& c : sdlInput::calls()) n += c == name;
  return n;
}

// The calls start-up makes: everything initGame asks of the platform, from
// SDL's video start to the first text, in a run of its own. The caller
// releases what it made.
std::vector<std::string> startUpCallsOfInitGame() {
  glRecorder::reset();
  sdlInput::reset();
  EXPECT_TRUE(initGame());
  return describedCalls();
}

// Where the first call named `name` (with its arguments, if given) is among
// `calls`, or calls.size().
size_t positionOf(const std::vector<std::string>& calls, const std::string& name) {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == name || calls[i].rfind(name + " ", 0) == 0) return i;
  }
  return calls.size();
}

// Where the backdrop's 128 x 128 texture is uploaded, at or after call `from`
// (the text's uploads have other sizes); the number of calls if never.
size_t backdropUpload(size_t from) {
  const std::vector<glRecorder::Call>& calls = glRecorder::calls();
  for (size_t i = from; i < calls.size(); ++i) {
    const std::vector<double>& a = calls[i].args;
    if (calls[i].name == "glTexImage2D" && a.size() > 4 && a[3] == 128 && a[4] == 128) return i;
  }
  return calls.size();
}

// The GL attributes start-up has set when it asks for the video mode.
std::map<int, int> attributesAtVideoMode(const std::vector<std::string>& calls) {
  std::map<int, int> attributes;
  for (size_t i = 0; i < calls.size() && calls[i].rfind("SDL_SetVideoMode", 0) != 0; ++i) {
    int attribute = 0, value = 0;
    if (std::sscanf(calls[i].c_str(), "SDL_GL_SetAttribute %d %d", &attribute, &value) == 2)
      attributes[attribute] = value;
  }
  return attributes;
}

std::vector<std::string> shutDownCalls() {
  return {withArgs("SDL_QuitSubSystem", {SDL_INIT_VIDEO}), "TTF_CloseFont", "TTF_Quit", "SDL_Quit"};
}

// The last calls of a pass: its sleep, and the swap after it unless the
// frames are strict (the strict swap comes before the sleep).
std::vector<std::string> endOfLastPass() {
  if (strictFrameOrder()) return {"SDL_Delay 50"};
  return {"SDL_Delay 50", "SDL_GL_SwapBuffers"};
}

// The calls from `from` on, leaving out the font library's state query.
std::vector<std::string> tailFrom(const std::vector<std::string>& calls, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i] != "TTF_WasInit") out.push_back(calls[i]);
  }
  return out;
}

}  // namespace

// initGame empties the entity tables and makes fresh queues, as a process
// start needs; a test that starts the game again frees what the run before
// left first, so leak checking keeps meaning something.
void releaseEarlierRun() {
  world::clearEntities();
  for (CommandQueue** queue : {&inputQueue, &actionQueue}) {
    if (*queue == nullptr) continue;
    clear(*queue);
    delete *queue;
    *queue = nullptr;
  }
  if (font != nullptr) TTF_CloseFont(font);  // a start-up without the shut-down after it
  font = nullptr;
}

// Runs first in its process: nothing has run before it. A first pass from
// process start with the pointer standing at the window centre, as the
// player sees it and as it leaves the world: the level text "Level : " in
// white and nothing else, a blue sky (no flash yet), the pointer left where
// it is, the player's blob of shape 1008 standing at the start, the goals
// turned by one step of 5.3 degrees from 0, walking at level 0 with only the
// start area in the edit store, and a text and a backdrop texture of their own.
struct FromProcessStart : ::testing::Test {
  void TearDown() override { releaseEarlierRun(); }
};

TEST_F(FromProcessStart, TheFirstPassShowsTheStartScene) {
  glRecorder::reset();
  sdlInput::reset();
  platform = Platform();
  sdlInput::queueMotion(512, 384, 0, 0);  // the pointer at the window centre, seen standing still
  sdlInput::setKey(SDLK_ESCAPE, true);    // held from the start: the loop ends after the first pass

  ASSERT_EQ(runGame(), 0);

  EXPECT_EQ(platform.delays, 1) << "one pass";
  EXPECT_EQ(glRecorder::renderedTexts(), std::vector<std::string>{"Level : "});
  const std::vector<std::string> calls = describedCalls();
  EXPECT_EQ(countOf(calls, gl("TTF_RenderUTF8_Solid", {255, 255, 255})), 1);
  const size_t frame = positionOf(calls, "SDL_GL_SwapBuffers");
  ASSERT_LT(frame, calls.size());
  size_t sky = calls.size();
  for (size_t i = 0; i < frame; ++i) {
    if (calls[i].rfind("glClearColor", 0) == 0) sky = i;
  }
  ASSERT_LT(sky, frame);
  EXPECT_EQ(calls[sky], gl("glClearColor", {0, 0, float(0.7), 0}));
  EXPECT_TRUE(sdlInput::warps().empty());
  EXPECT_EQ(playerX, 0.0f);
  EXPECT_EQ(playerZ, 0.0f);
  ASSERT_NE(playerMesh, nullptr);
  EXPECT_EQ(playerMesh->paletteSeed[0], 1008);
  int goals = 0;
  for (const Entity* e : entities) {
    if (e == nullptr || e->kind != 1) continue;
    ++goals;
    EXPECT_EQ(e->angle, float(5.3));
  }
  EXPECT_GT(goals, 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(interactionMode, WalkMode);
  EXPECT_EQ(editStore.leafCount(), 1196);
  EXPECT_NE(textTexture, 0u);
  EXPECT_NE(backdropTexture, 0u);
  EXPECT_NE(textTexture, backdropTexture);
}

struct Spine : ::testing::Test {
  void TearDown() override { releaseEarlierRun(); }
  void SetUp() override {
    releaseEarlierRun();
    glRecorder::reset();
    sdlInput::reset();
    platform = Platform();
    quitRequested = 0;
    textTexture = 0;
    backdropTexture = 0;
  }
};

TEST_F(Spine, StartUpSetsTheStateThenOpensWindowMarkerQueuesFontAndText) {
  // Leftovers initGame must overwrite.
  Entity* stale = reinterpret_cast<Entity*>(&screen);
  float* startFloats[] = {&shake,       &velocityX,   &velocityZ,    &cameraX,    &cameraZ,
                          &playerX,     &playerZ,     &groundHeight, &heading,    &cursorDrawX,
                          &cursorDrawY, &cursorDrawZ, &prevPlayerX,  &prevPlayerZ};
  for (float* f : startFloats) *f = 7.5f;
  cameraHeight = 3;
  screenWidth = screenHeight = mouseCentreX = mouseCentreY = 1;
  originX = 40;
  originZ = -20;
  interactionMode = ObjectMode;
  entities[0] = entities[99] = stale;
  entityMeshes[42] = reinterpret_cast<Mesh*>(&screen);

  ASSERT_TRUE(initGame());

  // The window asked for: 8 bits per colour and alpha, a depth buffer and
  // double buffering, all set before the video mode, which is the 1024 x 768
  // OpenGL window in any pixel format; no GL call before it, as there is no
  // context before it.
  const std::vector<std::string> calls = describedCalls();
  const std::map<int, int> wanted = {{SDL_GL_ALPHA_SIZE, 8}, {SDL_GL_RED_SIZE, 8},    {SDL_GL_GREEN_SIZE, 8},
                                     {SDL_GL_BLUE_SIZE, 8},  {SDL_GL_DEPTH_SIZE, 16}, {SDL_GL_DOUBLEBUFFER, 1}};
  EXPECT_EQ(attributesAtVideoMode(calls), wanted);
  const size_t video = positionOf(calls, "SDL_InitSubSystem");
  const size_t window = positionOf(calls, "SDL_SetVideoMode");
  ASSERT_LT(window, calls.size());
  EXPECT_LT(video, window);
  EXPECT_EQ(calls[window], withArgs("SDL_SetVideoMode", {1024, 768, 16, SDL_OPENGL | SDL_ANYFORMAT}));
  for (size_t i = 0; i < window; ++i) EXPECT_NE(calls[i].rfind("gl", 0), 0u) << calls[i];
  // The GL state the renderer draws with: a 45-degree view at 4:3 from 1 to
  // 100 on a fresh projection, then the model-view matrix, empty and current;
  // depth test, face culling, blending of the source colour against one
  // minus the source alpha.
  const size_t projection = positionOf(calls, gl("glMatrixMode", {GL_PROJECTION}));
  const size_t perspective = positionOf(calls, "gluPerspective");
  const size_t modelView = positionOf(calls, gl("glMatrixMode", {GL_MODELVIEW}));
  ASSERT_LT(modelView, calls.size());
  EXPECT_LT(projection, perspective);
  EXPECT_LT(perspective, modelView);
  EXPECT_LT(positionOf(std::vector<std::string>(calls.begin() + long(projection), calls.end()), "glLoadIdentity"),
            perspective - projection);
  EXPECT_EQ(calls[perspective], gl("gluPerspective", {45, 1024.0 / 768.0, 1, 100}));
  EXPECT_EQ(calls[modelView + 1], gl("glLoadIdentity", {}));
  EXPECT_EQ(countOf(calls, gl("glMatrixMode", {GL_MODELVIEW})) + countOf(calls, gl("glMatrixMode", {GL_PROJECTION})),
            2);
  for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND}) EXPECT_TRUE(glRecorder::enabled(cap)) << cap;
  EXPECT_EQ(
      countOf(calls, "glBlendFunc " + std::to_string(GL_SRC_COLOR) + " " + std::to_string(GL_ONE_MINUS_SRC_ALPHA)), 1);
  // Then the system pointer is hidden (building the cursor marker), the
  // font library starts, the caption, the font at size 60 and the first text.
  const size_t hidden = positionOf(calls, withArgs("SDL_ShowCursor", {0}));
  const size_t fontLibrary = positionOf(calls, "TTF_Init");
  const size_t caption = positionOf(calls, "SDL_WM_SetCaption Quarrow (none)");
  const size_t opened = positionOf(calls, gl("TTF_OpenFontRW", {60}));
  const size_t text = positionOf(calls, "TTF_RenderUTF8_Solid");
  ASSERT_LT(text, calls.size());
  EXPECT_LT(modelView, hidden);
  EXPECT_LT(hidden, fontLibrary);
  EXPECT_LT(fontLibrary, caption);
  EXPECT_LT(caption, opened);
  EXPECT_LT(opened, text);
  EXPECT_EQ(glRecorder::renderedTexts(), std::vector<std::string>{"Level : "});
  EXPECT_NE(textTexture, 0u);

  for (float* f : startFloats) EXPECT_EQ(*f, 0.0f);
  EXPECT_EQ(cameraHeight, -40.0f);
  EXPECT_EQ(screenWidth, 1024);
  EXPECT_EQ(screenHeight, 768);
  EXPECT_EQ(mouseCentreX, 512);
  EXPECT_EQ(mouseCentreY, 384);
  EXPECT_EQ(originX, 0);
  EXPECT_EQ(originZ, 0);
  EXPECT_EQ(interactionMode, WalkMode);
  for (int i = 0; i < maxEntities; ++i) {
    EXPECT_EQ(entities[i], nullptr) << i;
    EXPECT_EQ(entityMeshes[i], nullptr) << i;
  }
  EXPECT_NE(playerMesh, nullptr);
  EXPECT_NE(cursorMesh, nullptr);
  ASSERT_NE(inputQueue, nullptr);
  ASSERT_NE(actionQueue, nullptr);
  EXPECT_NE(inputQueue, actionQueue);
  EXPECT_EQ(inputQueue->next, nullptr);
  EXPECT_EQ(actionQueue->next, nullptr);
  EXPECT_NE(font, nullptr);
  // Nothing is shown or sampled before the main function's own steps.
  EXPECT_EQ(glRecorder::swaps(), 0);
  EXPECT_TRUE(sdlInput::calls().empty());
}

// Escape held from the start ends the loop after the first pass; held from
// a later pass, after that one. Each pass draws, swaps and then sleeps 50 ms,
// and the close request that arrives meanwhile only shows its hint (whose
// texture and font go at shut-down).
TEST_F(Spine, LoopRunsPassesUntilEscapeThenShutsDownInOrder) {
  const int pressAfterDelay[] = {0, 3};
  for (int press : pressAfterDelay) {
    SetUp();
    const std::vector<std::string> startUp = startUpCallsOfInitGame();
    SetUp();
    SDL_Event close = {};
    close.type = SDL_QUIT;
    sdlInput::queueEvent(close);
    if (press == 0) sdlInput::setKey(SDLK_ESCAPE, true);
    int pumpsBeforeFirstSleep = -1;
    platform.afterDelay = [&](int count) {
      if (count == 1) pumpsBeforeFirstSleep = sdlInputCount("SDL_PumpEvents");
      if (count == press) sdlInput::setKey(SDLK_ESCAPE, true);
    };

    EXPECT_EQ(runGame(), 0);

    const int passes = press + 1;
    const std::vector<std::string> calls = describedCalls();
    ASSERT_GT(calls.size(), startUp.size());
    EXPECT_EQ(calls[0], withArgs("SDL_Init", {SDL_INIT_NOPARACHUTE}));
    // Then start-up, exactly as initGame makes it on its own.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 1 + long(startUp.size())), startUp);
    // The backdrop is built after start-up and before the first frame.
    const size_t text = glRecorder::findCall("TTF_RenderUTF8_Solid");
    const size_t backdrop = backdropUpload(text);
    EXPECT_LT(backdrop, glRecorder::findCall("SDL_GL_SwapBuffers"));

    std::vector<std::string> pace;
    for (const std::string& c : calls) {
      if (c == "SDL_GL_SwapBuffers" || c.rfind("SDL_Delay", 0) == 0) pace.push_back(c);
    }
    std::vector<std::string> expectedPace;
    for (int i = 0; i < passes; ++i) {
      if (strictFrameOrder()) {
        expectedPace.insert(expectedPace.end(), {"SDL_GL_SwapBuffers", "SDL_Delay 50"});
      } else {
        expectedPace.insert(expectedPace.end(), {"SDL_Delay 50", "SDL_GL_SwapBuffers"});
      }
    }
    EXPECT_EQ(pace, expectedPace) << "press after sleep " << press;

    // The last pass ends with its sleep (and, deferred, the swap after it);
    // shut-down follows directly.
    size_t lastSleep = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == "SDL_Delay 50") lastSleep = i;
    }
    std::vector<std::string> expectedTail = endOfLastPass();
    expectedTail.insert(expectedTail.end(), {"glDeleteTextures 1", "TTF_CloseFont"});
    for (const std::string& c : shutDownCalls()) expectedTail.push_back(c);
    EXPECT_EQ(tailFrom(calls, lastSleep), expectedTail) << "press after sleep " << press;
    const std::vector<std::string>& texts = glRecorder::renderedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Press Escape to quit"), texts.end()) << press;

    // Events are pumped once at start-up and once in every pass, and a
    // live game looks for F5 between each pass shown and the next.
    EXPECT_EQ(pumpsBeforeFirstSleep, 2);
    EXPECT_EQ(sdlInputCount("SDL_PumpEvents"), 2 * passes + 1);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(font, nullptr);
  }
}

// The order of a pass, seen in what its frame shows. Pass 2 is set up from
// the first sleep: the next word of the stream starts a flash, and the
// camera is pushed past the scroll bound, so that pass's update rebuilds the
// sector and re-seeds the stream. Its frame is grey only if lightning ran
// before the update (after the rebuild the stream's next word is the new
// sector's) and before the drawing; and each frame's camera stands at the
// height its own pass's update left.
TEST_F(Spine, EachPassDrawsWhatItsLightningAndUpdateLeft) {
  float heightAfterPass[4] = {};  // by pass, from 1; the third pass is the last
  platform.afterDelay = [&](int count) {
    if (count < 4) heightAfterPass[count] = cameraHeight;
    if (count == 1) {
      testSupport::loadNextWords({700u * 5000u, 0x80000000u, 0x80000000u});  // a flash over the scene
      flashActive = 0;
      shake = 0;
      velocityX = velocityZ = 0;
      cameraX = 499;  // inside the bound until the camera follows the player
      playerX = prevPlayerX = 1000;
    }
    if (count == 2) sdlInput::setKey(SDLK_ESCAPE, true);
  };

  ASSERT_EQ(runGame(), 0);

  EXPECT_EQ(platform.delays, 3) << "Escape held from the second sleep ends the third pass";
  EXPECT_EQ(originX, -10) << "the second pass scrolled";
  const std::vector<glRecorder::Call>& calls = glRecorder::calls();
  // Frames start after the backdrop is built.
  size_t frameStart = glRecorder::findCall("glClear", backdropUpload(0));
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    const size_t swap = glRecorder::findCall("SDL_GL_SwapBuffers", frameStart);
    const size_t sky = glRecorder::findCall("glClearColor", frameStart);
    const size_t camera = glRecorder::findCall("glTranslatef", frameStart);
    ASSERT_LT(sky, swap);
    ASSERT_LT(camera, swap);
    const double grey = float(0.7), blue = float(0.7);
    const std::vector<double> expectedSky =
        frame == 2 ? std::vector<double>{grey, grey, grey, 0} : std::vector<double>{0, 0, blue, 0};
    EXPECT_EQ(calls[sky].args, expectedSky);
    // No shake in either pass: the shift is the view height plus 2.
    EXPECT_NE(heightAfterPass[frame], -40.0f) << "the update eased the view height";
    EXPECT_EQ(calls[camera].args[1], double(float(double(heightAfterPass[frame]) + 2)));
    frameStart = swap + 1;
  }
}

// Ctrl-C or a termination request during a pass: that pass completes with
// its frame and sleep, shut-down runs as after Escape, and the status is 0.
TEST_F(Spine, TerminationSignalEndsTheLoopAfterThePassLikeEscape) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int sig : signals) {
    SetUp();
    platform.afterDelay = [sig](int count) {
      if (count == 2) std::raise(sig);
    };

    EXPECT_EQ(runGame(), 0) << sig;

    const std::vector<std::string> calls = describedCalls();
    EXPECT_EQ(countOf(calls, "SDL_GL_SwapBuffers"), 2) << sig;
    EXPECT_EQ(platform.delays, 2) << sig;
    std::vector<std::string> expectedTail = endOfLastPass();
    for (const std::string& c : shutDownCalls()) expectedTail.push_back(c);
    ASSERT_GE(calls.size(), expectedTail.size());
    EXPECT_EQ(tailFrom(calls, calls.size() - expectedTail.size() - 1), expectedTail) << sig;
    EXPECT_EQ(quitRequested, 0) << "a signal is not the quit action";
  }
}

// A start-up step that cannot be had stops start-up with one line on stderr
// naming it, nothing is drawn or slept, what came up is released, status 1.
TEST_F(Spine, StartUpFailureStopsWithOneLineAndStatusOne) {
  struct Case {
    const char* what;
    bool videoFails, windowFails, fontMissing;
    std::vector<const char*> sayings;  // words the message must hold
    const char* firstSkipped;          // the first step that must not run
  };
  const Case cases[] = {
      {"no video", true, false, false, {"display"}, "SDL_GL_SetAttribute"},
      {"no window", false, true, false, {"display", "1024x768"}, "glMatrixMode"},
      {"no font", false, false, true, {"\"SCRIPTBL.TTF\"", "working directory"}, "TTF_RenderUTF8_Solid"},
  };
  for (const Case& c : cases) {
    SetUp();
    platform.videoFails = c.videoFails;
    platform.windowFails = c.windowFails;
    glRecorder::setFontAvailable(!c.fontMissing);

    testing::internal::CaptureStderr();
    const int status = runGame();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1) << c.what;
    ASSERT_FALSE(err.empty()) << c.what << ": nothing on stderr";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    EXPECT_EQ(err.back(), '\n') << c.what;
    for (const char* s : c.sayings) EXPECT_NE(err.find(s), std::string::npos) << c.what << ": " << err;
    const std::vector<std::string> calls = describedCalls();
    for (const std::string& name : calls) EXPECT_NE(name.rfind(c.firstSkipped, 0), 0u) << c.what << ": " << name;
    EXPECT_EQ(glRecorder::swaps(), 0) << c.what;
    EXPECT_EQ(platform.delays, 0) << c.what;
    EXPECT_EQ(countOf(calls, "TTF_CloseFont"), 0) << c.what;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "SDL_Quit") << c.what;
    const std::vector<std::string> tail = tailFrom(calls, 0);
    EXPECT_EQ(tail[tail.size() - 2 - (c.fontMissing ? 1 : 0)], withArgs("SDL_QuitSubSystem", {SDL_INIT_VIDEO}))
        << c.what;
    EXPECT_EQ(countOf(calls, "TTF_Quit"), c.fontMissing ? 1 : 0) << c.what;
  }
}

// Step mode (QUARROW_STEP_FIFO, the seam tests/tools/pass-driver.py drives):
// the wait after a pass holds until the driver's byte has come, and the round
// trip to the X server comes after the byte and the sleep, before the next
// pass samples. When the driver closes its end the game runs on at its own
// pace, and never opens the pipe again. Without the variable, or with one
// that names no pipe, nothing waits and nothing syncs.
class StepMode : public ::testing::Test {
protected:
  std::string folder, pipe;
  const timespec passStart = {};

  void SetUp() override {
    char name[] = "/tmp/quarrow-step-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    pipe = folder + "/step";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    sdlInput::reset();
    platform = Platform();
  }
  void TearDown() override {
    unsetenv("QUARROW_STEP_FIFO");
    platform = Platform();
    std::remove(pipe.c_str());
    std::remove((folder + "/file").c_str());
    rmdir(folder.c_str());
  }
  static int syncs() {
    const std::vector<std::string>& calls = sdlInput::calls();
    return int(std::count(calls.begin(), calls.end(), "XSync"));
  }
  // One wait for the next pass on a thread of its own: false when it has
  // not returned within 10 s (it is then let go by a writer that opens and
  // closes the pipe).
  bool returnsUnstepped() {
    std::future<void> wait = std::async(std::launch::async, [this] { waitForNextPass(passStart, false); });
    if (wait.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    close(open(pipe.c_str(), O_WRONLY));
    wait.wait();
    return false;
  }
};

TEST_F(StepMode, EachPassWaitsForTheDriversByteAndSyncsBeforeTheNextPass) {
  setenv("QUARROW_STEP_FIFO", pipe.c_str(), 1);
  std::atomic<int> written{0};
  std::promise<void> secondPassDone;
  std::thread driver([&] {
    const int end = open(pipe.c_str(), O_WRONLY);  // blocks until the game has opened its end
    ASSERT_GE(end, 0);
    for (int pass = 1; pass <= 2; ++pass) {
      // The driver's step takes its time: the game must not go on meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      written = pass;
      ASSERT_EQ(write(end, "s", 1), 1);
      if (pass == 1) secondPassDone.get_future().wait();
    }
    close(end);
  });
  int syncsAtSleep = -1;
  platform.afterDelay = [&](int) { syncsAtSleep = syncs(); };

  waitForNextPass(passStart, false);
  EXPECT_EQ(written, 1) << "the pass went on before the driver's byte";
  EXPECT_EQ(platform.delays, 1) << "the 50 ms sleep stays";
  EXPECT_EQ(syncsAtSleep, 0) << "the round trip comes after the sleep";
  EXPECT_EQ(syncs(), 1);
  secondPassDone.set_value();
  waitForNextPass(passStart, false);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(syncs(), 2);
  driver.join();

  // The driver has gone: the game runs on, and the pipe it named is not opened again.
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(returnsUnstepped()) << "the game waited for a driver that had gone";
  EXPECT_EQ(syncs(), 2);
  EXPECT_EQ(platform.delays, 5);
}

TEST_F(StepMode, NoPipeNamedOrNoPipeThereNothingWaits) {
  struct Case {
    const char* what;
    bool named;           // QUARROW_STEP_FIFO is set
    bool regularFile;     // ... and names a plain file instead of a pipe
    const char* message;  // what stderr says once, or nullptr for nothing
  } cases[] = {
      {"no variable", false, false, nullptr},
      {"a plain file", true, true, "quarrow: step mode off: not a pipe: "},
      {"no such file", true, false, "quarrow: step mode off: cannot open "},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const std::string target = folder + (c.regularFile ? "/file" : "/missing");
    if (c.regularFile) {
      std::FILE* file = std::fopen(target.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fputs("ssss", file);
      std::fclose(file);
    }
    if (c.named) setenv("QUARROW_STEP_FIFO", target.c_str(), 1);
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(returnsUnstepped()) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(syncs(), 0) << c.what;
    EXPECT_EQ(platform.delays, 3) << c.what;
    if (c.message == nullptr) {
      EXPECT_EQ(err, "") << c.what;
    } else {
      EXPECT_EQ(err.rfind(c.message + target, 0), 0u) << c.what << ": " << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    }
  }
}

// Input sampling against the scripted SDL stand-in: buttons, keys, and the
// pointer held at the window centre while walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo/demo.h"
#include "input/inputSource.h"
#include "input/requests.h"
#include "input/sampling.h"
#include "input/sdlSource.h"
#include "input/translate.h"
#include "sim/motion.h"
#include "tests/seam/sdlInput.h"
#include "tests/unit/sim/worldFixture.h"

namespace {

// A fresh stand-in, read through the game's own SDL input source.
void resetInput() {
  sdlInput::reset();
  startSdlInput();
  inputSource = sdlInputSource();
}

struct Sampled {
  int32_t type;
  std::vector<int> args;
  bool operator==(const Sampled& other) const { return type == other.type && args == other.args; }
};

std::ostream& operator<<(std::ostream& out, const Sampled& s) {
  out << "{" << s.type;
  for (int a : s.args) out << ", " << a;
  return out << "}";
}

class Sampling : public ::testing::Test {
protected:
  void SetUp() override {
    world::reset();
    resetInput();
  }

  // One sampling pass; returns what it queued and empties inputQueue.
  std::vector<Sampled> pass() {
    sampleInput();
    std::vector<Sampled> out;
    for (const Command* c = inputQueue->next; c != nullptr; c = c->next) {
      Sampled s{c->type, {}};
      for (const CommandArg* a = c->args; a != nullptr; a = a->next) s.args.push_back(a->intValue);
      out.push_back(s);
    }
    clear(inputQueue);
    return out;
  }
};

using Passes = std::vector<std::vector<Sampled>>;

const Sampled leftClick{InLeftClick, {}};
const Sampled rightClick{InRightClick, {}};

Sampled move(int dx, int dy) { return {InMouseMove, {dx, dy}}; }

struct ButtonScript {
  const char* name;
  std::vector<Uint8> masks;  // buttons held at each pass
  Passes expected;
};

TEST_F(Sampling, ButtonsGiveOneClickPerPress) {
  const Uint8 L = SDL_BUTTON_LMASK, R = SDL_BUTTON_RMASK, M = SDL_BUTTON_MMASK;
  const ButtonScript scripts[] = {
      {"left held, released, pressed again", {L, L, L, 0, L}, {{leftClick}, {}, {}, {}, {leftClick}}},
      {"right wins when both go down together", {Uint8(L | R), Uint8(L | R), 0}, {{rightClick}, {}, {}}},
      {"right pressed while left is held", {L, Uint8(L | R), L, 0, R}, {{leftClick}, {}, {}, {}, {rightClick}}},
      {"left released while right is held", {R, Uint8(L | R), L, 0}, {{rightClick}, {}, {}, {}}},
      {"the middle button counts as none", {L, M, L, Uint8(M | L)}, {{leftClick}, {}, {leftClick}, {}}},
  };
  for (const ButtonScript& script : scripts) {
    world::reset();
    resetInput();
    Passes got;
    for (Uint8 mask : script.masks) {
      sdlInput::holdButtons(mask);
      got.push_back(pass());
    }
    EXPECT_EQ(got, script.expected) << script.name;
  }
}

TEST_F(Sampling, AHeldKeyRepeatsEveryPass) {
  sdlInput::setKey(SDLK_PAGEUP, true);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pass(), (std::vector<Sampled>{{InKeyPageUp, {}}})) << "pass " << k;
  sdlInput::setKey(SDLK_PAGEUP, false);
  EXPECT_TRUE(pass().empty());
}

TEST_F(Sampling, KeysComeInTheOrderOfTheKeyTable) {
  const SDLKey pressed[] = {SDLK_ESCAPE, SDLK_PAGEDOWN, SDLK_PAGEUP, SDLK_SPACE, SDLK_0, SDLK_MINUS,
                            SDLK_UP,     SDLK_DOWN,     SDLK_RIGHT,  SDLK_LEFT,  SDLK_a, SDLK_RETURN};
  for (SDLKey key : pressed) sdlInput::setKey(key, true);
  const std::vector<Sampled> expected = {{InKeyLeft, {}},     {InKeyRight, {}}, {InKeyDown, {}},  {InKeyUp, {}},
                                         {InKeyMinus, {}},    {InKeyZero, {}},  {InKeySpace, {}}, {InKeyPageUp, {}},
                                         {InKeyPageDown, {}}, {InKeyEscape, {}}};
  EXPECT_EQ(pass(), expected);
}

TEST_F(Sampling, APassQueuesTheClickThenTheMotionThenTheKeys) {
  warpPending = 0;
  sdlInput::queueMotion(512, 384, 0, 0);  // the pointer arrives at the centre
  sdlInput::holdButtons(SDL_BUTTON_LMASK);
  sdlInput::setKey(SDLK_UP, true);
  sdlInput::setKey(SDLK_LEFT, true);
  sdlInput::movePointer(515, 384);
  sdlInput::movePointer(515, 390);
  EXPECT_EQ(pass(),
            (std::vector<Sampled>{leftClick, move(0, 0), move(3, 0), move(0, 6), {InKeyLeft, {}}, {InKeyUp, {}}}));
  const std::vector<std::string>& calls = sdlInput::calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "SDL_PumpEvents");
  EXPECT_EQ(calls[1], "SDL_GetMouseState");
  EXPECT_EQ(calls[2], "SDL_GetRelativeMouseState");
  EXPECT_EQ(calls.back(), "SDL_GetKeyState");
}

// The warp sequence of a game started with the pointer off the centre.
TEST_F(Sampling, WalkingHoldsThePointerAtTheCentre) {
  sdlInput::queueMotion(640, 512, 640, 512);  // a first motion reports its position as its motion
  EXPECT_EQ(pass(), std::vector<Sampled>{move(640, 512)});
  EXPECT_EQ(warpPending, 1);
  ASSERT_EQ(sdlInput::warps().size(), 1u);
  EXPECT_EQ(sdlInput::warps()[0].x, 512);
  EXPECT_EQ(sdlInput::warps()[0].y, 384);
  EXPECT_EQ(mouseDeltaX, 0);

  // The warp's own motion reaches the centre: from now on motion is collected.
  EXPECT_EQ(pass(), std::vector<Sampled>{move(-128, -128)});
  EXPECT_EQ(warpPending, 0);
  EXPECT_EQ(sdlInput::warps().size(), 1u);
  EXPECT_EQ(mouseX, 512);
  EXPECT_EQ(mouseY, 384);

  // The player moves the mouse: collected, and answered by a warp back.
  sdlInput::movePointer(522, 380);
  EXPECT_EQ(pass(), std::vector<Sampled>{move(10, -4)});
  EXPECT_EQ(mouseDeltaX, 10);
  EXPECT_EQ(mouseDeltaY, -4);
  EXPECT_EQ(sdlInput::warps().size(), 2u);
  EXPECT_EQ(mouseX, 522);

  // The returning motion still pushes, but is not answered.
  EXPECT_EQ(pass(), std::vector<Sampled>{move(-10, 4)});
  EXPECT_EQ(mouseDeltaX, 0);
  EXPECT_EQ(mouseDeltaY, 0);
  EXPECT_EQ(sdlInput::warps().size(), 2u);
  EXPECT_EQ(sdlInput::pointerX(), 512);

  // A motion of nothing with nothing collected counts as a returning motion.
  sdlInput::queueMotion(512, 384, 0, 0);
  EXPECT_EQ(pass(), std::vector<Sampled>{move(0, 0)});
  EXPECT_EQ(mouseDeltaX, 0);
  EXPECT_EQ(mouseDeltaY, 0);
  EXPECT_EQ(sdlInput::warps().size(), 2u);
  EXPECT_TRUE(pass().empty());
}

TEST_F(Sampling, MotionsOfOnePassAddUpUntilTheWarpReturns) {
  warpPending = 0;
  sdlInput::queueMotion(512, 384, 0, 0);
  pass();
  sdlInput::movePointer(517, 384);
  sdlInput::movePointer(520, 386);
  EXPECT_EQ(pass(), (std::vector<Sampled>{move(5, 0), move(3, 2)}));
  EXPECT_EQ(mouseDeltaX, 8);
  EXPECT_EQ(mouseDeltaY, 2);
  // Both motions were answered; the second warp found the pointer already
  // at the centre, so a single motion comes back, carrying the whole move.
  EXPECT_EQ(sdlInput::warps().size(), 2u);
  EXPECT_EQ(pass(), std::vector<Sampled>{move(-8, -2)});
  EXPECT_EQ(mouseDeltaX, 0);
  EXPECT_EQ(mouseDeltaY, 0);
}

TEST_F(Sampling, WhileEditingThePointerMovesFreely) {
  for (int mode : {EditMode, ObjectMode}) {
    world::reset();
    resetInput();
    interactionMode = mode;
    sdlInput::movePointer(100, 700);
    EXPECT_TRUE(pass().empty());
    EXPECT_TRUE(sdlInput::warps().empty());
    EXPECT_EQ(mouseX, 100);
    EXPECT_EQ(mouseY, 700);
    EXPECT_EQ(sdlInput::eventsWaiting(), 0);
    EXPECT_EQ(warpPending, 1);
  }
}

// The close request and the game's own keys give no command and never end
// the game; they are noted as requests for the game to take between passes.
TEST_F(Sampling, TheCloseRequestAndTheGamesOwnKeysGiveRequestsNotCommands) {
  struct Case {
    const char* name;
    SDL_Event event;
    unsigned request;
  };
  auto key = [](SDLKey k) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
  };
  auto of = [](Uint8 type) {
    SDL_Event e = {};
    e.type = type;
    return e;
  };
  SDL_Event wheel = {};
  wheel.type = SDL_MOUSEBUTTONDOWN;
  wheel.button.button = SDL_BUTTON_WHEELUP;
  const Case cases[] = {
      {"close", of(SDL_QUIT), RequestClose},
      {"expose", of(SDL_VIDEOEXPOSE), RequestRedraw},
      {"F1", key(SDLK_F1), RequestHelp},
      {"H", key(SDLK_h), RequestHelp},
      {"P", key(SDLK_p), RequestPause},
      {"F12", key(SDLK_F12), RequestScreenshot},
      {"F5", key(SDLK_F5), RequestSave},
      {"an unbound key", key(SDLK_a), 0},
      {"the wheel", wheel, 0},
  };
  for (const Case& c : cases) {
    world::reset();
    world::buildLand();
    resetInput();
    takeRequests();
    sdlInput::queueEvent(c.event);
    EXPECT_TRUE(pass().empty()) << c.name;
    EXPECT_EQ(sdlInput::eventsWaiting(), 0) << c.name;
    EXPECT_EQ(takeRequests(), c.request) << c.name;
    translateInput();
    updateWorld();
    EXPECT_EQ(quitRequested, 0) << c.name;
  }
}

// A press and release that both fall between two readings count as held at
// the next reading, for that pass only, on either library; taps of the
// buttons give their clicks. A tap that reaches SDL while the pass drains
// its events counts at the next pass.
TEST_F(Sampling, ATapBetweenTwoReadingsCountsOnceAtTheNext) {
  const SDLKey keys[boundKeyCount] = {SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN,   SDLK_UP,       SDLK_MINUS,
                                      SDLK_0,    SDLK_SPACE, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_ESCAPE};
  const CommandType commands[boundKeyCount] = {InKeyLeft, InKeyRight, InKeyDown,   InKeyUp,       InKeyMinus,
                                               InKeyZero, InKeySpace, InKeyPageUp, InKeyPageDown, InKeyEscape};
  const struct {
    Uint8 button;
    std::vector<Sampled> expected;
  } buttons[] = {{SDL_BUTTON_LEFT, {leftClick}}, {SDL_BUTTON_RIGHT, {rightClick}}, {SDL_BUTTON_MIDDLE, {}}};
  for (int compat = 0; compat < 2; ++compat) {
    for (int k = 0; k < boundKeyCount; ++k) {
      world::reset();
      resetInput();
      if (compat) sdlInput::behaveLikeCompat();
      startSdlInput();
      sdlInput::tapKey(keys[k]);
      EXPECT_EQ(pass(), (std::vector<Sampled>{{commands[k], {}}})) << "key " << k << " compat " << compat;
      EXPECT_TRUE(pass().empty()) << "key " << k << " compat " << compat;
    }
    for (const auto& b : buttons) {
      world::reset();
      resetInput();
      if (compat) sdlInput::behaveLikeCompat();
      startSdlInput();
      sdlInput::tapButton(b.button);
      EXPECT_EQ(pass(), b.expected) << "button " << int(b.button) << " compat " << compat;
      EXPECT_TRUE(pass().empty()) << "button " << int(b.button) << " compat " << compat;
      // The same tap arriving in the middle of a pass's drain.
      sdlInput::tapButtonDuringDrain(b.button);
      EXPECT_TRUE(pass().empty()) << "button " << int(b.button) << " compat " << compat;
      EXPECT_EQ(pass(), b.expected) << "late button " << int(b.button) << " compat " << compat;
      EXPECT_TRUE(pass().empty()) << "late button " << int(b.button) << " compat " << compat;
    }
  }
  // Held through a reading, a key reads as before: once a pass while down.
  sdlInput::setKey(SDLK_UP, true);
  sdlInput::tapKey(SDLK_LEFT);
  EXPECT_EQ(pass(), (std::vector<Sampled>{{InKeyLeft, {}}, {InKeyUp, {}}}));
  EXPECT_EQ(pass(), (std::vector<Sampled>{{InKeyUp, {}}}));
  sdlInput::setKey(SDLK_UP, false);
  EXPECT_TRUE(pass().empty());
}

// The collected motion is bounded: a demo the reader takes may hold passes
// of 4096 motions of 32767 pixels each, and the world must be the same on
// every build (a signed overflow is undefined, and sanitized builds stop on
// it). The sums stop at +-(2^31 - 1); the warp-back test takes the opposite
// of -32768 and of the bounds without overflow.
TEST_F(Sampling, TheCollectedMotionStaysDefinedOnAnyAcceptedPass) {
  warpPending = 0;
  DemoPass demoPass;
  inputSource = playbackSource(&demoPass);
  for (const int motion : {32767, -32768}) {
    mouseDeltaX = mouseDeltaY = 0;
    demoPass.motions.assign(size_t(maxDemoMotions), MotionEvent{512, 384, motion, motion});
    for (int p = 0; p < 17; ++p) {
      sampleInput();
      clear(inputQueue);
    }
    EXPECT_EQ(mouseDeltaX, motion > 0 ? INT32_MAX : -INT32_MAX) << motion;
    EXPECT_EQ(mouseDeltaY, motion > 0 ? INT32_MAX : -INT32_MAX) << motion;
  }
  // At the lower bound, -32768 is the way back from 32768 collected.
  mouseDeltaX = mouseDeltaY = 0;
  demoPass.motions = {{512, 384, 32767, 0}, {512, 384, 1, 0}, {512, 384, -32768, 0}};
  EXPECT_EQ(pass(), (std::vector<Sampled>{move(32767, 0), move(1, 0), move(-32768, 0)}));
  EXPECT_EQ(mouseDeltaX, 0);
  // An opposite no motion can be (mouseDeltaX at its bound) is just more motion.
  mouseDeltaX = -INT32_MAX;
  demoPass.motions = {{512, 384, -32768, 0}};
  pass();
  EXPECT_EQ(mouseDeltaX, -INT32_MAX);
}

// A pass hands sampling at most maxDemoMotions motions, so that every pass
// fits a recording; what comes after them, a key tap too, counts in the
// next pass. On both libraries.
TEST_F(Sampling, APassTakesAtMostTheMotionsADemoHolds) {
  for (int compat = 0; compat < 2; ++compat) {
    world::reset();
    resetInput();
    if (compat) sdlInput::behaveLikeCompat();
    startSdlInput();
    interactionMode = EditMode;  // the pointer moves freely: no warps
    const int total = maxDemoMotions + 100;
    for (int i = 0; i < total; ++i) sdlInput::queueMotion(1 + i % 2, 1, i % 2 ? 1 : -1, 0);
    sdlInput::tapKey(SDLK_LEFT);
    DemoPass capture;
    inputSource = recordingSource(sdlInputSource(), &capture);
    const std::vector<Sampled> first = pass();
    EXPECT_EQ(capture.motions.size(), size_t(maxDemoMotions)) << "compat " << compat;
    EXPECT_EQ(std::count(first.begin(), first.end(), Sampled{InKeyLeft, {}}), 0) << "compat " << compat;
    const std::vector<Sampled> second = pass();
    EXPECT_EQ(capture.motions.size(), size_t(total - maxDemoMotions)) << "compat " << compat;
    EXPECT_EQ(std::count(second.begin(), second.end(), Sampled{InKeyLeft, {}}), 1) << "compat " << compat;
  }
}

// A recording holds what the game acted on: the tapped key and button.
TEST_F(Sampling, ARecordingHoldsTheTaps) {
  DemoPass capture;
  inputSource = recordingSource(sdlInputSource(), &capture);
  sdlInput::tapKey(SDLK_PAGEUP);
  sdlInput::tapButton(SDL_BUTTON_RIGHT);
  EXPECT_EQ(pass(), (std::vector<Sampled>{rightClick, {InKeyPageUp, {}}}));
  EXPECT_EQ(capture.keys, 1u << KeyPageUp);
  EXPECT_EQ(capture.buttons, buttonRightMask);
  pass();
  EXPECT_EQ(capture.keys, 0u);
  EXPECT_EQ(capture.buttons, 0u);
}

// A key held down in another window when the window gets the keyboard does
// nothing until it is released and pressed again in the window: classic SDL
// reports it in its key state, sdl12-compat as a press with the focus or at
// a later pump. Outside the passes (a demo playing, the pause) Escape
// follows the same rule.
TEST_F(Sampling, AKeyHeldBeforeTheFocusCountsOnlyOncePressedAgain) {
  const struct {
    const char* name;
    bool compat, pressLater;
  } cases[] = {
      {"classic", false, false}, {"compat, press with the focus", true, false}, {"compat, press later", true, true}};
  for (const auto& c : cases) {
    for (int outside = 0; outside < 2; ++outside) {
      world::reset();
      resetInput();
      if (c.compat) sdlInput::behaveLikeCompat();
      startSdlInput();
      EXPECT_TRUE(pass().empty()) << c.name;
      sdlInput::focusWithKeyHeld(SDLK_ESCAPE, c.pressLater);
      auto sample = [&]() -> bool {
        if (outside) return drainSdlEvents();
        const std::vector<Sampled> got = pass();
        return !got.empty();
      };
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
      if (c.pressLater) sdlInput::repeatHeldKey(SDLK_ESCAPE);
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
      sdlInput::releaseHeldKey(SDLK_ESCAPE);
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
      sdlInput::setKey(SDLK_ESCAPE, true);
      EXPECT_TRUE(sample()) << c.name << " outside " << outside;
      EXPECT_TRUE(sample()) << c.name << " outside " << outside;
      sdlInput::setKey(SDLK_ESCAPE, false);
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
      // A tap outside the passes counts too.
      sdlInput::tapKey(SDLK_ESCAPE);
      EXPECT_TRUE(sample()) << c.name << " outside " << outside;
      EXPECT_FALSE(sample()) << c.name << " outside " << outside;
    }
  }
}

// The pointer's motion pushes the player, and the warp back pushes the other way.
TEST_F(Sampling, MouseMotionWalksThePlayer) {
  world::buildLand();
  warpPending = 0;
  sdlInput::queueMotion(512, 384, 0, 0);
  pass();
  sdlInput::movePointer(522, 384);
  sampleInput();
  translateInput();
  updateWorld();
  // Impulse 2 * 10 = 20, halved once in the update: the player moves by 10.
  EXPECT_EQ(playerX, 10);
  EXPECT_EQ(velocityX, 10);
  sampleInput();
  translateInput();
  updateWorld();
  // 10 * 0.5 - 20 = -15, halved: -7.5.
  EXPECT_EQ(velocityX, -7.5f);
  EXPECT_EQ(playerX, 2.5f);
}

// sdl12-compat reports no motion for the first event and for the motion of a
// warp; the source rebuilds classic SDL's reports from the positions, so one
// user gives the same commands on both libraries, pass by pass.
TEST_F(Sampling, SdlCompatGivesTheClassicCommands) {
  struct Step {
    int x, y;    // where the user puts the pointer before the pass, or -1: no move
    bool leave;  // the move takes the pointer out of the window
  };
  // Parked at the centre before the window opens, then pushes in several
  // directions, two moves in one pass, a move to the window's edge, rests,
  // and in editing mode the pointer out of the window and back.
  const Step steps[] = {{512, 384, false}, {-1, -1, false},   {530, 384, false}, {-1, -1, false},
                        {500, 370, false}, {-1, -1, false},   {-1, -1, false},   {1023, 384, false},
                        {-1, -1, false},   {-1, -1, false},   {512, 390, false}, {-1, -1, false},
                        {600, 500, false}, {1300, 900, true}, {-1, -1, false},   {300, 200, false}};
  const int editFrom = 12;
  Passes runs[2];
  std::vector<int> pointers[2];
  for (int compat = 0; compat < 2; ++compat) {
    world::reset();
    resetInput();
    if (compat) sdlInput::behaveLikeCompat();
    startSdlInput();
    EXPECT_EQ(sdlIsCompat(), compat == 1);
    int n = 0;
    for (const Step& step : steps) {
      if (n++ == editFrom) interactionMode = EditMode;
      if (step.leave)
        sdlInput::leaveWindow(step.x, step.y);
      else if (step.x >= 0)
        sdlInput::movePointer(step.x, step.y);
      if (step.x == 500) sdlInput::movePointer(498, 371);
      runs[compat].push_back(pass());
      pointers[compat].push_back(mouseX);
      pointers[compat].push_back(mouseY);
    }
  }
  EXPECT_EQ(runs[1], runs[0]);
  // Picking reads the pointer: out of the window it stays where it left.
  EXPECT_EQ(pointers[1], pointers[0]);
  EXPECT_EQ(pointers[0][2 * 13], 600);
  EXPECT_EQ(pointers[0][2 * 14 + 1], 500);
  // The classic run itself: the first motion carries the absolute position.
  ASSERT_FALSE(runs[0][0].empty());
  EXPECT_EQ(runs[0][0][0], move(512, 384));
  EXPECT_EQ(runs[0][7], std::vector<Sampled>{move(511, 0)});
}

}  // namespace

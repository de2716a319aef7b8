// The scripted SDL input stand-in (see sdlInput.h). The entry points keep
// the C linkage and signatures of SDL's own declarations.
#include "tests/seam/sdlInput.h"

#include <cstring>
#include <deque>

namespace {

struct InputState {
  int pointerX = 0, pointerY = 0;      // where the user's pointer is now
  Uint8 buttons = 0;                   // buttons the user holds now
  int sampledX = 0, sampledY = 0;      // position as of the last pump
  Uint8 sampledButtons = 0;            // buttons as of the last pump
  int relativeX = 0, relativeY = 0;    // motion pumped since the last relative read
  std::deque<SDL_Event> arriving;      // events that reach SDL at the next pump
  std::deque<SDL_Event> pumped;        // events waiting to be polled
  Uint8 keys[SDLK_LAST] = {};
  std::vector<sdlInput::Warp> warps;
  std::vector<std::string> calls;
  bool compat = false;                 // behave like sdl12-compat
  bool moved = false;                  // a motion event has been reported
};

InputState state;

SDL_Event motionEvent(int x, int y, int xrel, int yrel) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.motion.type = SDL_MOUSEMOTION;
  event.motion.x = Uint16(x);
  event.motion.y = Uint16(y);
  event.motion.xrel = Sint16(xrel);
  event.motion.yrel = Sint16(yrel);
  return event;
}

}  // namespace

namespace sdlInput {

void reset() { state = InputState(); }

void movePointer(int x, int y) { queueMotion(x, y, x - state.pointerX, y - state.pointerY); }

void queueMotion(int x, int y, int xrel, int yrel) {
  // sdl12-compat measures no motion for the first event it reports.
  if (state.compat && !state.moved) xrel = yrel = 0;
  state.moved = true;
  state.arriving.push_back(motionEvent(x, y, xrel, yrel));
  state.pointerX = x;
  state.pointerY = y;
}

void behaveLikeCompat() { state.compat = true; }

void leaveWindow(int x, int y) {
  // sdl12-compat first reports a motion to the window's edge; classic SDL
  // reports only the loss of the mouse focus.
  if (state.compat) {
    const int edgeX = x < 0 ? 0 : x > 1023 ? 1023 : x, edgeY = y < 0 ? 0 : y > 767 ? 767 : y;
    state.arriving.push_back(motionEvent(edgeX, edgeY, 0, 0));
  }
  SDL_Event focus;
  std::memset(&focus, 0, sizeof focus);
  focus.active.type = SDL_ACTIVEEVENT;
  focus.active.gain = 0;
  focus.active.state = SDL_APPMOUSEFOCUS;
  state.arriving.push_back(focus);
  state.pointerX = x;
  state.pointerY = y;
}

void queueEvent(const SDL_Event& event) { state.arriving.push_back(event); }

void holdButtons(Uint8 mask) { state.buttons = mask; }

void setKey(SDLKey key, bool down) { state.keys[key] = down ? 1 : 0; }

int pointerX() { return state.pointerX; }
int pointerY() { return state.pointerY; }
const std::vector<Warp>& warps() { return state.warps; }
const std::vector<std::string>& calls() { return state.calls; }
int eventsWaiting() { return int(state.pumped.size()); }

}  // namespace sdlInput

void SDL_PumpEvents(void) {
  state.calls.push_back("SDL_PumpEvents");
  for (const SDL_Event& event : state.arriving) {
    if (event.type == SDL_MOUSEMOTION) {
      state.sampledX = event.motion.x;
      state.sampledY = event.motion.y;
      state.relativeX += event.motion.xrel;
      state.relativeY += event.motion.yrel;
    }
    state.pumped.push_back(event);
  }
  state.arriving.clear();
  state.sampledButtons = state.buttons;
}

Uint8 SDL_GetMouseState(int* x, int* y) {
  state.calls.push_back("SDL_GetMouseState");
  if (x != nullptr) *x = state.sampledX;
  if (y != nullptr) *y = state.sampledY;
  return state.sampledButtons;
}

Uint8 SDL_GetRelativeMouseState(int* x, int* y) {
  state.calls.push_back("SDL_GetRelativeMouseState");
  if (x != nullptr) *x = state.relativeX;
  if (y != nullptr) *y = state.relativeY;
  state.relativeX = state.relativeY = 0;
  return state.sampledButtons;
}

int SDL_PeepEvents(SDL_Event* events, int numevents, SDL_eventaction action, Uint32 mask) {
  state.calls.push_back("SDL_PeepEvents");
  // Only peeking at every kind of event is asked for.
  if (action != SDL_PEEKEVENT || mask != SDL_ALLEVENTS) return -1;
  int n = 0;
  for (const SDL_Event& event : state.pumped) {
    if (n == numevents) break;
    events[n++] = event;
  }
  return n;
}

int SDL_PollEvent(SDL_Event* event) {
  state.calls.push_back("SDL_PollEvent");
  if (state.pumped.empty()) return 0;
  if (event != nullptr) {
    *event = state.pumped.front();
    state.pumped.pop_front();
  }
  return 1;
}

void SDL_WarpMouse(Uint16 x, Uint16 y) {
  state.calls.push_back("SDL_WarpMouse");
  state.warps.push_back({x, y});
  if (x == state.pointerX && y == state.pointerY) return;
  // sdl12-compat reports the motion a warp causes as no motion at all.
  if (state.compat) sdlInput::queueMotion(x, y, 0, 0);
  else sdlInput::queueMotion(x, y, x - state.pointerX, y - state.pointerY);
}

const SDL_version* SDL_Linked_Version(void) {
  // Classic SDL 1.2 ended at 1.2.15; sdl12-compat reports 1.2.50 and later.
  static SDL_version version;
  version.major = 1;
  version.minor = 2;
  version.patch = state.compat ? 60 : 15;
  return &version;
}

Uint8* SDL_GetKeyState(int* numkeys) {
  state.calls.push_back("SDL_GetKeyState");
  if (numkeys != nullptr) *numkeys = SDLK_LAST;
  return state.keys;
}

// The scripted SDL input stand-in (see sdlInput.h). The entry points keep
// the C linkage and signatures of SDL's own declarations.
#include "tests/seam/sdlInput.h"

#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <deque>
#include <set>

namespace {

struct InputState {
  int pointerX = 0, pointerY = 0;     // where the user's pointer is now
  Uint8 buttons = 0;                  // buttons the user holds now
  int sampledX = 0, sampledY = 0;     // position as of the last pump
  Uint8 sampledButtons = 0;           // buttons as of the last pump
  int relativeX = 0, relativeY = 0;   // motion pumped since the last relative read
  std::deque<SDL_Event> arriving;     // events that reach SDL at the next pump
  std::deque<SDL_Event> pumped;       // events waiting to be polled
  std::deque<SDL_Event> duringDrain;  // events that reach SDL at the next poll
  Uint8 keys[SDLK_LAST] = {};
  std::vector<sdlInput::Warp> warps;
  std::vector<std::string> calls;
  bool compat = false;                 // behave like sdl12-compat
  bool moved = false;                  // a motion event has been reported
  std::set<int> keysDownInX;           // the keys the X server says are down
  Uint8 arrivingKeys[SDLK_LAST] = {};  // key state as of the next pump
};

InputState state;

SDL_Event keyEvent(SDLKey key, bool down) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  return event;
}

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

void setKey(SDLKey key, bool down) {
  state.arrivingKeys[key] = down ? 1 : 0;
  state.arriving.push_back(keyEvent(key, down));
  if (down)
    state.keysDownInX.insert(key);
  else
    state.keysDownInX.erase(key);
}

void tapKey(SDLKey key) {
  state.arriving.push_back(keyEvent(key, true));
  state.arriving.push_back(keyEvent(key, false));
}

void tapButton(Uint8 button) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.button.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = button;
  event.button.state = SDL_PRESSED;
  state.arriving.push_back(event);
  event.button.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  state.arriving.push_back(event);
}

void tapButtonDuringDrain(Uint8 button) {
  tapButton(button);
  for (int i = 0; i < 2; ++i) {
    state.duringDrain.push_front(state.arriving.back());
    state.arriving.pop_back();
  }
}

void focusWithKeyHeld(SDLKey key, bool pressLater) {
  state.keysDownInX.insert(key);
  SDL_Event focus;
  std::memset(&focus, 0, sizeof focus);
  focus.active.type = SDL_ACTIVEEVENT;
  focus.active.gain = 0;
  focus.active.state = SDL_APPINPUTFOCUS;
  state.arriving.push_back(focus);  // the other window took the keyboard
  // sdl12-compat reports the key when the pointer comes in, before the focus.
  if (state.compat && !pressLater) repeatHeldKey(key);
  focus.active.gain = 1;
  state.arriving.push_back(focus);
  if (!state.compat) state.arrivingKeys[key] = 1;
}

void repeatHeldKey(SDLKey key) {
  state.arrivingKeys[key] = 1;
  state.arriving.push_back(keyEvent(key, true));
}

void releaseHeldKey(SDLKey key) { setKey(key, false); }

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
  std::memcpy(state.keys, state.arrivingKeys, sizeof state.keys);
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
  state.pumped.insert(state.pumped.end(), state.duringDrain.begin(), state.duringDrain.end());
  state.duringDrain.clear();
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
  if (state.compat)
    sdlInput::queueMotion(x, y, 0, 0);
  else
    sdlInput::queueMotion(x, y, x - state.pointerX, y - state.pointerY);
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

// The window's X display, as SDL 1.2 on X11 gives it: a display the X
// stand-ins below recognise.
static int standInDisplay;

int SDL_GetWMInfo(SDL_SysWMinfo* info) {
  state.calls.push_back("SDL_GetWMInfo");
  info->subsystem = SDL_SYSWM_X11;
  info->info.x11.display = reinterpret_cast<Display*>(&standInDisplay);
  return 1;
}

// The bound keys' X symbols; the key code of entry i is 8 + i (X key codes
// start at 8). Other symbols have no key here.
static const struct {
  KeySym symbol;
  SDLKey key;
} xKeys[] = {{XK_Left, SDLK_LEFT},     {XK_Right, SDLK_RIGHT},  {XK_Down, SDLK_DOWN},   {XK_Up, SDLK_UP},
             {XK_minus, SDLK_MINUS},   {XK_0, SDLK_0},          {XK_space, SDLK_SPACE}, {XK_Prior, SDLK_PAGEUP},
             {XK_Next, SDLK_PAGEDOWN}, {XK_Escape, SDLK_ESCAPE}};

KeyCode XKeysymToKeycode(Display* display, KeySym symbol) {
  if (display != reinterpret_cast<Display*>(&standInDisplay)) return 0;
  for (size_t i = 0; i < sizeof xKeys / sizeof xKeys[0]; ++i) {
    if (xKeys[i].symbol == symbol) return KeyCode(8 + i);
  }
  return 0;
}

int XQueryKeymap(Display* display, char keys[32]) {
  state.calls.push_back("XQueryKeymap");
  std::memset(keys, 0, 32);
  if (display != reinterpret_cast<Display*>(&standInDisplay)) return 0;
  for (size_t i = 0; i < sizeof xKeys / sizeof xKeys[0]; ++i) {
    const int code = int(8 + i);
    if (state.keysDownInX.count(xKeys[i].key)) keys[code / 8] = char(keys[code / 8] | (1 << (code % 8)));
  }
  return 1;
}

// The round trip that step mode makes (app/pace.cpp) before the next pass
// samples its input.
int XSync(Display* display, Bool) {
  state.calls.push_back(display == reinterpret_cast<Display*>(&standInDisplay) ? "XSync" : "XSync on another display");
  return 1;
}

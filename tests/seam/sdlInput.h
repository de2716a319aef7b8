// A scripted stand-in for SDL's event, mouse and keyboard entry points, for
// tests of input sampling. A test plays the user: it moves the pointer,
// holds buttons and keys and queues raw events; the stand-in hands them to
// the game as SDL 1.2 would and records what the game asks of it.
//
// It behaves like classic SDL 1.2 on X11: what the user does reaches the
// game at the next SDL_PumpEvents (events, pointer position and buttons
// alike), and SDL_WarpMouse causes exactly one motion event with the true
// relative motion at the next pump, or none when the pointer is already there.
// SDL_PollEvent hands out pumped events only, so a warp's motion arrives in
// the next pass, as it does on a real X server unless the server is quick.
#pragma once

#include <SDL/SDL.h>

#include <string>
#include <vector>

namespace sdlInput {

struct Warp {
  int x, y;
};

// Back to the start: pointer at (0, 0), no button, no key, no event queued,
// nothing recorded.
void reset();

// The user moves the pointer to (x, y): a motion event with the relative
// motion from the last position waits for the next pump.
void movePointer(int x, int y);
// Queues a motion event exactly as given (for motions no pointer move explains)
// and puts the pointer at (x, y).
void queueMotion(int x, int y, int xrel, int yrel);
// From now on behave like sdl12-compat (the SDL 1.2 interface over SDL 2):
// SDL_Linked_Version says 1.2.60, the first motion event and the motion of
// every warp report no relative motion.
void behaveLikeCompat();
// The user moves the pointer out of the 1024 x 768 window to (x, y), as each
// library reports it (sdl12-compat: a motion to the window's edge, then the
// loss of the mouse focus; classic: the loss of the focus alone).
void leaveWindow(int x, int y);
// Queues any event exactly as given, e.g. SDL_QUIT.
void queueEvent(const SDL_Event& event);
// Buttons held from now on, as an SDL_BUTTON mask.
void holdButtons(Uint8 mask);
// The user holds or releases a key in the window: the key state changes and
// a key event waits for the next pump.
void setKey(SDLKey key, bool down);
// The user presses and releases a key between two pumps: both events wait,
// the key state is up before and after.
void tapKey(SDLKey key);
// The same for a button (SDL_BUTTON_LEFT, ...).
void tapButton(Uint8 button);
// A button tapped while the game drains its events: the two events reach
// SDL at the next SDL_PollEvent, which pumps as SDL's own does.
void tapButtonDuringDrain(Uint8 button);
// The window gets the keyboard while the user holds `key` down in another
// window, as each library reports it, after the loss of the keyboard to
// that window: classic SDL puts the key into its key state with no event;
// sdl12-compat reports a press before the gain of the input focus (when the
// pointer comes in), or (`pressLater`) only with the first repeat of the X
// server at a later pump. Either way the X server reports the key down from
// now on.
void focusWithKeyHeld(SDLKey key, bool pressLater);
// sdl12-compat's key press of the first repeat of a key held since before
// the focus came (see focusWithKeyHeld).
void repeatHeldKey(SDLKey key);
// The user lets go of a key held since before the focus came.
void releaseHeldKey(SDLKey key);

// Where the pointer really is (after the user's moves and the game's warps).
int pointerX();
int pointerY();
// Every SDL_WarpMouse call, in order.
const std::vector<Warp>& warps();
// The names of the stand-in entry points called, in order.
const std::vector<std::string>& calls();
// Events pumped but not yet polled.
int eventsWaiting();

}  // namespace sdlInput

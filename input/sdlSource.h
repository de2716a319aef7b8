// The input source of the real game: SDL 1.2's events, pointer, buttons and keys.
// The browser build gives the same interface from the page's input
// (input/browserSource.cpp).
#pragma once

struct InputSource;

// Called once after the window is open: tells which SDL 1.2 is loaded (the
// classic library or sdl12-compat) and forgets any earlier pointer position.
void startSdlInput();
// The source itself; startSdlInput first.
const InputSource* sdlInputSource();
// True when the loaded SDL 1.2 is sdl12-compat (the SDL 1.2 interface over SDL 2).
bool sdlIsCompat();
// Outside the passes (a demo playing back, the last picture held, the
// pause): pumps and drains every waiting event, noting the requests and
// which keys are down, and dropping the rest, motion included. True when
// Escape counts as pressed: held, or pressed and released among these events.
bool drainSdlEvents();
// Forgets the presses latched for the next pass, for a game that resumes
// after a pause: what was pressed while it stood still does not act.
void forgetSdlPresses();
// What a save holds of the source: where the game last saw the pointer, and
// whether a warp it asked for has not brought its motion yet (the warp back
// to the window centre while walking).
void sdlPointerForSave(int* x, int* y, bool* warpPending);
// A continued game's input starts as a game resumes from the pause: the
// pointer is sent to (x, y), where the save says it was; the motions of the
// window's opening and of that warp are drained and dropped (waiting with
// `pause` while the warp has not arrived), the presses made so far are
// forgotten, and a warp back that was pending is asked for again.
void resumeSdlPointer(int x, int y, bool warpBack, void (*pause)(unsigned milliseconds));
// Between two passes of a live game: whether F5 was pressed since the last
// pass (pumping the events, taking none). A press found here is a save of
// the game as the last pass left it, and does not ask again in the pass
// that drains it.
bool takeSaveKeyBetweenPasses();

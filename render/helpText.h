// The text of the help: the controls, as the README's table has them
// (input, then what it does while walking, editing and in object mode), and
// the title that names the mode. The desktop draws it (render/overlay.cpp);
// the browser's page shows it in its own HTML (app/browserKeys.cpp hands it
// over), with its own keys in the rows of the keys the browser keeps.
#pragma once

#include "app/gameState.h"

struct ControlRow {
  const char* input;
  const char* walking;
  const char* editing;
  const char* object;
};
inline constexpr ControlRow helpRows[] = {
    {"Input", "Walking", "Editing", "Object"},
    {"left button pressed", "start editing", "back to walking", "back to walking"},
    {"right button pressed", "new player shape", "new player shape", "new player shape"},
    {"mouse motion", "walk (push)", "pointer moves; picks cell and object", "pointer moves; picks cell and object"},
    {"arrow keys, held", "walk in the arrow's direction", "move the object under the pointer",
     "move the selected object"},
    {"minus key held", "—",
     "turn the object under the pointer by +5° per frame, or raise the land at the pointer (small)", "—"},
    {"zero key held", "—", "turn the object by −5° per frame, or lower the land at the pointer (small)", "—"},
    {"Space held", "—", "object under the pointer: object mode; else smooth the land around the pointer",
     "back to editing"},
    {"Page Up held", "raise the land at the pointer", "same", "same"},
    {"Page Down held", "lower the land at the pointer", "same", "same"},
    {"Escape", "quit", "quit", "quit"},
    {"F1 or H", "show or hide this help", "same", "same"},
    {"P", "pause or go on", "same", "same"},
    {"F12", "save a screenshot", "same", "same"},
    {"C", "calm picture on or off (no blinking, shaking or flashes)", "same", "same"},
    {"F5", "save the game", "same", "same"},
};

// Every key that the game or its page gives a meaning, in one list, so that
// a key given a new use is checked against all the others
// (tests/unit/render/keysTest.cpp): its name as the help writes it, where it
// acts, and what it does. The browser hands the keys that act in the page to
// the page at start (app/browserKeys.cpp, Module.quarrowKeyUse), for its key
// table.
enum KeyPlace : unsigned { OnDesktop = 1, InPage = 2, Everywhere = OnDesktop | InPage };
struct KeyUse {
  const char* key;
  unsigned where;  // KeyPlace bits
  const char* does;
};
inline constexpr KeyUse allKeys[] = {
    // The game's ten bound keys, held and recorded in demos (input/inputSource.h).
    {"Left", Everywhere, "walk left; move the object"},
    {"Right", Everywhere, "walk right; move the object"},
    {"Down", Everywhere, "walk back; move the object"},
    {"Up", Everywhere, "walk on; move the object"},
    {"minus", Everywhere, "turn the object, or raise the land a little"},
    {"0", Everywhere, "turn the object back, or lower the land a little"},
    {"Space", Everywhere, "object mode, or smooth the land"},
    {"Page Up", Everywhere, "raise the land"},
    {"Page Down", Everywhere, "lower the land"},
    {"Escape", Everywhere, "quit; in the page, let go of the mouse and pause"},
    // The keys the player keeps, never recorded (input/requests.h). The
    // browser keeps F1 and F12 for itself: the page has H and F2.
    {"F1", OnDesktop, "show or hide the help"},
    {"H", Everywhere, "show or hide the help"},
    {"P", Everywhere, "pause or go on"},
    {"F12", OnDesktop, "save a screenshot"},
    {"F2", InPage, "save a screenshot"},
    {"F", InPage, "fullscreen on or off"},
    {"C", Everywhere, "calm picture on or off"},
    // Saving the game (demo/save.h), never recorded either; the page's
    // key for it is yet to be chosen.
    {"F5", OnDesktop, "save the game"},
};

inline constexpr const char* helpTitle = "Quarrow controls. Mode: ";
inline constexpr const char* helpModeNames[modeCount] = {"Walking", "Editing", "Object"};  // by interactionMode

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
};

inline constexpr const char* helpTitle = "Quarrow controls. Mode: ";
inline constexpr const char* helpModeNames[modeCount] = {"Walking", "Editing", "Object"};  // by interactionMode

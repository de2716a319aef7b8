// The two command queues that carry a pass's input to its effects:
// sampling fills inputQueue, translation turns it into actionQueue, and the
// world update applies and empties actionQueue. Both are emptied within the
// pass that filled them.
#pragma once

#include <cstdint>

enum CommandType : int32_t {
  InLeftClick = 0,   // left button went down
  InRightClick = 1,  // right button went down
  InMouseMove = 2,   // two ints: relative x, y in pixels (WalkMode only)
  InKeyLeft = 3,     // keys held this pass, no arguments
  InKeyRight = 4,
  InKeyDown = 5,
  InKeyUp = 6,
  InKeyMinus = 7,
  InKeyZero = 8,
  InKeySpace = 9,
  InKeyPageUp = 10,
  InKeyPageDown = 11,
  InKeyEscape = 12,
  ActMoveEntityX = 13,    // float: delta in render units for the selected entity's x
  ActMoveEntityZ = 14,    // float: delta for its z
  ActImpulseX = 15,       // float: impulse in world units
  ActImpulseZ = 16,       // float: impulse in world units
  ActRaiseTerrain = 17,   // "fi": amount, radius in cells
  ActSmoothTerrain = 18,  // "fiii": unused float, radius, column (-1: cursor), row
  ActQuit = 19,           // no arguments
};

struct CommandArg {
  float floatValue;  // value of an argument pushed as a float
  int32_t intValue;  // value of an argument pushed as an int
  CommandArg* next;  // following argument, or none
  CommandArg* tail;  // in a command's first argument: its last argument
};

struct Command {
  CommandArg* args;  // first argument, or none
  Command* next;     // following command, or none
  Command* tail;     // in a queue head: the last command (the head itself when empty)
  int32_t type;      // CommandType code
};

// A queue is its head: next is the first command, tail the last.
typedef Command CommandQueue;

extern CommandQueue* inputQueue;   // input commands of the current pass; created by initGame
extern CommandQueue* actionQueue;  // action commands of the current pass; created by initGame

// Returns a new, empty queue owned by the caller.
CommandQueue* newCommandQueue();
// Appends a command of `type` whose `count` arguments hold the ints that follow.
void pushInts(CommandQueue* queue, int32_t type, int count, ...);
// Appends a command whose `count` arguments hold the doubles that follow, rounded to float.
void pushFloats(CommandQueue* queue, int32_t type, int count, ...);
// Appends a command whose arguments follow the first `count` letters of `format`:
// 'f' takes a double (stored as float), 'i' an int; any other letter takes nothing.
// The read stops early at the format's NUL.
void pushFormatted(CommandQueue* queue, int32_t type, const char* format, int count, ...);
// Frees every command and argument; the queue stays usable.
void clear(CommandQueue* queue);

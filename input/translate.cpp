// What the input of a pass means: each input command becomes actions in
// actionQueue, or a direct change of mode, player shape or entity angle,
// according to interactionMode at the moment the command is reached.
#include "input/translate.h"

#include "app/gameState.h"
#include "input/commandQueue.h"
#include "shapes/entities.h"
#include "sim/picking.h"

// The commands that mean the same in every mode; returns false for the others.
static bool translateShared(const Command* command) {
  switch (command->type) {
    case InLeftClick:
      // From either editing mode a click goes straight back to walking.
      interactionMode = interactionMode == WalkMode ? EditMode : WalkMode;
      return true;
    case InRightClick:
      ++playerShapeSeed;
      buildPlayer();
      return true;
    case InKeyPageUp:
      pushFormatted(actionQueue, ActRaiseTerrain, "fi", 2, 2.0, 3);
      return true;
    case InKeyPageDown:
      pushFormatted(actionQueue, ActRaiseTerrain, "fi", 2, -2.0, 3);
      return true;
    case InKeyEscape:
      pushInts(actionQueue, ActQuit, 0);
      return true;
    default:
      return false;
  }
}

// Called by the main loop once per pass, between sampling and the world
// update. Picks first, so every command of the pass sees the same entity and
// cursor cell; writes selectedEntity, cursorVertex (through picking also
// cursorCol, cursorRow), interactionMode, playerShapeSeed and entity angles,
// fills actionQueue and empties inputQueue.
void translateInput() {
  selectedEntity = pickEntity();
  cursorVertex = pickCursorCell();
  for (const Command* command = inputQueue->next; command != nullptr; command = command->next) {
    if (translateShared(command)) continue;
    // A mode changed by an earlier command of this pass already applies here.
    if (interactionMode == WalkMode) {
      translateWalk(command);
    } else if (interactionMode == EditMode) {
      translateEdit(command);
    } else {
      translateObject(command);
    }
  }
  clear(inputQueue);
}

// Pushes the entity move of an arrow key, shared by both editing modes.
// Returns false for any other command.
static bool translateEntityMove(const Command* command) {
  switch (command->type) {
    case InKeyLeft:
      pushFloats(actionQueue, ActMoveEntityX, 1, -1.0);
      return true;
    case InKeyRight:
      pushFloats(actionQueue, ActMoveEntityX, 1, 1.0);
      return true;
    case InKeyDown:
      pushFloats(actionQueue, ActMoveEntityZ, 1, 1.0);
      return true;
    case InKeyUp:
      pushFloats(actionQueue, ActMoveEntityZ, 1, -1.0);
      return true;
    default:
      return false;
  }
}

// Walking: pointer motion and arrows push the player. World offsets run
// opposite to the screen, so Left is +x and Up is +z.
void translateWalk(const Command* command) {
  switch (command->type) {
    case InMouseMove: {
      const int dx = command->args->intValue;
      const int dy = command->args->next->intValue;
      pushFloats(actionQueue, ActImpulseX, 1, double(float(2.0 * dx)));
      pushFloats(actionQueue, ActImpulseZ, 1, double(float(2.0 * dy)));
      break;
    }
    case InKeyLeft:
      pushFloats(actionQueue, ActImpulseX, 1, 50.0);
      break;
    case InKeyRight:
      pushFloats(actionQueue, ActImpulseX, 1, -50.0);
      break;
    case InKeyDown:
      pushFloats(actionQueue, ActImpulseZ, 1, -50.0);
      break;
    case InKeyUp:
      pushFloats(actionQueue, ActImpulseZ, 1, 50.0);
      break;
    default:
      break;
  }
}

// Turns the entity under the pointer by `degrees` at once, or queues a
// terrain change of `amount` with radius 1 at the cursor when there is none.
static void turnOrRaise(double degrees, double amount) {
  if (selectedEntity != nullptr) {
    selectedEntity->angle = float(double(selectedEntity->angle) + degrees);
  } else if (cursorVertex != nullptr) {
    pushFormatted(actionQueue, ActRaiseTerrain, "fi", 2, amount, 1);
  }
}

// Editing the land and choosing an entity: arrows move the entity under the
// pointer, minus and zero turn it or shape the land, Space takes the entity
// into ObjectMode or smooths the land around the cursor.
void translateEdit(const Command* command) {
  if (translateEntityMove(command)) return;
  switch (command->type) {
    case InKeyMinus:
      turnOrRaise(5.0, 2.0);
      break;
    case InKeyZero:
      turnOrRaise(-5.0, -2.0);
      break;
    case InKeySpace:
      if (selectedEntity != nullptr) {
        interactionMode = ObjectMode;
      } else if (cursorVertex != nullptr) {
        // Column -1 stands for the cursor cell.
        pushFormatted(actionQueue, ActSmoothTerrain, "fiii", 4, 2.0, 3, -1, -1);
      }
      break;
    default:
      break;
  }
}

// Holding an entity: arrows move it, Space gives it back to EditMode.
void translateObject(const Command* command) {
  if (translateEntityMove(command)) return;
  if (command->type == InKeySpace) interactionMode = EditMode;
}

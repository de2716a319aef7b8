// Input translation: what each input command means in each mode.
#include <gtest/gtest.h>

#include "input/translate.h"
#include "sim/motion.h"
#include "tests/unit/sim/worldFixture.h"

using world::Expected;

namespace {

// Queues input commands by hand, runs translateInput once or over several frames, and checks what
// comes out: the actions queued, the interaction mode, the player seed and the angle of the entity
// under the pointer. A table of bindings covers single commands in the walking, editing and object
// modes, and the tests after it cover picking, held keys and several commands in one frame. The
// state under test is global, so the fixture resets the world and builds land before a test, and
// clears the entities after it. The mode has to be set before translateInput runs, since it
// decides what a command means.
class Translate : public ::testing::Test {
protected:
  // The reset comes first, so the land is built in a fresh world. The table relies on this start:
  // a row without a right click expects the player seed to be 1008 still.
  void SetUp() override {
    world::reset();
    world::buildLand();
  }
  void TearDown() override { world::clearEntities(); }
};

// One row of the table: a starting mode, one command and what lies under the pointer, then the
// state expected after a single translateInput.
struct Binding {
  const char* name;
  int mode;
  int32_t input;
  bool entityUnderPointer;
  // In the order they are queued. An empty list means that the command must queue nothing, as when
  // it changes the mode, the seed or an angle directly.
  std::vector<Expected> actions;
  int modeAfter;
  float angleAfter;  // of the entity under the pointer, which starts at 0
  int seedAfter;
};

// The letters give the argument types in order, f for a float and i for an integer, so "fi" goes
// with 2.0 and 3. Page up expects this same action in all three modes, while minus over bare land
// in EditMode has 1 as its last argument.
const Expected raiseCursor{ActRaiseTerrain, "fi", {2.0, 3}};
const Expected lowerCursor{ActRaiseTerrain, "fi", {-2.0, 3}};
const Expected quit{ActQuit, "", {}};

// Arrows change sign as well as action between modes: left is an impulse of +50 along x when
// walking but a move of -1 when editing. In EditMode, minus and zero turn an entity by 5 or -5
// with no action queued, and over bare land they queue a terrain change instead. An arrow there
// queues its move even with no entity under the pointer. The shared actions above must stay
// defined before this table, which copies them during static initialisation.
const std::vector<Binding> bindings = {
    // Walking.
    {"walk_left_click", WalkMode, InLeftClick, false, {}, EditMode, 0, 1008},
    {"walk_right_click", WalkMode, InRightClick, false, {}, WalkMode, 0, 1009},
    {"walk_mouse_move",
     WalkMode,
     InMouseMove,
     false,
     {{ActImpulseX, "f", {6}}, {ActImpulseZ, "f", {-14}}},
     WalkMode,
     0,
     1008},
    {"walk_left", WalkMode, InKeyLeft, false, {{ActImpulseX, "f", {50}}}, WalkMode, 0, 1008},
    {"walk_right", WalkMode, InKeyRight, false, {{ActImpulseX, "f", {-50}}}, WalkMode, 0, 1008},
    {"walk_down", WalkMode, InKeyDown, false, {{ActImpulseZ, "f", {-50}}}, WalkMode, 0, 1008},
    {"walk_up", WalkMode, InKeyUp, false, {{ActImpulseZ, "f", {50}}}, WalkMode, 0, 1008},
    {"walk_minus", WalkMode, InKeyMinus, true, {}, WalkMode, 0, 1008},
    {"walk_zero", WalkMode, InKeyZero, true, {}, WalkMode, 0, 1008},
    {"walk_space", WalkMode, InKeySpace, true, {}, WalkMode, 0, 1008},
    {"walk_page_up", WalkMode, InKeyPageUp, false, {raiseCursor}, WalkMode, 0, 1008},
    {"walk_page_down", WalkMode, InKeyPageDown, false, {lowerCursor}, WalkMode, 0, 1008},
    {"walk_escape", WalkMode, InKeyEscape, false, {quit}, WalkMode, 0, 1008},
    // Editing.
    {"edit_left_click", EditMode, InLeftClick, false, {}, WalkMode, 0, 1008},
    {"edit_right_click", EditMode, InRightClick, false, {}, EditMode, 0, 1009},
    {"edit_mouse_move", EditMode, InMouseMove, false, {}, EditMode, 0, 1008},
    {"edit_left", EditMode, InKeyLeft, true, {{ActMoveEntityX, "f", {-1}}}, EditMode, 0, 1008},
    {"edit_right", EditMode, InKeyRight, true, {{ActMoveEntityX, "f", {1}}}, EditMode, 0, 1008},
    {"edit_down", EditMode, InKeyDown, true, {{ActMoveEntityZ, "f", {1}}}, EditMode, 0, 1008},
    {"edit_up", EditMode, InKeyUp, true, {{ActMoveEntityZ, "f", {-1}}}, EditMode, 0, 1008},
    {"edit_left_bare_land", EditMode, InKeyLeft, false, {{ActMoveEntityX, "f", {-1}}}, EditMode, 0, 1008},
    {"edit_minus_entity", EditMode, InKeyMinus, true, {}, EditMode, 5, 1008},
    {"edit_minus_land", EditMode, InKeyMinus, false, {{ActRaiseTerrain, "fi", {2.0, 1}}}, EditMode, 0, 1008},
    {"edit_zero_entity", EditMode, InKeyZero, true, {}, EditMode, -5, 1008},
    {"edit_zero_land", EditMode, InKeyZero, false, {{ActRaiseTerrain, "fi", {-2.0, 1}}}, EditMode, 0, 1008},
    {"edit_space_entity", EditMode, InKeySpace, true, {}, ObjectMode, 0, 1008},
    {"edit_space_land", EditMode, InKeySpace, false, {{ActSmoothTerrain, "fiii", {2.0, 3, -1, -1}}}, EditMode, 0, 1008},
    {"edit_page_up", EditMode, InKeyPageUp, true, {raiseCursor}, EditMode, 0, 1008},
    {"edit_page_down", EditMode, InKeyPageDown, true, {lowerCursor}, EditMode, 0, 1008},
    {"edit_escape", EditMode, InKeyEscape, false, {quit}, EditMode, 0, 1008},
    // Holding an entity.
    {"object_left_click", ObjectMode, InLeftClick, true, {}, WalkMode, 0, 1008},
    {"object_right_click", ObjectMode, InRightClick, true, {}, ObjectMode, 0, 1009},
    {"object_mouse_move", ObjectMode, InMouseMove, true, {}, ObjectMode, 0, 1008},
    {"object_left", ObjectMode, InKeyLeft, true, {{ActMoveEntityX, "f", {-1}}}, ObjectMode, 0, 1008},
    {"object_right", ObjectMode, InKeyRight, true, {{ActMoveEntityX, "f", {1}}}, ObjectMode, 0, 1008},
    {"object_down", ObjectMode, InKeyDown, true, {{ActMoveEntityZ, "f", {1}}}, ObjectMode, 0, 1008},
    {"object_up", ObjectMode, InKeyUp, true, {{ActMoveEntityZ, "f", {-1}}}, ObjectMode, 0, 1008},
    {"object_minus", ObjectMode, InKeyMinus, true, {}, ObjectMode, 0, 1008},
    {"object_zero", ObjectMode, InKeyZero, true, {}, ObjectMode, 0, 1008},
    {"object_minus_land", ObjectMode, InKeyMinus, false, {}, ObjectMode, 0, 1008},
    {"object_space", ObjectMode, InKeySpace, true, {}, EditMode, 0, 1008},
    {"object_page_up", ObjectMode, InKeyPageUp, true, {raiseCursor}, ObjectMode, 0, 1008},
    {"object_page_down", ObjectMode, InKeyPageDown, true, {lowerCursor}, ObjectMode, 0, 1008},
    {"object_escape", ObjectMode, InKeyEscape, true, {quit}, ObjectMode, 0, 1008},
};

class Bindings : public Translate, public ::testing::WithParamInterface<Binding> {};

TEST_P(Bindings, TranslateAsTheTableSays) {
  const Binding& binding = GetParam();
  interactionMode = binding.mode;
  // A null entity stands for bare land and skips the angle check below. The world keeps the
  // entity, and TearDown clears it.
  Entity* entity = binding.entityUnderPointer ? world::placeEntity(0, 0, 0, 0) : nullptr;
  if (binding.input == InMouseMove) {
    // The 2 is the number of arguments that follow, here the mouse steps 3 and -7. Walking doubles
    // them into impulses of 6 and -14; the other two modes ignore them.
    pushInts(inputQueue, InMouseMove, 2, 3, -7);
  } else {
    pushInts(inputQueue, binding.input, 0);
  }
  translateInput();
  world::expectQueue(actionQueue, binding.actions);
  EXPECT_EQ(interactionMode, binding.modeAfter);
  EXPECT_EQ(playerShapeSeed, binding.seedAfter);
  if (entity != nullptr) {
    EXPECT_EQ(entity->angle, binding.angleAfter);
  }
  // Only the right-click rows get here, with 1009.
  if (binding.seedAfter != 1008) {
    // The player was rebuilt at once, from the new seed.
    ASSERT_NE(playerMesh, nullptr);
    EXPECT_EQ(playerMesh->paletteSeed[0], binding.seedAfter);
    EXPECT_EQ(playerMesh->paletteSeed[1], binding.seedAfter);
  }
  // The queue starts with a head node, so a null next means that the command was consumed, even
  // where it had no effect.
  EXPECT_EQ(inputQueue->next, nullptr);
  clear(actionQueue);
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllModes, Bindings, ::testing::ValuesIn(bindings),
                         [](const ::testing::TestParamInfo<Binding>& info) { return std::string(info.param.name); });

TEST_F(Translate, PicksBeforeTranslatingEvenWithNoInput) {
  Entity* entity = world::placeEntity(0, 0, 0, 0);
  // Only the pointer position changes and no command is queued, so the pick can come only from
  // translateInput itself.
  mouseX = 612;  // column 52, row 50; the entity is 4.5 render units away
  translateInput();
  EXPECT_EQ(selectedEntity, entity);
  EXPECT_EQ(cursorCol, 52);
  EXPECT_EQ(cursorRow, 50);
  // The grid is indexed by row first, then column.
  EXPECT_EQ(cursorVertex, terrainGrid[50][52]);
  EXPECT_EQ(actionQueue->next, nullptr);
}

// A held key arrives as one command per frame and nothing filters the repeats, so the mode after
// release depends on the number of frames: five from EditMode end in ObjectMode.
TEST_F(Translate, SpaceHeldOverAnEntitySwitchesModeEveryFrame) {
  world::placeEntity(0, 0, 0, 0);
  interactionMode = EditMode;
  const int expected[] = {ObjectMode, EditMode, ObjectMode, EditMode, ObjectMode};
  for (int frame = 0; frame < 5; ++frame) {
    pushInts(inputQueue, InKeySpace, 0);
    translateInput();
    EXPECT_EQ(interactionMode, expected[frame]) << "frame " << frame;
    EXPECT_EQ(actionQueue->next, nullptr) << "frame " << frame;
    updateWorld();
  }
}

// With no entity to take hold of, Space leaves the mode alone and queues the same smoothing again
// in the next frame.
TEST_F(Translate, SpaceHeldOverBareLandSmoothsEveryFrame) {
  interactionMode = EditMode;
  for (int frame = 0; frame < 3; ++frame) {
    pushInts(inputQueue, InKeySpace, 0);
    translateInput();
    world::expectQueue(actionQueue, {{ActSmoothTerrain, "fiii", {2.0, 3, -1, -1}}});
    EXPECT_EQ(interactionMode, EditMode);
    updateWorld();
  }
}

struct SameFrame {
  int mode;
  int32_t arrow;
  int modeAfter;
  Expected action;
};

// The click and the arrow share one queue and one translateInput call. From WalkMode, the click
// switches to EditMode, so the left arrow becomes a move of -1 and not an impulse of 50.
TEST_F(Translate, AnArrowAfterAClickIsTranslatedInTheNewMode) {
  const SameFrame cases[] = {
      {WalkMode, InKeyLeft, EditMode, {ActMoveEntityX, "f", {-1}}},
      {EditMode, InKeyLeft, WalkMode, {ActImpulseX, "f", {50}}},
      {ObjectMode, InKeyUp, WalkMode, {ActImpulseZ, "f", {50}}},
  };
  for (const SameFrame& c : cases) {
    // Set anew for each case, because the click in the case before has changed it.
    interactionMode = c.mode;
    pushInts(inputQueue, InLeftClick, 0);
    pushInts(inputQueue, c.arrow, 0);
    translateInput();
    EXPECT_EQ(interactionMode, c.modeAfter);
    world::expectQueue(actionQueue, {c.action});
    clear(actionQueue);
  }
}

TEST_F(Translate, AModeChangeAppliesToTheRestOfTheFrameOnly) {
  world::placeEntity(0, 0, 0, 0);
  interactionMode = EditMode;
  // Space takes the entity into ObjectMode, where minus does nothing and
  // the second Space goes back to EditMode, where minus turns it.
  pushInts(inputQueue, InKeyMinus, 0);
  pushInts(inputQueue, InKeySpace, 0);
  pushInts(inputQueue, InKeyMinus, 0);
  pushInts(inputQueue, InKeySpace, 0);
  pushInts(inputQueue, InKeyMinus, 0);
  translateInput();
  EXPECT_EQ(interactionMode, EditMode);
  // The angle goes from 0 to 5, stays at 5 in ObjectMode, then reaches 10. Reading the mode just
  // once per frame would give 15.
  EXPECT_EQ(entities[0]->angle, 10);
}

TEST_F(Translate, TurningAGoalIsUndoneByItsSpin) {
  Entity* goal = world::placeEntity(0, 1, 0, 0);
  interactionMode = EditMode;
  pushInts(inputQueue, InKeyMinus, 0);
  translateInput();
  // The turn is applied within translateInput, before any world update; the update then takes the
  // angle from 5 to 5.3.
  EXPECT_EQ(goal->angle, 5);
  updateWorld();
  EXPECT_EQ(goal->angle, 5.3f);
}

// Two clicks in one frame count separately, 1008 to 1009 to 1010, and the mesh left at the end
// carries the last seed.
TEST_F(Translate, EveryRightClickRebuildsThePlayerWithTheNextSeed) {
  pushInts(inputQueue, InRightClick, 0);
  pushInts(inputQueue, InRightClick, 0);
  translateInput();
  EXPECT_EQ(playerShapeSeed, 1010);
  ASSERT_NE(playerMesh, nullptr);
  EXPECT_EQ(playerMesh->paletteSeed[0], 1010);
  EXPECT_NE(playerEntity, nullptr);
}

}  // namespace

// The process-wide variables through which every subsystem meets.
//
// Grouped by lifetime: set by initGame, rebuilt with every sector, taken
// afresh every pass, or holding from process start. Each trailing comment
// gives the unit, the range where it matters, and who writes the variable.
// Definitions live only in gameState.cpp; records owned by other subsystems (cells, meshes, the
// edit store, queues) are declared in their own folder's header.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshVertex;
struct Entity;
typedef struct _TTF_Font TTF_Font;

// Interaction modes: how input is translated (input/translate.cpp).
const int WalkMode = 0;
const int EditMode = 1;
const int ObjectMode = 2;
const int modeCount = 3;
// The mode the help names and shows: interactionMode, or WalkMode for a
// value no mode has (translateInput sets none, but a help panel or a name
// read from outside its table would be worse than the walking one).
inline int shownMode(int mode) { return mode >= 0 && mode < modeCount ? mode : WalkMode; }

const int maxEntities = 100;  // slots of the world entity tables

// A colour of the level text: 8-bit red, green and blue and a byte of
// padding, laid out as SDL 1.2's SDL_Color; the level text converts it, so
// that the world needs no platform header.
struct TextColour {
  uint8_t r, g, b, unused;
};

// --- Set by initGame, then changed by the step named ------------------------
extern float playerX, playerZ;  // world units, opposite to the window axes; updateWorld, scrollSector, goals back-off
extern float velocityX, velocityZ;      // world units per pass; impulses in updateWorld, halved every pass
extern float prevPlayerX, prevPlayerZ;  // player position at the end of the previous update; updateWorld
extern float heading;                   // radians, smoothed direction of recent steps; updateWorld
extern float cameraX,
    cameraZ;  // world units, camera focus; eased halfway to the player by updateWorld, shifted by scrollSector
extern float groundHeight;  // render units, smoothed height of the cell under the focus; updateWorld
extern float
    cameraHeight;    // vertical offset of the view, -40 at start, settles at -groundHeight/10 - 4; eased by updateWorld
extern float shake;  // camera shake amplitude, signed, halved every pass; updateLightning
extern float cursorDrawX, cursorDrawY,
    cursorDrawZ;              // smoothed drawing position of the cursor marker; takeFrameState (the frame's first step)
extern int interactionMode;   // WalkMode, EditMode or ObjectMode; translateInput
extern int originX, originZ;  // cells, world column and row of window cell (0, 0), multiples of 10; scrollSector
extern int screenWidth, screenHeight;   // pixels, 1024 x 768; fixed once set
extern int mouseCentreX, mouseCentreY;  // pixels, 512, 384, where the pointer is held while walking; fixed once set
extern Entity* playerEntity;            // holds only the player's skeleton; buildPlayer, again on every right click
extern Mesh* playerMesh;                // the player's blob; buildPlayer, again on every right click
extern Mesh* cursorMesh;                // the cursor marker; createCursorMarker
extern TTF_Font* font;                  // "SCRIPTBL.TTF" at size 60; opened by initGame, closed at shut-down
extern void (
    *hideSystemPointer)();  // platform hook that hides the system pointer; set by initGame, none in headless tools
extern void (*showLevelText)(
    const char* text,
    const TextColour& colour);  // platform hook that renders the level text; set by initGame, none in headless tools

// --- Emptied by initGame, rebuilt by regenerateSector ------------------------
extern Entity* entities[maxEntities];    // world entities, none for an empty slot; populateEntities, goals (removal)
extern Mesh* entityMeshes[maxEntities];  // mesh of the entity in the same slot; populateEntities, goals (removal)
extern Mesh* terrainMesh;                // mesh built from terrainCells; regenerateSector

// --- Taken afresh every pass ---------------------------------------------------
extern int mouseX, mouseY;  // pixels, pointer position at the start of the pass; sampleInput
extern int mouseDeltaX,
    mouseDeltaY;  // pixels, motion collected since the pointer was last sent to the centre; sampleMouseMotion
extern int cursorCol, cursorRow;  // window cell under the pointer, 0 until picked, then 5..95; pickCursorCell
extern MeshVertex*
    cursorVertex;  // terrainGrid[cursorRow][cursorCol], none until the first pick; also after every rebuild
extern Entity* selectedEntity;  // entity under the pointer or none; cleared by rebuilds and goal removal too
extern uint8_t flashActive;     // 1 from the pass a flash starts until the next lightning step; updateLightning
extern uint8_t framePhase;      // flips every frame, drawn or not; takeFrameState (the frame's first step)

// --- Hold from process start, changed only by the step named ------------------
extern float spinAngle;           // degrees, +5.3 every update, copied to goal entities; updateWorld
extern float flashX, flashZ;      // place of the last flash, each in [-5, 5]; updateLightning
extern int level;                 // goals reached, 0 at start; checkGoalsAndCollisions
extern int playerShapeSeed;       // seed of the player's shape, 1008 at start, +1 per right click; translateInput
extern uint8_t quitRequested;     // ends the main loop after the pass that set it; updateWorld (ActQuit)
extern uint8_t warpPending;       // 1 until the pointer has been seen at the window centre; sampleMouseMotion
extern uint8_t buttonWasUp;       // 1 when neither left nor right button was held at the previous sample; sampleInput
extern unsigned int textTexture;  // GL texture name of the level text, 0 before the first; setLevelText
extern uint16_t textWidth, textHeight;  // pixels, size of the current text image; setLevelText
extern TextColour textColour;           // white {255, 255, 255, 0}; constant
extern unsigned int backdropTexture;    // GL texture name of the backdrop, 0 until built; buildBackdropTexture

// The process-wide variables through which every subsystem meets.
//
// Grouped by lifetime and writer. Each trailing comment gives the unit, the
// range where it matters, and who writes the variable. Definitions live only
// in gameState.cpp; records owned by other subsystems (cells, meshes, the
// edit store, queues) are declared in their own folder's header.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshVertex;
struct Entity;
struct SDL_Color;
typedef struct _TTF_Font TTF_Font;

// Interaction modes: how input is translated (input/translate.cpp).
const int WalkMode = 0;
const int EditMode = 1;
const int ObjectMode = 2;

const int maxEntities = 100;  // slots of the world entity tables

// --- Player and camera: set by initGame, then moved by updateWorld ---------
extern float playerX, playerZ;          // world units, opposite to the window axes; updateWorld, scrollSector, goals back-off
extern float velocityX, velocityZ;      // world units per pass; impulses in updateWorld, halved every pass
extern float prevPlayerX, prevPlayerZ;  // player position at the end of the previous update; updateWorld
extern float heading;                   // radians, smoothed direction of recent steps; updateWorld
extern float cameraX, cameraZ;          // world units, camera focus; eased halfway to the player by updateWorld, shifted by scrollSector
extern float groundHeight;              // render units, smoothed height of the cell under the focus; updateWorld
extern float cameraHeight;              // vertical offset of the view, settles at -groundHeight/10 - 4; eased by updateWorld
extern float spinAngle;                 // degrees, +5.3 every update, copied to goal entities; updateWorld

// --- Lightning: written only by updateLightning ----------------------------
extern float shake;            // camera shake amplitude, signed, halved every pass
extern uint8_t flashActive;    // 1 from the pass a flash starts until the next lightning step
extern float flashX, flashZ;   // place of the last flash, each in [-5, 5]

// --- Interaction and progress ----------------------------------------------
extern int interactionMode;         // WalkMode, EditMode or ObjectMode; initGame, translateInput
extern int cursorCol, cursorRow;    // window cell under the pointer, 5..95 once picked; pickCursorCell
extern MeshVertex* cursorVertex;    // terrainGrid[cursorRow][cursorCol]; taken afresh every pass and after every rebuild
extern Entity* selectedEntity;      // entity under the pointer or none; taken afresh every pass, cleared by rebuilds and goal removal
extern int level;                   // goals reached; checkGoalsAndCollisions
extern int playerShapeSeed;         // seed of the player's shape, +1 per right click; translateInput
extern uint8_t quitRequested;       // ends the main loop; updateWorld (ActQuit) or a termination signal

// --- Terrain window and world objects ---------------------------------------
extern int originX, originZ;            // cells, world column and row of window cell (0, 0), multiples of 10; initGame, scrollSector
extern Entity* entities[maxEntities];   // world entities, none for an empty slot; populateEntities, goals (removal)
extern Mesh* entityMeshes[maxEntities]; // mesh of the entity in the same slot; populateEntities, goals (removal)
extern Entity* playerEntity;            // holds only the player's skeleton; buildPlayer
extern Mesh* playerMesh;                // the player's blob; buildPlayer
extern Mesh* cursorMesh;                // the cursor marker; createCursorMarker
extern Mesh* terrainMesh;               // mesh built from terrainCells; regenerateSector
extern void (*hideSystemPointer)();     // platform hook that hides the system pointer; set by the main function, none in headless tools

// --- Input: the window and the pointer as sampled ---------------------------
extern int mouseX, mouseY;            // pixels, pointer position at the start of the pass; sampleInput
extern int mouseDeltaX, mouseDeltaY;  // pixels, motion collected since the pointer was last sent to the centre; sampleMouseMotion
extern uint8_t warpPending;           // 1 until the pointer has been seen at the window centre; sampleMouseMotion
extern uint8_t buttonWasUp;           // 1 when neither left nor right button was held at the previous sample; sampleInput
extern int screenWidth, screenHeight; // pixels, 1024 x 768; initGame
extern int mouseCentreX, mouseCentreY;// pixels, 512, 384, where the pointer is held while walking; initGame

// --- Rendering ---------------------------------------------------------------
extern uint8_t framePhase;                          // flips every rendered frame; renderFrame
extern float cursorDrawX, cursorDrawY, cursorDrawZ; // smoothed drawing position of the cursor marker; renderFrame
extern unsigned int textTexture;                    // GL texture name of the level text, 0 before the first; setLevelText
extern uint16_t textWidth, textHeight;              // pixels, size of the current text image; setLevelText
extern SDL_Color textColour;                        // white {255, 255, 255, 0}; constant
extern TTF_Font* font;                              // "SCRIPTBL.TTF" at size 60; opened by initGame, closed at shut-down
extern unsigned int backdropTexture;                // GL texture name of the backdrop, 0 until built; buildBackdropTexture

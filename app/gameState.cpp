// Definitions of the process-wide variables declared in gameState.h.
//
// Values written here are the ones that hold from process start. The
// variables start-up sets get theirs from setStateDefaults and
// createWorldObjects (app/world.cpp), the one place of the start-up
// defaults; until then they are zero, as every variable of static duration.
#include "app/gameState.h"

// --- Set by start-up (app/world.cpp) ------------------------------------------
float playerX, playerZ;
float velocityX, velocityZ;
float prevPlayerX, prevPlayerZ;
float heading;
float cameraX, cameraZ;
float groundHeight;
float cameraHeight;
float shake;
float cursorDrawX, cursorDrawY, cursorDrawZ;
int interactionMode;
int originX, originZ;
int screenWidth, screenHeight;
int mouseCentreX, mouseCentreY;
Entity* playerEntity = nullptr;
Mesh* playerMesh = nullptr;
Mesh* cursorMesh = nullptr;
TTF_Font* font = nullptr;
void (*hideSystemPointer)() = nullptr;
void (*showLevelText)(const char*, const TextColour&) = nullptr;

// --- Emptied by start-up, rebuilt with every sector ---------------------------
Entity* entities[maxEntities] = {};
Mesh* entityMeshes[maxEntities] = {};
Mesh* terrainMesh = nullptr;

// --- Taken afresh every pass ----------------------------------------------------
int mouseX = 0, mouseY = 0;
int mouseDeltaX = 0, mouseDeltaY = 0;
int cursorCol = 0, cursorRow = 0;
MeshVertex* cursorVertex = nullptr;
Entity* selectedEntity = nullptr;
uint8_t flashActive = 0;
uint8_t framePhase = 0;

// --- Hold from process start ----------------------------------------------------
float spinAngle = 0;
float flashX = 0, flashZ = 0;
int level = 0;
int playerShapeSeed = 1008;
uint8_t quitRequested = 0;
uint8_t warpPending = 1;
uint8_t buttonWasUp = 1;
unsigned int textTexture = 0;
uint16_t textWidth = 0, textHeight = 0;
TextColour textColour = {255, 255, 255, 0};
unsigned int backdropTexture = 0;

// Definitions of the process-wide variables declared in gameState.h.
// Values here hold from process start; initGame assigns the start-up ones.
#include "app/gameState.h"

float playerX = 0, playerZ = 0;
float velocityX = 0, velocityZ = 0;
float prevPlayerX = 0, prevPlayerZ = 0;
float heading = 0;
float cameraX = 0, cameraZ = 0;
float groundHeight = 0;
float cameraHeight = 0;
float spinAngle = 0;

float shake = 0;
uint8_t flashActive = 0;
float flashX = 0, flashZ = 0;

int interactionMode = WalkMode;
int cursorCol = 0, cursorRow = 0;
MeshVertex* cursorVertex = nullptr;
Entity* selectedEntity = nullptr;
int level = 0;
int playerShapeSeed = 1008;
uint8_t quitRequested = 0;

int originX = 0, originZ = 0;
Entity* entities[maxEntities] = {};
Mesh* entityMeshes[maxEntities] = {};
Entity* playerEntity = nullptr;
Mesh* playerMesh = nullptr;
Mesh* cursorMesh = nullptr;
Mesh* terrainMesh = nullptr;
void (*hideSystemPointer)() = nullptr;
void (*showLevelText)(const char*, const TextColour&) = nullptr;

int mouseX = 0, mouseY = 0;
int mouseDeltaX = 0, mouseDeltaY = 0;
uint8_t warpPending = 1;
uint8_t buttonWasUp = 1;
int screenWidth = 0, screenHeight = 0;
int mouseCentreX = 0, mouseCentreY = 0;

uint8_t framePhase = 0;
float cursorDrawX = 0, cursorDrawY = 0, cursorDrawZ = 0;
unsigned int textTexture = 0;
uint16_t textWidth = 0, textHeight = 0;
TextColour textColour = {255, 255, 255, 0};
TTF_Font* font = nullptr;
unsigned int backdropTexture = 0;

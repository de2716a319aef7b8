#pragma once
// Reached goals raise the level; other entities push the player back.
void checkGoalsAndCollisions();

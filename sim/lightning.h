#pragma once
// May start a flash (1 in 700 per pass) and decays the camera shake.
void updateLightning();

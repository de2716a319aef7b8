// Reading SDL's mouse and keyboard into inputQueue, once per pass.
#pragma once

void sampleInput();
void sampleMouseMotion();
void sampleKeys();

#pragma once
void buildBackdropTexture();              // once, after initGame, with the GL context current
void drawBackdrop(unsigned int texture);  // backdropTexture, inside a matrix turned 180 degrees about x

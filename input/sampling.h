// Input sampling's rules: the raw input of one pass, read through
// inputSource, becomes input commands in inputQueue.
#pragma once

void sampleInput();
void sampleMouseMotion();
void sampleKeys();

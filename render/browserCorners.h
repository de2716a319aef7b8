#pragma once

// The browser's corner buffers (render/browserCorners.cpp): a frame's first
// draw starts again at the first buffer.
void startFrameCorners();

// A thread of its own for handing a frame's draws to GL, so that the main
// loop's 50 ms sleep covers the driver's vertex work as well as its
// rasterising. Used unless the environment sets QUARROW_RENDER_THREAD=0,
// and never in the strict frame order (render/frame.h).
//
// The GL context is SDL's; SDL 1.2 cannot give it to another thread, so it
// is moved with GLX: the main thread lets go of it, the render thread takes
// it for one frame and lets go again, and the main thread takes it back
// before the swap. At any moment one thread at most uses GL and the X
// connection: while a frame is out the main thread only sleeps, or reads
// the world and writes a recording's pass, which is what lets Xlib, which
// is not locked here, be shared without XInitThreads. The frame itself
// writes no game state: its effects on the state are the pass's, on the
// main thread, before the hand-over (render/frame.cpp).
#pragma once

// Whether the render thread is to be used: unless QUARROW_RENDER_THREAD=0
// (read once).
bool renderThreadWanted();
// Sets that choice instead, for a caller that makes it itself (the tests).
void chooseRenderThread(bool wanted);

// Main thread, with SDL's context current: runs `draw` on the render thread
// and returns at once. `draw` reads only the frame's plan and the meshes
// (render/frame.cpp) and writes no game state. False (nothing run) when there is no GLX
// context to move; the caller then draws itself. A frame still out is finished first.
bool startFrameOnRenderThread(void (*draw)());

// Main thread: waits for the frame started last, if any, and makes SDL's
// context current here again.
void finishFrameOnRenderThread();

// Whether any frame has been drawn on the render thread in this process.
bool renderThreadUsed();

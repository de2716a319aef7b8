#pragma once
// Draws one whole frame and hands it to GL; presentFrame shows it.
//
// Two orders, chosen once per process:
// - deferred (the default): renderFrame submits the frame and flushes it,
//   the main loop sleeps its 50 ms while the driver's rasteriser threads
//   finish the picture, and presentFrame swaps afterwards. Under a software
//   renderer the frame's GL time then overlaps the sleep instead of adding
//   to it. Every frame is the same picture, in the same order; it reaches
//   the screen one sleep later, so input shows up to one pass later. The
//   submission itself goes to the render thread (render/renderThread.h)
//   where GLX lets the context move, so that it overlaps the sleep too;
//   QUARROW_RENDER_THREAD=0 keeps it on the main thread.
// - strict: renderFrame finishes and swaps at once, the sleep follows, and
//   presentFrame does nothing. Taken where the process may use a single core
//   (the rasteriser could not run during the sleep anyway), or when the
//   environment sets QUARROW_STRICT_FRAMES=1.
void renderFrame();
void presentFrame();

// Whether this process draws in the strict order (read once, then fixed).
bool strictFrameOrder();

// The calm picture, for players whom blinking, flashes and shaking trouble:
// the selected object and the cursor corner are highlighted steadily, a
// lightning frame only brightens the sky a little, and the camera does not
// shake. It changes only how a planned frame is drawn: every frame's first
// step (takeFrameState) runs as ever, so the random stream, the world and
// its digests are the same with it on or off. Main thread; a frame reads the
// setting when it is planned.
void setCalmPicture(bool calm);
bool calmPicture();

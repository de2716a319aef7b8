// A notice about the recording ("Recording stopped: ..."), shown over the
// scene for a few seconds: made by SDL_ttf into a texture, like the level
// text, and drawn last in the frame.
#pragma once

// Shows `text` from the next frame on, for noticeFrames frames. Called by
// the game loop on the main thread, also while a frame is being drawn.
void showRecordingNotice(const char* text);

// What one frame draws of the notice: its texture and the size of its text
// image, or no texture while no notice is up.
struct RecordingNotice {
  unsigned int texture;  // GL name; 0 for none
  int width, height;     // pixels
};
// The notice's part of a frame's first step, on the main thread with the GL
// context current (renderFrame, before the frame is handed over): makes the
// texture of a new notice and counts the frame off.
RecordingNotice takeRecordingNotice();
// Called by the frame after everything else, with what takeRecordingNotice
// gave it; writes nothing but GL. Makes no GL call at all while no notice is
// up, so the picture is the same as without notices.
void drawRecordingNotice(const RecordingNotice& notice);

const int noticeFrames = 80;  // about four seconds at the game's 20 passes a second

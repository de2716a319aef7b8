// A notice about the recording ("Recording stopped: ..."), shown over the
// scene for a few seconds: made by SDL_ttf into a texture, like the level
// text, and drawn last in the frame.
#pragma once

// Shows `text` from the next frame on, for noticeFrames frames. Called by
// the game loop; the texture is made by the frame that first draws it, on
// the thread that holds the GL context.
void showRecordingNotice(const char* text);
// Called by the frame after everything else. Makes no GL call at all while
// no notice is up, so the picture is the same as without notices.
void drawRecordingNotice();

const int noticeFrames = 80;  // about four seconds at the game's 20 passes a second

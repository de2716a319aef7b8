// What the game does between its passes for the keys it keeps for the
// player (F1 or H the help, P the pause, F12 a screenshot, C the calm
// picture) and for the window's close request. None of it is world state: a pass, a recording
// and a demo's playback are the same with or without it.
#pragma once

#include <csignal>
#include <string>

// Called once before the loop. With `keysWanted` false (a timedemo) the
// keys are ignored; the close request still shows its hint.
void startPlayerKeys(bool keysWanted);
// Main thread, right before a pass's frame is drawn, with the GL context:
// takes the requests, shows or hides the help, starts notices, drops those
// whose time is up, and plans what the frame draws over the scene (with a
// capture of its picture when a screenshot or the pause was asked for).
void planOverlays();
// Main thread, once the pass's frame is on screen: saves the screenshot the
// frame captured, and pauses when that was asked for. False when the game
// is to end at once: Escape, or `terminationRequested` set, during the pause.
bool afterFrameShown(const volatile std::sig_atomic_t& terminationRequested);
// Shows `text` in the scene from the next frame on, for `seconds` of wall
// time, in amber when it is a `warning` (something went wrong), else in
// white; the same text shown again starts its time anew. Every notice of
// the game goes through here: the close hint, the screenshot's, and the
// recording's when it stops.
void showNotice(const std::string& text, double seconds, bool warning = false);
// How long the recording's notice stays: about four seconds.
const double recordingNoticeSeconds = 4;
// The clock the notices' times are counted on, in seconds: the monotonic
// clock, unless a test sets one of its own to step through a notice's time
// without waiting it out (nullptr gives the monotonic clock back).
void setNoticeClock(double (*clock)());
// Once the pass is made: whether F5 asked for a save since the last call.
bool takeSaveRequest();
// At shut-down, with the GL context: frees the textures and fonts.
void stopPlayerKeys();

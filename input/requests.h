// What the player asks of the game itself rather than of the world: the
// help, pause, screenshot and calm keys, the window's close request, and a window
// that must be drawn again. The platform's input source notes them as it
// drains its events (whichever platform it is), and the game takes them
// between passes. They are no world input: a recording does not hold them,
// so a demo plays back the same whether or not they were pressed.
#pragma once

enum PlayerRequest : unsigned {
  RequestHelp = 1,        // show or hide the help
  RequestPause = 2,       // pause or resume
  RequestScreenshot = 4,  // save the picture on screen
  RequestClose = 8,       // the window manager's close button
  RequestRedraw = 16,     // the window was uncovered
  RequestCalm = 32,       // the calm picture on or off
  RequestSave = 64,       // save the game now (F5)
};

// Called by an input source for each request it finds.
void noteRequest(PlayerRequest request);
// The requests noted since the last call, as bits of PlayerRequest; noted
// no more afterwards.
unsigned takeRequests();

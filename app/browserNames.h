// The browser build's check of the private Emscripten names it uses
// (app/browserNames.cpp lists them and says why each is needed).
#pragma once

// Called after each pass's frame is drawn (app/browserPlatform.cpp's
// waitForNextPass); checks once, after the first. A missing name ends the
// game with one message naming it on stderr (the page shows it and puts it
// in the console) and exit status 1, before a wrong picture is drawn on.
void checkEmscriptenNames();

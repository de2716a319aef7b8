// Included before every platform file of the browser build (cmake/web.cmake).
// Emscripten ships SDL 1.3-style headers over its SDL 1.2 library: entry
// points the headers lack are declared here, as SDL 1.2 declares them.
// SDL_GetKeyState is the browser's own (app/browserPlatform.cpp): the
// library's is indexed by scan codes, not by SDL 1.2's key symbols.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
unsigned char* SDL_GetKeyState(int* numkeys);
#ifdef __cplusplus
}
#endif

// GLX as the unit tests see it: no context is current, so the render
// thread never starts and every frame is drawn on the calling thread.
#include <GL/glx.h>

Display* glXGetCurrentDisplay(void) { return nullptr; }
GLXDrawable glXGetCurrentDrawable(void) { return None; }
GLXContext glXGetCurrentContext(void) { return nullptr; }
Bool glXMakeCurrent(Display*, GLXDrawable, GLXContext) { return False; }

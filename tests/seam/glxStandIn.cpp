// GLX as the unit tests see it. By default no context is current, so the
// render thread never starts and every frame is drawn on the calling
// thread. A test may offer a context: it is then current on one thread at a
// time, as GLX's own rule is, and moves between threads with glXMakeCurrent.
// The owner is kept without a lock of its own, so that ThreadSanitizer sees
// only the synchronisation the game itself provides.
#include "tests/seam/glxStandIn.h"

#include <GL/glx.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> offered{false};
std::atomic<std::thread::id> owner{};  // no owner: a default id
thread_local bool currentHere = false;
std::atomic<int> handovers{0};

// Stand-in handles: never dereferenced.
Display* const fakeDisplay = reinterpret_cast<Display*>(0x1);
GLXContext const fakeContext = reinterpret_cast<GLXContext>(0x2);
const GLXDrawable fakeDrawable = 3;

}  // namespace

namespace glxStandIn {

void offerContext() {
  offered = true;
  owner = std::this_thread::get_id();
  currentHere = true;
  handovers = 0;
}

void withdrawContext() {
  offered = false;
  owner = std::thread::id();
  currentHere = false;
}

bool currentOnThisThread() { return !offered || currentHere; }

int contextHandovers() { return handovers; }

}  // namespace glxStandIn

Display* glXGetCurrentDisplay(void) { return offered && currentHere ? fakeDisplay : nullptr; }
GLXDrawable glXGetCurrentDrawable(void) { return offered && currentHere ? fakeDrawable : None; }
GLXContext glXGetCurrentContext(void) { return offered && currentHere ? fakeContext : nullptr; }

Bool glXMakeCurrent(Display*, GLXDrawable drawable, GLXContext context) {
  if (!offered) return False;
  if (context == nullptr || drawable == None) {
    if (currentHere) owner = std::thread::id();
    currentHere = false;
    return True;
  }
  // Current on another thread: GLX refuses (BadAccess).
  if (owner.load() != std::thread::id() && owner.load() != std::this_thread::get_id()) return False;
  owner = std::this_thread::get_id();
  currentHere = true;
  ++handovers;
  return True;
}

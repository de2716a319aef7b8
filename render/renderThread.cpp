// The render thread (see renderThread.h). The frame function it runs is
// the one the main thread would have run, after the same pass and before the
// swap: it reads only the frame the pass planned and the meshes, which
// nothing writes until the frame is finished, so it makes the same GL calls
// in the same order.
#include "render/renderThread.h"

#include <GL/glx.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

class RenderThread {
public:
  ~RenderThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  bool start(void (*draw)()) {
    finish();
    if (broken_) return false;
    display_ = glXGetCurrentDisplay();
    drawable_ = glXGetCurrentDrawable();
    context_ = glXGetCurrentContext();
    if (display_ == nullptr || context_ == nullptr || drawable_ == None) return false;
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    glXMakeCurrent(display_, None, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = draw;
    }
    wake_.notify_all();
    outstanding_ = true;
    used_ = true;
    return true;
  }

  void finish() {
    if (!outstanding_) return;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return job_ == nullptr; });
    }
    glXMakeCurrent(display_, drawable_, context_);
    outstanding_ = false;
    if (missed_ != nullptr) {
      // The render thread could not take the context: the frame is drawn
      // here, still before the swap and the next pass, and so are all later ones.
      void (*draw)() = missed_;
      missed_ = nullptr;
      broken_ = true;
      draw();
    }
  }

  bool used() const { return used_; }

private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
      if (stopping_) return;
      void (*draw)() = job_;
      lock.unlock();
      if (glXMakeCurrent(display_, drawable_, context_)) {
        draw();
        glXMakeCurrent(display_, None, nullptr);  // flushes: the rasteriser goes on alone
      } else {
        missed_ = draw;
      }
      lock.lock();
      job_ = nullptr;
      done_.notify_all();
    }
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  void (*job_)() = nullptr;  // the frame being drawn; null when the thread is idle
  bool stopping_ = false;
  bool outstanding_ = false;    // main thread only: a frame was started and not finished
  bool used_ = false;           // main thread only: a frame was started once
  bool broken_ = false;         // main thread only: the thread once failed to take the context
  void (*missed_)() = nullptr;  // a frame the thread could not draw; read after the handover
  // SDL's context and where it draws, as the main thread had them current.
  Display* display_ = nullptr;
  GLXDrawable drawable_ = None;
  GLXContext context_ = nullptr;
};

RenderThread& renderThread() {
  static RenderThread thread;
  return thread;
}

}  // namespace

static int renderThreadChoice = -1;  // -1 until read from the environment or chosen

bool renderThreadWanted() {
  if (renderThreadChoice < 0) {
    // On unless the player turns it off; frames are then drawn on the main thread.
    const char* chosen = std::getenv("QUARROW_RENDER_THREAD");
    renderThreadChoice = chosen == nullptr || std::strcmp(chosen, "0") != 0;
  }
  return renderThreadChoice == 1;
}

void chooseRenderThread(bool wanted) { renderThreadChoice = wanted; }

bool startFrameOnRenderThread(void (*draw)()) { return renderThread().start(draw); }

void finishFrameOnRenderThread() { renderThread().finish(); }

bool renderThreadUsed() { return renderThread().used(); }

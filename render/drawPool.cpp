// The draw pool. A frame knows all of its draws before it makes the first
// one, each draw carries every value its corners depend on but its mesh, and
// nothing writes the meshes while a frame draws, so the corner streams of
// the later draws are worked out on other cores while the thread that draws
// hands the earlier ones to GL. Every stream is the same whichever
// thread computed it; GL sees the same calls in the same order as without
// the pool.
#include "render/drawPool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/meshRenderer.h"
#include "shapes/mesh.h"

namespace {

// A draw of the plan: its arguments, its stream and how far it has got.
enum DrawState { Waiting, Claimed, Done };

struct PlannedDraw {
  MeshDraw draw;
  std::vector<DrawnCorner> corners;
  int count = 0;
  DrawState state = Waiting;
};

class DrawPool {
public:
  // Up to four workers, one core fewer than the process may run on: the main
  // thread and the driver need theirs.
  DrawPool() {
    const int workers = std::max(0, std::min(4, usableCores() - 1));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }

  ~DrawPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  bool hasWorkers() const { return !threads_.empty(); }

  void plan(const MeshDraw* draws, int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    nextToClaim_ = planned_;  // what is left of an earlier plan is not started any more
    waitIdle(lock);
    if (plan_.size() < size_t(count)) plan_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
      PlannedDraw& p = plan_[size_t(i)];
      p.draw = draws[i];
      p.state = Waiting;
      const size_t needed = size_t(draws[i].mesh->quadCount) * 4;
      if (p.corners.size() < needed) p.corners.resize(needed);
    }
    planned_ = count;
    nextToClaim_ = 0;
    nextToDraw_ = 0;
    lock.unlock();
    wake_.notify_all();
  }

  // Draws the next planned draw if it is this one and tells whether it did.
  // The main thread computes a draw itself when no worker has taken it yet.
  bool drawNext(const MeshDraw& draw) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (nextToDraw_ >= planned_ || !sameDraw(plan_[size_t(nextToDraw_)].draw, draw)) return false;
    PlannedDraw& p = plan_[size_t(nextToDraw_++)];
    if (p.state == Waiting) {
      p.state = Claimed;
      if (nextToClaim_ < nextToDraw_) nextToClaim_ = nextToDraw_;
      lock.unlock();
      p.count = computeCorners(p.draw, p.corners.data());
      lock.lock();
      p.state = Done;
    }
    done_.wait(lock, [&p] { return p.state == Done; });
    lock.unlock();
    submitCorners(p.corners.data(), p.count, p.draw.useAlpha);
    return true;
  }

  // Waits until no worker reads a mesh any more, and forgets the plan.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    nextToClaim_ = planned_;
    waitIdle(lock);
    planned_ = 0;
    nextToDraw_ = 0;
  }

private:
  // The same draw bit for bit: a draw that differs even in the sign of a
  // zero is not taken for the planned one, it is just computed on the spot.
  static bool sameDraw(const MeshDraw& a, const MeshDraw& b) {
    const float fa[] = {a.posX,    a.posY,         a.posZ,    a.scale,   a.angleDeg,      a.liftY,
                        a.shiftZ,  a.screenX,      a.screenY, a.screenZ, a.alphaDistance, a.cameraX,
                        a.cameraZ, a.groundHeight, a.flashX,  a.flashZ,  a.raisedY};
    const float fb[] = {b.posX,    b.posY,         b.posZ,    b.scale,   b.angleDeg,      b.liftY,
                        b.shiftZ,  b.screenX,      b.screenY, b.screenZ, b.alphaDistance, b.cameraX,
                        b.cameraZ, b.groundHeight, b.flashX,  b.flashZ,  b.raisedY};
    return a.mesh == b.mesh && a.useAlpha == b.useAlpha && a.divideAlpha == b.divideAlpha && a.flash == b.flash &&
           a.palettes == b.palettes && a.raised == b.raised && a.raisedPalette == b.raisedPalette &&
           std::memcmp(fa, fb, sizeof fa) == 0;
  }

  void waitIdle(std::unique_lock<std::mutex>& lock) {
    done_.wait(lock, [this] { return busy_ == 0; });
  }

  void work() {
    std::unique_ptr<CornerScratch, void (*)(CornerScratch*)> owned(newCornerScratch(), freeCornerScratch);
    CornerScratch& scratch = *owned;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || nextToClaim_ < planned_; });
      if (stopping_) return;
      PlannedDraw& p = plan_[size_t(nextToClaim_++)];
      if (p.state != Waiting) continue;
      p.state = Claimed;
      ++busy_;
      lock.unlock();
      p.count = computeCornersWith(scratch, p.draw, p.corners.data());
      lock.lock();
      p.state = Done;
      --busy_;
      done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<PlannedDraw> plan_;
  int planned_ = 0;      // draws of the current plan
  int nextToClaim_ = 0;  // first draw no thread has looked at
  int nextToDraw_ = 0;   // first draw not yet handed to GL
  int busy_ = 0;         // workers computing a stream
  bool stopping_ = false;
};

}  // namespace

int usableCores() {
  cpu_set_t cpus;
  int usable = int(std::thread::hardware_concurrency());
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) usable = CPU_COUNT(&cpus);
  return usable;
}

namespace {

DrawPool& drawPool() {
  static DrawPool pool;
  return pool;
}

}  // namespace

void planDraws(const MeshDraw* draws, int count) {
  if (meshDrawHook != nullptr || count <= 0 || !drawPool().hasWorkers()) return;
  drawPool().plan(draws, count);
}

void finishPlannedDraws() {
  if (drawPool().hasWorkers()) drawPool().finish();
}

bool drawPlanned(const MeshDraw& draw) { return drawPool().hasWorkers() && drawPool().drawNext(draw); }

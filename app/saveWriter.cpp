/*
 * One mutex-guarded slot for the waiting save and one for the last outcome link the callers to a
 * writer thread, which starts with the first queued save and sleeps between saves.
 */
#include "app/saveWriter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "demo/save.h"
#include "demo/saveFolder.h"

namespace {

std::mutex lock;
std::condition_variable wake;
std::thread writer;
bool pending = false, stopping = false;
std::string pendingPath, pendingBytes;
bool outcomeReady = false, outcomeOk = false;
std::string outcomeMessage;

void writeLoop() {
  std::unique_lock<std::mutex> held(lock);
  for (;;) {
    wake.wait(held, [] { return pending || stopping; });
    // Testing pending rather than stopping lets a save queued before the stop still be written.
    if (!pending) return;
    const std::string path = std::move(pendingPath);
    const std::string bytes = std::move(pendingBytes);
    pending = false;
    // The lock is released during the disk work, so queueSave and takeSaveOutcome need not wait
    // for it.
    held.unlock();
    std::string error;
    const bool ok = writeSaveFile(path, bytes, &error);
    if (ok) pruneSaves(path.substr(0, path.rfind('/')), path);
    held.lock();
    outcomeReady = true;
    outcomeOk = ok;
    outcomeMessage = ok ? path : error;
  }
}

}  // namespace

void queueSave(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> held(lock);
  if (!writer.joinable()) {
    // Still true after an earlier finishSaves; left so, a new thread would end after its first
    // save.
    stopping = false;
    writer = std::thread(writeLoop);
  }
  pendingPath = path;
  pendingBytes = std::move(bytes);
  pending = true;
  wake.notify_one();
}

bool takeSaveOutcome(bool* ok, std::string* message) {
  std::lock_guard<std::mutex> held(lock);
  if (!outcomeReady) return false;
  outcomeReady = false;
  *ok = outcomeOk;
  *message = outcomeMessage;
  return true;
}

void finishSaves() {
  {
    std::lock_guard<std::mutex> held(lock);
    if (!writer.joinable()) return;
    stopping = true;
    wake.notify_one();
  }
  // Joined with the lock released, since the writer must retake it to store its outcome and
  // return.
  writer.join();
}

// Writes saves on a thread of its own, so that no pass waits for the disk:
// the main thread takes the snapshot between two passes (demo/save.h) and
// hands it here; the file is written, synced and renamed into place (and
// the oldest saves beyond the kept ten removed) on the writer's thread.
#pragma once

#include <string>

// Queues a save of `bytes` to `path`. A save still waiting is replaced by
// the newer one (only the newest matters); one being written completes.
void queueSave(const std::string& path, std::string bytes);
// The outcome of the last save written since the last call, for the main
// thread's notice: false when there is none yet. `ok` tells whether it was
// written; `message` says where, or why not.
bool takeSaveOutcome(bool* ok, std::string* message);
// Waits until every queued save is written, and stops the thread.
void finishSaves();

#include "show/showReader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int maxReadsAtOnce = 2;

// Shared by the frame's thread and the workers. A worker holds it too, so a
// worker still reading when the process ends touches nothing that the exit
// has destroyed; its thread is detached, and the exit simply ends it.
struct Reads {
  std::mutex lock;
  uint64_t newest = 0;  // the generation of the newest read asked for
  bool pending = false;
  bool finished = false;  // `result` holds the newest read
  ShowRead result;
  int running = 0;
  bool queued = false;  // a read waits for a worker
  std::string queuedPath;
  uint64_t queuedGeneration = 0;
};

std::shared_ptr<Reads>& reads() {
  static std::shared_ptr<Reads> shared = std::make_shared<Reads>();
  return shared;
}

ShowRead readShow(const std::string& path) {
  ShowRead read;
  read.ok = prepareShowFile(path, read.show, read.error);
  return read;
}

// A worker reads, keeps its result if it is still the newest, then takes the
// read that waits, if any. A stale result is freed here, off the frame.
void work(std::shared_ptr<Reads> state, std::string path, uint64_t generation) {
  while (true) {
    ShowRead read = readShow(path);
    std::lock_guard<std::mutex> hold(state->lock);
    if (generation == state->newest) {
      state->result = std::move(read);
      state->finished = true;
    }
    if (!state->queued) {
      --state->running;
      return;
    }
    state->queued = false;
    path = std::move(state->queuedPath);
    generation = state->queuedGeneration;
  }
}

}  // namespace

void startShowRead(const std::string& path) {
  const std::shared_ptr<Reads>& state = reads();
  std::unique_lock<std::mutex> hold(state->lock);
  const uint64_t generation = ++state->newest;
  state->pending = true;
  state->finished = false;
  if (state->running >= maxReadsAtOnce) {
    state->queued = true;
    state->queuedPath = path;
    state->queuedGeneration = generation;
    return;
  }
  try {
    std::thread(work, state, path, generation).detach();
    ++state->running;
  } catch (const std::system_error&) {
    // No thread to be had: read here rather than not at all.
    hold.unlock();
    ShowRead read = readShow(path);
    hold.lock();
    if (generation != state->newest) return;
    state->result = std::move(read);
    state->finished = true;
  }
}

bool showReadPending() {
  const std::shared_ptr<Reads>& state = reads();
  std::lock_guard<std::mutex> hold(state->lock);
  return state->pending;
}

bool takeShowRead(ShowRead& read) {
  const std::shared_ptr<Reads>& state = reads();
  std::lock_guard<std::mutex> hold(state->lock);
  if (!state->finished) return false;
  read = std::move(state->result);
  state->result = ShowRead{};
  state->finished = false;
  state->pending = false;
  return true;
}

void dropShowRead() {
  const std::shared_ptr<Reads>& state = reads();
  std::lock_guard<std::mutex> hold(state->lock);
  ++state->newest;
  state->pending = false;
  state->queued = false;
  state->finished = false;
  state->result = ShowRead{};
}

#include <chrono>

#include "platform/audio.h"
#include "platform/systemQueue.h"

namespace platform {

void MessageQueue::post(const ThreadMessage& message) {
  uint32_t owner = 0;
  {
    std::lock_guard lock(mutex);
    messages.push_back(message);
    owner = ownerThread;
  }
  changed.notify_all();
  if (owner != 0) wakeSystemQueue(owner);
}

bool MessageQueue::wait(int milliseconds) {
  std::unique_lock lock(mutex);
  ownerThread = systemQueueThread();
  if (ownerThread == 0)
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !messages.empty(); });
  if (!messages.empty()) return true;
  lock.unlock();
  // A post from here on wakes this wait through the system queue.
  return waitSystemQueue(milliseconds);
}

bool MessageQueue::take(ThreadMessage& message) {
  {
    std::lock_guard lock(mutex);
    ownerThread = systemQueueThread();
    handling = true;
    if (!messages.empty()) {
      message = messages.front();
      messages.pop_front();
      return true;
    }
  }
  // The system queue is read unlocked: the messages dispatched from it may post.
  if (takeSystemMessage(message)) return true;
  {
    std::lock_guard lock(mutex);
    handling = false;
  }
  changed.notify_all();
  return false;
}

bool MessageQueue::waitUntilHandled(int milliseconds) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return messages.empty() && !handling; });
}

}  // namespace platform

#include <chrono>

#include "platform/audio.h"

namespace platform {

void MessageQueue::post(const ThreadMessage& message) {
  {
    std::lock_guard lock(mutex);
    messages.push_back(message);
  }
  changed.notify_all();
}

bool MessageQueue::wait(int milliseconds) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !messages.empty(); });
}

bool MessageQueue::take(ThreadMessage& message) {
  {
    std::lock_guard lock(mutex);
    handling = !messages.empty();
    if (handling) {
      message = messages.front();
      messages.pop_front();
      return true;
    }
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

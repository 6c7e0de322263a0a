// Private to platform/: the owning thread's queue in the system, which
// MessageQueue (audio.h) waits on and takes from besides its own, for a
// device that delivers its notices there itself (Win32: the thread's message
// queue, where waveOutOpen's CALLBACK_THREAD sends MM_WOM_OPEN, MM_WOM_DONE
// and MM_WOM_CLOSE). Where every device posts its notices through
// MessageQueue::post (SDL, offline), there is no such queue.
#pragma once

#include <cstdint>

#include "platform/audio.h"

namespace platform {

// The calling thread as the system queue knows it; 0 where there is none.
uint32_t systemQueueThread();
// Makes the waitSystemQueue of `thread` return (something was posted).
void wakeSystemQueue(uint32_t thread);
// Waits at most `milliseconds` for something in the calling thread's system
// queue; true when something arrived.
bool waitSystemQueue(int milliseconds);
// Takes the next device notice from the calling thread's system queue,
// dispatching the other messages found before it; false when none is left.
bool takeSystemMessage(ThreadMessage& message);

}  // namespace platform

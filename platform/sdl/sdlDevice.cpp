#include "platform/audio.h"
#include "platform/systemQueue.h"

namespace platform {

// On Linux the system's sound device is SDL2 audio.
std::unique_ptr<WaveOut> openDeviceWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error) {
  return openSdlWaveOut(format, notices, error);
}

// SDL's device, like the offline one, posts its notices to the owner's
// MessageQueue: there is no system queue to look in.
uint32_t systemQueueThread() { return 0; }
void wakeSystemQueue(uint32_t) {}
bool waitSystemQueue(int) { return false; }
bool takeSystemMessage(ThreadMessage&) { return false; }

}  // namespace platform

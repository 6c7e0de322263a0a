#include "platform/audio.h"

namespace platform {

// On Linux the system's sound device is SDL2 audio.
std::unique_ptr<WaveOut> openDeviceWaveOut(const WaveFormat& format, MessageQueue& notices, std::string& error) {
  return openSdlWaveOut(format, notices, error);
}

}  // namespace platform

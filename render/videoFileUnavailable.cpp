// Builds without FFmpeg's libraries (the Windows player) write pictures and
// sound but no video file.
#include "render/videoFile.h"

std::unique_ptr<RenderOutput> openVideoFile(const RenderFormat& format, std::string& error) {
  error = format.path + ": video files are not available in this build";
  return nullptr;
}

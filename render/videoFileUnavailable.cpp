// Builds without FFmpeg's libraries (the Windows player) write pictures and
// sound but no video file, and join no segments.
#include "platform/messages.h"
#include "render/render.h"
#include "render/videoFile.h"

std::unique_ptr<RenderOutput> openVideoFile(const RenderFormat& format, std::string& error) {
  error = "cannot write '" + format.path + "': video files are not available in this build";
  return nullptr;
}

int joinSegments(const JoinJob& job) {
  platform::say(platform::MessageLevel::Error, "cannot join into %s: video files are not available in this build",
                job.outputPath.c_str());
  return 1;
}

// No segment can have been written by this build; the run says why it draws none.
bool segmentIsRendered(const RenderJob&) { return false; }

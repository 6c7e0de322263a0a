// H.264 (yuv420p) video and AAC sound in one MP4 or Matroska file, encoded
// in-process with FFmpeg's libraries.
#pragma once

#include <memory>
#include <string>

#include "render/renderOutput.h"

// The constant quality used when --quality is not given: visually lossless
// at 1080p without a huge file.
constexpr int defaultVideoQuality = 18;

std::unique_ptr<RenderOutput> openVideoFile(const RenderFormat& format, std::string& error);

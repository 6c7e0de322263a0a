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

struct AVCodecParameters;
struct AVPacket;

// The joined file of a segmented render: its picture stream is copied packet
// by packet from the segments (no frame is encoded again), its sound is
// encoded exactly as a render encodes it. writeFrame is not used.
class CopiedVideoFile : public RenderOutput {
 public:
  // Writes one packet whose times are in units of num/den seconds.
  virtual bool writeVideoPacket(AVPacket* packet, int num, int den) = 0;
};

// `video` describes the copied stream (the first segment's).
std::unique_ptr<CopiedVideoFile> openCopiedVideoFile(const RenderFormat& format, const AVCodecParameters* video,
                                                     std::string& error);

// FFmpeg's own text for one of its error codes.
std::string describeAvError(int code);

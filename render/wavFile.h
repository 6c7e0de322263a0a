// A 16-bit stereo 44,100 Hz WAV file written as it goes, through the player's
// file writer: it takes its target's place only once complete.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outputFile.h"

class WavFile {
 public:
  // False with the reason in `reason` when the file cannot be started.
  bool open(const std::string& path, std::string& reason);
  bool append(const int16_t* samples, uint32_t frames, std::string& reason);
  // Writes the final sizes and closes; the file is complete after it, still
  // under its unfinished name.
  bool close(std::string& reason);
  // Puts the closed file in the target's place.
  bool replaceTarget(std::string& reason);
  // Removes the unfinished file; the target stays as it was.
  void abandon() { file.abandon(); }
  uint64_t framesWritten() const { return frames; }

 private:
  bool writeHeader(std::string& reason);
  platform::OutputFile file;
  uint64_t frames = 0;
};

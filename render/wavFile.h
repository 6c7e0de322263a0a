// A 16-bit stereo 44,100 Hz WAV file written as it goes, with checked writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
 public:
  ~WavFile();
  // False with errno's reason in `reason` when the file cannot be created.
  bool open(const std::string& path, std::string& reason);
  bool append(const int16_t* samples, uint32_t frames, std::string& reason);
  // Writes the final sizes and closes; the file is complete after it.
  bool close(std::string& reason);
  uint64_t framesWritten() const { return frames; }

 private:
  bool writeHeader(std::string& reason);
  std::FILE* file = nullptr;
  uint64_t frames = 0;
};

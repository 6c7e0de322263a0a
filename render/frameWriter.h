// Hands drawn frames and their sound to a RenderOutput without making the
// drawing wait: pixels are read back through a ring of pixel-buffer objects
// (frame k is read while frame k+1 draws) and written on a worker thread fed
// through a bounded queue, so at most three frames are in memory at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/renderOutput.h"

class FrameWriter {
 public:
  // withPictures false: sound only, nothing is read back (no GL needed).
  // Frames are numbered from firstIndex (a segment's place in the whole render).
  FrameWriter(RenderOutput& output, int width, int height, bool withPictures, long firstIndex = 0);
  ~FrameWriter();

  // Takes the frame just drawn into the window's framebuffer, and the sound
  // that plays while it is shown (interleaved stereo).
  void capture(std::vector<int16_t> sound);
  // Passes on the last frame, waits until the worker has written everything
  // and finishes the output. False when any write failed.
  bool finish();
  // True once a write has failed; later frames are dropped.
  bool failed();
  long framesWritten();

 private:
  struct Job {
    std::vector<uint8_t> pixels;  // bottom-up RGBA; empty for sound only
    std::vector<int16_t> sound;
    long index = 0;
  };
  static constexpr int pixelBufferCount = 2;
  static constexpr int framesInFlight = 3;

  void startReadback(int slot);
  void queueReadback(int slot, long index, std::vector<int16_t> sound);
  void push(Job job);
  Job takeFreeJob();
  void work();

  RenderOutput& output;
  int width, height;
  bool withPictures;
  long firstIndex;
  size_t frameBytes;
  unsigned pixelBuffers[pixelBufferCount] = {};
  long captured = 0;
  std::vector<int16_t> pendingSound;  // of the frame whose pixels are still in a pixel buffer

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> queue;      // waiting for the worker
  std::vector<Job> freeJobs;  // buffers to reuse; with the queue and the worker's, framesInFlight in all
  bool closing = false;
  bool writeFailed = false;
  long written = 0;
  std::thread worker;
};

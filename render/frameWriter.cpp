/*
 * Draws nothing itself: capture starts reading frame k into pixel buffer k % 2 and only then
 * copies out frame k-1, so each frame's pixels reach a job one capture later and finish passes on
 * the last. Jobs move from freeJobs to the queue to the worker and back to freeJobs, so
 * takeFreeJob stalls the drawing thread while all three are taken. One mutex and one condition
 * variable cover the queue, freeJobs, closing, writeFailed and written.
 */
#include "render/frameWriter.h"

#include <cstring>

#include "gl/glFunctions.h"

FrameWriter::FrameWriter(RenderOutput& output, int width, int height, bool withPictures, long firstIndex)
    : output(output),
      width(width),
      height(height),
      withPictures(withPictures),
      firstIndex(firstIndex),
      frameBytes(static_cast<size_t>(width) * height * 4) {
  // Three empty jobs whose vectors are reused, so their storage is kept from frame to frame.
  freeJobs.resize(framesInFlight);
  if (withPictures) {
    glGenBuffers(pixelBufferCount, pixelBuffers);
    for (unsigned buffer : pixelBuffers) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      // Each buffer holds one whole RGBA frame, width * height * 4 bytes.
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frameBytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  // Started last, once every member it reads is set.
  worker = std::thread([this] { work(); });
}

FrameWriter::~FrameWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  // The worker returns only once the queue is empty, so jobs already queued are still written
  // before the join.
  changed.notify_all();
  if (worker.joinable()) worker.join();
  if (withPictures) glDeleteBuffers(pixelBufferCount, pixelBuffers);
}

// Starts an asynchronous read of the presented frame into a pixel buffer.
void FrameWriter::startReadback(int slot) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[slot]);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(platform::presentedColorBuffer());
  // With a pack buffer bound, the last argument is an offset into it, and the call need not wait
  // for the pixels.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

// Copies a finished read out of its pixel buffer into a job for the worker.
void FrameWriter::queueReadback(int slot, long index, std::vector<int16_t> sound) {
  Job job = takeFreeJob();
  job.index = index;
  job.sound = std::move(sound);
  job.pixels.resize(frameBytes);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[slot]);
  // Mapping waits for that buffer's read to complete, which was started one capture earlier.
  if (const void* mapped =
          glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(frameBytes), GL_MAP_READ_BIT)) {
    std::memcpy(job.pixels.data(), mapped, frameBytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  push(std::move(job));
}

void FrameWriter::capture(std::vector<int16_t> sound) {
  const long index = captured++;
  // Sound only: no readback, and the job is queued at once with no pixels.
  if (!withPictures) {
    Job job = takeFreeJob();
    job.index = firstIndex + index;
    job.sound = std::move(sound);
    job.pixels.clear();
    push(std::move(job));
    return;
  }
  startReadback(index % pixelBufferCount);
  // For example, capture 0 starts buffer 0 and queues nothing; capture 1 starts buffer 1 and
  // queues buffer 0 as frame firstIndex + 0 with capture 0's sound, kept in pendingSound.
  if (index > 0) queueReadback((index - 1) % pixelBufferCount, firstIndex + index - 1, std::move(pendingSound));
  pendingSound = std::move(sound);
}

FrameWriter::Job FrameWriter::takeFreeJob() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this] { return !freeJobs.empty(); });
  Job job = std::move(freeJobs.back());
  freeJobs.pop_back();
  return job;
}

void FrameWriter::push(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(job));
  }
  changed.notify_all();
}

void FrameWriter::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return closing || !queue.empty(); });
    // Empty here only when closing.
    if (queue.empty()) return;
    Job job = std::move(queue.front());
    queue.pop_front();
    // After a failed write, later jobs go back unwritten.
    const bool skip = writeFailed;
    lock.unlock();
    // Sound first: the container interleaves by time, and a frame's sound
    // starts with it.
    const bool ok = skip || (output.writeSound(job.sound.data(), static_cast<uint32_t>(job.sound.size() / 2)) &&
                             (job.pixels.empty() || output.writeFrame(job.pixels.data(), job.index)));
    lock.lock();
    if (!ok) writeFailed = true;
    if (ok && !skip) ++written;
    // Wakes takeFreeJob and finish.
    freeJobs.push_back(std::move(job));
    lock.unlock();
    changed.notify_all();
  }
}

bool FrameWriter::finish() {
  if (withPictures && captured > 0)
    queueReadback((captured - 1) % pixelBufferCount, firstIndex + captured - 1, std::move(pendingSound));
  {
    std::unique_lock<std::mutex> lock(mutex);
    // A job being written is in neither the queue nor freeJobs, so all three back in freeJobs
    // means the worker is idle.
    changed.wait(lock, [this] { return queue.empty() && freeJobs.size() == framesInFlight; });
    if (writeFailed) return false;
  }
  return output.finish();
}

bool FrameWriter::failed() {
  std::lock_guard<std::mutex> lock(mutex);
  return writeFailed;
}

long FrameWriter::framesWritten() {
  std::lock_guard<std::mutex> lock(mutex);
  return written;
}

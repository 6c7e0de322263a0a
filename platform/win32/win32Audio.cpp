// The Win32 backend of the wave-out device and of the system queue beside the
// thread message queue: WinMM device 0 with CALLBACK_THREAD, so MM_WOM_OPEN,
// MM_WOM_DONE and MM_WOM_CLOSE arrive in the Win32 queue of the thread that
// opened it, which that thread waits on with MsgWaitForMultipleObjects.
#include <windows.h>
#include <mmsystem.h>

#include <map>
#include <mutex>

#include "platform/audio.h"
#include "platform/systemQueue.h"

namespace platform {

static_assert(waveOutOpenMessage == MM_WOM_OPEN && waveOutCloseMessage == MM_WOM_CLOSE &&
                  waveOutDoneMessage == MM_WOM_DONE,
              "notices are numbered as the wave-out messages");
static_assert(waveHeaderDone == WHDR_DONE && waveHeaderPrepared == WHDR_PREPARED && waveHeaderInQueue == WHDR_INQUEUE,
              "header flags are the device's own");

namespace {

// Each of the caller's headers has a WAVEHDR of its own, at a fixed address
// for as long as the device is open; dwUser leads back to the caller's header.
class Win32WaveOut : public WaveOut {
 public:
  explicit Win32WaveOut(HWAVEOUT handle) : handle(handle) {}
  ~Win32WaveOut() override { close(); }

  void reset() override {
    waveOutReset(handle);
    afterReset = true;
  }
  void prepareHeader(WaveHeader& header) override {
    WAVEHDR& record = recordFor(header);
    waveOutPrepareHeader(handle, &record, sizeof record);
    header.flags = record.dwFlags;
  }
  void write(WaveHeader& header) override {
    WAVEHDR& record = recordFor(header);
    if (ranDry()) ++gaps;
    afterReset = false;
    written = true;
    waveOutWrite(handle, &record, sizeof record);
    header.flags = record.dwFlags;
  }
  void pause() override { waveOutPause(handle); }
  void restart() override { waveOutRestart(handle); }
  void close() override {
    std::lock_guard lock(closing);
    if (closed) return;
    closed = true;
    waveOutClose(handle);
  }
  uint32_t position() override {
    std::lock_guard lock(closing);
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (closed || waveOutGetPosition(handle, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
    return time.u.sample;
  }
  uint32_t underruns() override { return gaps; }

 private:
  // Nothing queued any more although buffers were written and not reset:
  // the device played everything and waited for more.
  bool ranDry() const {
    if (!written || afterReset) return false;
    for (const auto& entry : records)
      if (entry.second.dwFlags & WHDR_INQUEUE) return false;
    return true;
  }

  WAVEHDR& recordFor(WaveHeader& header) {
    WAVEHDR& record = records[&header];
    record.lpData = const_cast<char*>(header.data);
    record.dwBufferLength = header.bufferLength;
    record.dwUser = reinterpret_cast<DWORD_PTR>(&header);
    return record;
  }

  const HWAVEOUT handle;
  std::map<WaveHeader*, WAVEHDR> records;
  std::mutex closing;  // the position may be asked from another thread
  bool closed = false;
  bool written = false;
  bool afterReset = false;
  uint32_t gaps = 0;
};

void describeError(MMRESULT result, std::string& error) {
  char text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextA(result, text, sizeof text);
  error = std::string("wave-out device 0 does not open: ") + text;
}

}  // namespace

std::unique_ptr<WaveOut> openDeviceWaveOut(const WaveFormat& format, MessageQueue&, std::string& error) {
  // Notices can only be posted to a thread that has a message queue.
  MSG none;
  PeekMessageA(&none, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  WAVEFORMATEX wave = {};
  wave.wFormatTag = format.formatTag;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.samplesPerSecond;
  wave.nAvgBytesPerSec = format.averageBytesPerSecond;
  wave.nBlockAlign = format.blockAlign;
  wave.wBitsPerSample = format.bitsPerSample;
  HWAVEOUT handle = nullptr;
  const MMRESULT result = waveOutOpen(&handle, 0, &wave, GetCurrentThreadId(), 0, CALLBACK_THREAD);
  if (result != MMSYSERR_NOERROR) {
    describeError(result, error);
    return nullptr;
  }
  return std::make_unique<Win32WaveOut>(handle);
}

uint32_t systemQueueThread() { return GetCurrentThreadId(); }

void wakeSystemQueue(uint32_t thread) { PostThreadMessageA(thread, WM_NULL, 0, 0); }

bool waitSystemQueue(int milliseconds) {
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT) == WAIT_OBJECT_0;
}

bool takeSystemMessage(ThreadMessage& message) {
  MSG record;
  while (PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE)) {
    if (record.message == MM_WOM_DONE) {
      const auto* done = reinterpret_cast<WAVEHDR*>(record.lParam);
      auto* header = reinterpret_cast<WaveHeader*>(done->dwUser);
      header->flags = done->dwFlags;
      message = ThreadMessage{MM_WOM_DONE, header};
      return true;
    }
    if (record.message == MM_WOM_OPEN || record.message == MM_WOM_CLOSE) {
      message = ThreadMessage{record.message, nullptr};
      return true;
    }
    TranslateMessage(&record);
    DispatchMessageA(&record);
  }
  return false;
}

}  // namespace platform

/*
 * Splits a render's frames among numbered segments, names each segment's file and its unfinished
 * file, and writes and reads the one-line tag stored in a segment file. The tag is the prefix
 * followed by space-separated key=value fields; parseSegmentTag accepts only values inside fixed
 * ranges and checks a value's range against fields read earlier. This lets a caller compare a
 * parsed tag, formatted again, with the text a new render would write.
 */
#include "render/segment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The bounds are total times index over count in 64-bit arithmetic, and each segment's end is the
// next one's first: total 10 in 3 segments gives [0,3), [3,6) and [6,10).
SegmentFrames segmentFrames(long total, int index, int count) {
  const long long t = total;
  return {static_cast<long>(t * (index - 1) / count), static_cast<long>(t * index / count)};
}

std::string segmentFileName(const std::string& output, int index, int count) {
  const std::filesystem::path path(output);
  const std::string countText = std::to_string(count);
  std::string indexText = std::to_string(index);
  // Pads the index to the count's width, so index 2 of 16 becomes "02"; the min keeps the pad
  // count from wrapping when the index is the wider one.
  indexText.insert(0, countText.size() - std::min(countText.size(), indexText.size()), '0');
  const std::string name =
      path.stem().string() + ".segment-" + indexText + "-of-" + countText + path.extension().string();
  return (path.parent_path() / name).string();
}

std::string unfinishedSegmentName(const std::string& segmentFile) {
  const std::filesystem::path path(segmentFile);
  // "out/show.segment-02-of-16.mp4" gives "out/show.segment-02-of-16.unfinished.mp4", in the same
  // folder.
  return (path.parent_path() / (path.stem().string() + ".unfinished" + path.extension().string())).string();
}

namespace {

constexpr const char* tagPrefix = "brantivo segment v1";

}  // namespace

// Beats are written with 17 significant digits, so they read back exactly.
std::string formatSegmentTag(const SegmentTag& t) {
  char text[512];
  std::snprintf(
      text, sizeof text,
      "%s index=%d count=%d total=%ld first=%ld end=%ld from=%.17g to=%.17g fps=%d size=%dx%d audio=%s show=%s",
      tagPrefix, t.index, t.count, t.total, t.first, t.end, t.fromBeat, t.toBeat, t.fps, t.width, t.height,
      t.audioNone ? "none" : "track", t.show.c_str());
  return text;
}

namespace {

// The value after "key=" up to the next space; empty when absent.
std::string field(const std::string& text, const char* key) {
  const std::string needle = std::string(" ") + key + "=";
  const size_t at = text.find(needle);
  if (at == std::string::npos) return {};
  const size_t begin = at + needle.size();
  // With no following space, find gives npos and substr takes the rest of the text.
  return text.substr(begin, text.find(' ', begin) - begin);
}

bool wholeField(const std::string& text, const char* key, long low, long high, long& value) {
  const std::string f = field(text, key);
  // Digits only, at most 10, so empty values, signs and spaces, which strtol would read or skip,
  // are refused.
  if (f.empty() || f.size() > 10) return false;
  for (char c : f)
    if (c < '0' || c > '9') return false;
  value = std::strtol(f.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool beatField(const std::string& text, const char* key, double& value) {
  const std::string f = field(text, key);
  if (f.empty() || f.size() > 32) return false;
  char* end = nullptr;
  value = std::strtod(f.c_str(), &end);
  // The whole value must be read, finite and not negative: "1.5x" and "nan" fail.
  return end == f.c_str() + f.size() && std::isfinite(value) && value >= 0;
}

}  // namespace

std::optional<SegmentTag> parseSegmentTag(const std::string& text) {
  // rfind at position 0 tests only whether the text starts with the prefix.
  if (text.size() > 400 || text.rfind(tagPrefix, 0) != 0) return std::nullopt;
  SegmentTag t;
  long index = 0, count = 0, fps = 0, width = 0, height = 0;
  const std::string size = field(text, "size");
  const size_t x = size.find('x');
  if (x == std::string::npos) return std::nullopt;
  // "1920x1080" is rebuilt as " w=1920 h=1080", so each half is checked by wholeField with the
  // same rules as the other fields.
  const std::string sizeText = " w=" + size.substr(0, x) + " h=" + size.substr(x + 1);
  // The order matters: total is read before first and end use it as a bound, and end must be above
  // first, so every segment holds at least one frame.
  if (!wholeField(text, "index", 1, maximumSegmentCount, index) ||
      !wholeField(text, "count", 1, maximumSegmentCount, count) || index > count ||
      !wholeField(text, "total", 1, 1000000000, t.total) || !wholeField(text, "first", 0, t.total, t.first) ||
      !wholeField(text, "end", t.first + 1, t.total, t.end) || !beatField(text, "from", t.fromBeat) ||
      !beatField(text, "to", t.toBeat) || !wholeField(text, "fps", 1, 240, fps) ||
      !wholeField(sizeText, "w", 2, 16384, width) || !wholeField(sizeText, "h", 2, 16384, height))
    return std::nullopt;
  const std::string audio = field(text, "audio");
  if (audio != "none" && audio != "track") return std::nullopt;
  t.show = field(text, "show");
  // A fingerprint is hex digits; anything else (a NUL byte, say) would not
  // survive being written back, so two different tags could compare equal.
  if (t.show.empty() || t.show.size() > 64 || t.show.find_first_not_of("0123456789abcdef") != std::string::npos)
    return std::nullopt;
  t.index = static_cast<int>(index);
  t.count = static_cast<int>(count);
  t.fps = static_cast<int>(fps);
  t.width = static_cast<int>(width);
  t.height = static_cast<int>(height);
  t.audioNone = audio == "none";
  return t;
}

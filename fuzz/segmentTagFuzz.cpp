// The description a segment file carries, as the join reads it from a file
// that another machine wrote: whatever the text, it is refused or read into
// values within their limits that write back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/segment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<SegmentTag> tag = parseSegmentTag(text);
  if (!tag) return 0;
  if (tag->index < 1 || tag->index > tag->count || tag->count > maximumSegmentCount || tag->first < 0 ||
      tag->end <= tag->first || tag->end > tag->total || tag->fps < 1 || tag->fps > 240 || tag->width < 2 ||
      tag->height < 2 || tag->show.empty())
    std::abort();
  const std::optional<SegmentTag> again = parseSegmentTag(formatSegmentTag(*tag));
  if (!again || formatSegmentTag(*again) != formatSegmentTag(*tag)) std::abort();
  return 0;
}

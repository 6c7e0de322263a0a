// A video render divided into N segments that machines draw apart and a join
// puts back together: the segments' frames, their file names, and the
// description each segment file carries so that the join can check it.
#pragma once

#include <optional>
#include <string>

// A part of the whole render's frame grid: frames [first, end) of `total`.
struct SegmentFrames {
  long first = 0;
  long end = 0;
};

// The frames of segment `index` (1 to count) of a render of `total` frames:
// consecutive, in order, as even as whole frames allow, covering all of them.
SegmentFrames segmentFrames(long total, int index, int count);

// Segment `index` of `count` of OUT: "show.mp4" gives
// "show.segment-02-of-16.mp4" (the index as wide as the count), beside it.
std::string segmentFileName(const std::string& output, int index, int count);
// Where the segment is written until it is complete; renamed when it is.
std::string unfinishedSegmentName(const std::string& segmentFile);

// What a segment file says about itself (stored in its container's comment).
struct SegmentTag {
  int index = 0;
  int count = 0;
  long total = 0;  // frames of the whole render
  long first = 0;  // the segment's frames [first, end) of the whole render
  long end = 0;
  double fromBeat = 0;
  double toBeat = 0;
  int fps = 0;
  int width = 0;
  int height = 0;
  bool audioNone = false;
  std::string show;  // fingerprint of the show drawn
};

std::string formatSegmentTag(const SegmentTag& tag);
// Reads a tag back; empty when the text is not one (the file is not a segment).
std::optional<SegmentTag> parseSegmentTag(const std::string& text);

// The frames each segment draws before its first frame without writing
// them, so that the graph's histories (temporal antialiasing, motion blur,
// delays, feedback) hold what a whole render holds there.
constexpr long maximumPrerollFrames = 100000;
constexpr int maximumSegmentCount = 9999;

#include "music/oggHeaders.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char* notVorbis = "does not decode as Ogg Vorbis";
constexpr const char* cutShort = "does not decode as Ogg Vorbis: its headers are cut short";
constexpr const char* badComments = "does not decode as Ogg Vorbis: its comment header is corrupt";

uint32_t little32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The comment header: type 3, "vorbis", the vendor string, the number of
// comments, and each comment; every length must fit in what is left.
const char* commentProblem(const std::vector<unsigned char>& packet) {
  if (packet.size() < 7 || packet[0] != 3 || std::memcmp(&packet[1], "vorbis", 6) != 0) return notVorbis;
  size_t at = 7;
  auto left = [&] { return packet.size() - at; };
  auto next32 = [&](uint32_t& value) {
    if (left() < 4) return false;
    value = little32(&packet[at]);
    at += 4;
    return true;
  };
  uint32_t vendor = 0;
  if (!next32(vendor) || vendor > left()) return badComments;
  at += vendor;
  uint32_t count = 0;  // each comment takes at least its 4-byte length
  if (!next32(count) || count > left() / 4) return badComments;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!next32(length) || length > left()) return badComments;
    at += length;
  }
  return nullptr;
}

}  // namespace

const char* oggHeadersProblem(const unsigned char* bytes, size_t size) {
  // The first two packets of the first logical stream; a lacing value of 255
  // carries a packet on into the next segment, even on a later page.
  std::vector<unsigned char> packets[2];
  int whole = 0;
  bool first = true;
  uint32_t serial = 0;
  size_t at = 0;
  while (whole < 2) {
    if (size - at < 27) return at == size ? cutShort : notVorbis;
    const unsigned char* page = bytes + at;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return notVorbis;
    const size_t segments = page[26];
    if (size - at - 27 < segments) return cutShort;
    const unsigned char* lacing = page + 27;
    at += 27 + segments;
    const bool ours = first || little32(page + 14) == serial;
    if (first) serial = little32(page + 14);
    first = false;
    // What follows the second packet is the decoder's to read (a file cut
    // short after its headers plays in part).
    for (size_t s = 0; s < segments && whole < 2; ++s) {
      if (size - at < lacing[s]) return cutShort;
      if (ours) {
        packets[whole].insert(packets[whole].end(), bytes + at, bytes + at + lacing[s]);
        if (lacing[s] < 255) ++whole;
      }
      at += lacing[s];
    }
  }
  return commentProblem(packets[1]);
}

#include "nodes/picture.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace {

DecodedPicture refused(const char* problem) {
  DecodedPicture picture;
  picture.problem = problem;
  return picture;
}

constexpr const char* tooLargeForTexture = "larger than the biggest texture OpenGL makes";
constexpr const char* tooManyPixels = "has more pixels than any picture of a show (over 64 million)";

const char* sizeProblem(int width, int height, int maxTextureSize) {
  // The decoder takes a PNM header's width of 0 and returns a block for no
  // pixels at all.
  if (width < 1 || height < 1) return "has no pixels";
  if (width > maxTextureSize || height > maxTextureSize) return tooLargeForTexture;
  if (static_cast<long long>(width) * height > maxPicturePixels) return tooManyPixels;
  return nullptr;
}

// The decoder's reason, unless it is empty or carries bytes of the file: for
// an unknown PNG chunk it is the chunk's type, four bytes that may be
// control characters, which must not reach a terminal.
const char* printable(const char* reason) {
  constexpr const char* general = "does not decode as a picture";
  if (!reason || !reason[0]) return general;
  for (const char* c = reason; *c; ++c)
    if (*c < ' ' || *c > '~') return general;
  return reason;
}

// Two faults of Debian's stb_image (2.27) in JPEG Huffman tables. It builds
// a table from the sixteen code counts of a DHT segment without checking
// that they add up to at most the table's 256 symbols, and then writes that
// many symbols into it: up to 4,080 bytes past its end. And a scan may name
// a table that no DHT segment defined, which the decoder then reads as it
// finds it in freshly allocated memory: a 44-byte file crashes the player.
// The segments are found here as the decoder finds them, every 0xFF (after
// fill bytes) followed by a marker that takes a length, in the headers and
// between the scans alike. Returns the reason to refuse the file, or null.
const char* jpegHuffmanProblem(const unsigned char* b, std::size_t size) {
  // Fill bytes may stand before the start-of-image marker too.
  std::size_t i = 1;
  if (size < 2 || b[0] != 0xFF) return nullptr;
  while (i < size && b[i] == 0xFF) ++i;
  if (i >= size || b[i] != 0xD8) return nullptr;
  ++i;
  auto at = [&](std::size_t k) -> unsigned { return k < size ? b[k] : 0; };  // the decoder reads 0 past the end
  bool defined[2][4] = {};                                                   // [DC, AC][table]
  bool progressive = false;
  while (i + 1 < size) {
    if (b[i] != 0xFF) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < size && b[j] == 0xFF) ++j;
    if (j >= size) break;
    const unsigned marker = b[j];
    // Stuffing, restart markers, start and end of image, TEM: no length.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      i = j + 1;
      continue;
    }
    const std::size_t length = at(j + 1) << 8 | at(j + 2);
    std::size_t next = j + 1 + length;
    if (marker == 0xC2) progressive = true;
    if (marker == 0xC4) {
      long left = static_cast<long>(length) - 2;
      std::size_t p = j + 3;
      while (left > 0) {
        const unsigned q = at(p++);
        if ((q >> 4) > 1 || (q & 15) > 3) return nullptr;  // the decoder stops there
        unsigned codes = 0;
        for (int k = 0; k < 16; ++k) codes += at(p++);
        if (codes > 256) return "bad DHT header";
        defined[q >> 4][q & 15] = true;
        p += codes;
        left -= 17 + static_cast<long>(codes);
      }
      if (left != 0) return nullptr;  // the decoder stops there too
      next = p;
    }
    if (marker == 0xDA) {
      // Baseline scans decode with both tables of each component; progressive
      // ones with the DC table in a first DC scan and the AC table otherwise.
      const unsigned components = at(j + 3);
      const std::size_t after = j + 4 + 2 * static_cast<std::size_t>(components);
      const unsigned spectralStart = at(after), approximationHigh = at(after + 2) >> 4;
      const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
      const bool usesAc = !progressive || spectralStart != 0;
      for (unsigned c = 0; c < components; ++c) {
        const unsigned tables = at(j + 5 + 2 * c);
        if ((tables >> 4) > 3 || (tables & 15) > 3) return nullptr;  // the decoder refuses it
        if ((usesDc && !defined[0][tables >> 4]) || (usesAc && !defined[1][tables & 15]))
          return "scan uses an undefined Huffman table";
      }
    }
    if (length < 2) return nullptr;
    i = next;
  }
  return nullptr;
}

// Debian's stb_image (2.27) reads a Radiance HDR scanline's run-length data
// as runs and dumps until the scanline is full; past the end of the bytes it
// reads zeros, and a dump of zero pixels never fills it: a truncated file
// hangs the decoder for good. The scanlines are walked here as the decoder
// walks them (it switches to flat pixels on a scanline that does not start
// 2, 2, and stops at a wrong length or an overlong run), and a file whose
// run-length data ends inside a scanline is refused.
bool hdrRunsEndEarly(const unsigned char* b, std::size_t size, int width, int height) {
  auto startsWith = [&](const char* magic) {
    const std::size_t n = std::strlen(magic);
    return size >= n && std::memcmp(b, magic, n) == 0;
  };
  if (!startsWith("#?RADIANCE\n") && !startsWith("#?RGBE\n")) return false;
  if (width < 8 || width >= 32768) return false;  // flat pixels only
  std::size_t p = 0;
  // A header line as the decoder reads it: up to a newline or the end, and
  // empty when it is no characters or starts with a NUL byte.
  auto lineIsEmpty = [&] {
    auto get = [&]() -> char { return p < size ? static_cast<char>(b[p++]) : '\0'; };
    std::size_t length = 0;
    char first = '\0';
    char c = get();
    while (p < size && c != '\n') {
      if (length++ == 0) first = c;
      if (length == 1023) {
        while (p < size && get() != '\n') {
        }
        break;
      }
      c = get();
    }
    return length == 0 || first == '\0';
  };
  lineIsEmpty();  // the magic
  while (!lineIsEmpty()) {
  }
  lineIsEmpty();  // the resolution
  auto next = [&]() -> int { return p < size ? b[p++] : (++p, 0); };
  for (int row = 0; row < height; ++row) {
    const int c1 = next(), c2 = next(), high = next();
    if (c1 != 2 || c2 != 2 || (high & 0x80)) return false;
    if ((high << 8 | next()) != width) return false;
    for (int channel = 0; channel < 4; ++channel) {
      int filled = 0;
      while (filled < width) {
        if (p >= size) return true;  // zeros from here on: a dump of nothing, for ever
        int count = next();
        if (count > 128) {
          next();
          count -= 128;
        } else {
          p += static_cast<std::size_t>(count);
        }
        if (count > width - filled) return false;
        filled += count;
      }
    }
  }
  return false;
}

}  // namespace

DecodedPicture decodePicture(const unsigned char* bytes, std::size_t size, int maxTextureSize) {
  if (size > INT_MAX) return refused("too large to decode");
  const int length = static_cast<int>(size);
  // Before anything of the decoder's, the header reading too: it builds the
  // Huffman tables.
  if (const char* problem = jpegHuffmanProblem(bytes, size)) return refused(problem);
  // The header alone says how much the decoder is about to allocate. Where it
  // cannot be read, the decoder below says why the bytes are no picture.
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    if (const char* problem = sizeProblem(width, height, maxTextureSize)) return refused(problem);
    if (hdrRunsEndEarly(bytes, size, width, height)) return refused("bad RLE data in HDR");
    // Debian's stb_image (2.27) converts a 16-bit PNM's channels as if they
    // were 8-bit ones and then reads twice the block it made.
    if (size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
        stbi_is_16_bit_from_memory(bytes, length))
      return refused("16-bit PNM pictures are not read");
  }
  DecodedPicture picture;
  picture.pixels = stbi_load_from_memory(bytes, length, &picture.width, &picture.height, &channels, 4);
  if (!picture.pixels) return refused(printable(stbi_failure_reason()));
  // Checked again on what was decoded, which is what the texture gets.
  if (const char* problem = sizeProblem(picture.width, picture.height, maxTextureSize)) {
    freePicture(picture);
    return refused(problem);
  }
  return picture;
}

void freePicture(DecodedPicture& picture) {
  stbi_image_free(picture.pixels);
  picture.pixels = nullptr;
  picture.width = picture.height = 0;
}

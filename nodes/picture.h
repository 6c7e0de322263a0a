// Picture files turned into pixels for a texture: the decoding and every
// check that needs no GL context, apart from the upload so that it can run
// on bytes alone.
#pragma once

#include <cstddef>

// Far beyond any picture a show is made of (8192x8192, 256 MB as RGBA), and
// still far below what a header may claim: a file of a few bytes can name a
// 16384x16384 picture, which the decoder would allocate gigabytes for before
// finding that the data is missing.
constexpr long long maxPicturePixels = 1LL << 26;
// A picture file larger than that many pixels as raw RGBA is refused before
// any of it is read.
constexpr std::size_t maxPictureFileMegabytes = 256;

struct DecodedPicture {
  unsigned char* pixels = nullptr;  // width x height RGBA, top row first; release with freePicture
  int width = 0;
  int height = 0;
  const char* problem = nullptr;  // why there are no pixels (static text)
};

// Decodes a PNG (or any format stb_image reads) into RGBA. Gives a problem
// instead for more bytes than the decoder takes, bytes that do not decode,
// a picture wider or higher than maxTextureSize, and one without pixels;
// pictures whose header names more than maxPicturePixels, or a size beyond
// maxTextureSize, are refused from the header, before anything is decoded.
DecodedPicture decodePicture(const unsigned char* bytes, std::size_t size, int maxTextureSize);
void freePicture(DecodedPicture& picture);

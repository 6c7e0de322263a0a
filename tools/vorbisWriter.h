// Ogg Vorbis encoding of interleaved 16-bit PCM with libvorbisenc, for the
// track generator and for tests that need real Ogg files.
#pragma once

#include <cstdint>
#include <vector>

// Encodes `frames` sample frames; quality from -0.1 (smallest) to 1.0.
// Returns the whole Ogg stream, or nothing when the encoder refuses the format.
std::vector<unsigned char> encodeVorbis(const int16_t* pcm, int channels, long frames, int sampleRate, float quality);

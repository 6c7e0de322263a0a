// A look at an Ogg Vorbis file's first packets before the decoder reads them.
#pragma once

#include <cstddef>

// Why the bytes must not reach the decoder, as the end of the player's
// one-line report ("does not decode as Ogg Vorbis" and the like), or nullptr
// when their first two packets are whole and the comment header's lengths fit
// inside it. The decoder allocates whatever those lengths ask for before it
// checks them against the packet.
const char* oggHeadersProblem(const unsigned char* bytes, std::size_t size);

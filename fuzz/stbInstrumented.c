// The fuzz build's own copy of stb, compiled from Debian's headers as the
// Windows player's is, so that the fuzzer sees the decoders' branches and the
// sanitizers their memory. Its definitions take the place of the shared
// library's; the normal build and the player call the library.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_vorbis.h>

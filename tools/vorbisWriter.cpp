/*
 * Interleaved 16-bit PCM is encoded into an in-memory Ogg Vorbis stream at a VBR quality. Encoder
 * keeps the libvorbis and libogg states together with the bytes made so far. The order of calls
 * matters: headers first, then chunks of frames each followed by drain, then an empty write and a
 * final drain that flushes the last page.
 */
#include "tools/vorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  std::vector<unsigned char> output;

  // A page is copied as its header followed by its body.
  void append(const ogg_page& page) {
    output.insert(output.end(), page.header, page.header + page.header_len);
    output.insert(output.end(), page.body, page.body + page.body_len);
  }

  // Flushing after the three header packets ends their pages, so the first audio packet starts a
  // new page.
  void writeHeaders() {
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(page);
  }

  // Moves every block the analysis has ready into Ogg pages; at the end of
  // the stream also the last, partly filled page.
  void drain(bool end) {
    ogg_packet packet;
    ogg_page page;
    // blockout returns 1 while a block is ready; analysing with a null packet leaves packet output
    // to the bitrate manager.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
    while (end && ogg_stream_flush(&stream, &page) != 0) append(page);
  }
};

}  // namespace

std::vector<unsigned char> encodeVorbis(const int16_t* pcm, int channels, long frames, int sampleRate, float quality) {
  Encoder e;
  vorbis_info_init(&e.info);
  // On failure only the info needs clearing, and the caller gets an empty vector.
  if (vorbis_encode_init_vbr(&e.info, channels, sampleRate, quality) != 0) {
    vorbis_info_clear(&e.info);
    return {};
  }
  vorbis_comment_init(&e.comment);
  vorbis_comment_add_tag(&e.comment, "ENCODER", "brantivo");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, 0x42524e56);
  e.writeHeaders();

  constexpr long step = 4096;
  // Chunks of 4096 frames: 10000 frames go in as 4096, 4096 and 1808.
  for (long first = 0; first < frames; first += step) {
    const long count = std::min(step, frames - first);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
    for (long i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(first + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
    e.drain(false);
  }
  // Writing zero frames marks the end of the stream, so the final drain gets the last blocks and
  // ends the stream.
  vorbis_analysis_wrote(&e.dsp, 0);
  e.drain(true);

  // States are cleared in the reverse order of their initialisation.
  ogg_stream_clear(&e.stream);
  vorbis_block_clear(&e.block);
  vorbis_dsp_clear(&e.dsp);
  vorbis_comment_clear(&e.comment);
  vorbis_info_clear(&e.info);
  return std::move(e.output);
}

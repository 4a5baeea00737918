// oggwriter.cpp - the Ogg Vorbis encoder loop (see oggwriter.h).
#include "oggwriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>

bool EncodeOggVorbis(const std::vector<std::vector<float>>& channels, int rate, float quality, int serial,
                     const std::string& title, std::vector<uint8_t>& out)
{
    // Cleared first so that every false return leaves `out` empty.
    out.clear();
    vorbis_info info;
    vorbis_info_init(&info);
    // The empty check also guards channels.front() below. On failure the info struct is still
    // cleared, because vorbis_info_init has already run.
    if (channels.empty() || vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (!title.empty()) vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_page page;
    ogg_packet packet;
    // Appends the current shared `page`, header bytes then body bytes. The flush and pageout calls
    // fill that page.
    const auto takePage = [&]() {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        ogg_packet header, headerComment, headerCode;
        // The three header packets are flushed at once, so they sit on pages of their own ahead of
        // any audio page, as Ogg Vorbis requires.
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        while (ogg_stream_flush(&stream, &page) != 0) takePage();
    }
    // Each channel is encoded only up to the length of the shortest one.
    size_t total = channels.front().size();
    for (const std::vector<float>& samples : channels) total = std::min(total, samples.size());
    constexpr size_t kChunk = 1024;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // At most 1024 frames go in per pass. For example, 2500 frames go in as 1024, 1024 and
        // 452, and the next pass gets n == 0.
        const size_t n = std::min(kChunk, total - done);
        // With nothing left, writing 0 ends the stream, and the drain below still runs once more
        // on this pass. Empty input ends on the first pass.
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t c = 0; c < channels.size(); ++c)
                for (size_t i = 0; i < n; ++i) buffer[c][i] = channels[c][done + i];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // pageout emits only full pages, so any partial page left over waits for the flush after
        // the loop.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) takePage();
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) takePage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

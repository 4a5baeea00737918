// ogg.cpp - Ogg Vorbis sound files through libvorbisfile, for sounds.cpp.
//
// The browser build decodes with stb_vorbis instead (web/ogg_stb.cpp). A
// stream that is damaged decodes to what came before the damage, or to
// nothing; nothing here throws.
#include "internal.h"
#include "sound_records.h"

// vorbisfile.h otherwise defines stdio callbacks in every file that includes it.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

size_t MemoryRead(void* target, size_t size, size_t count, void* source)
{
    MemoryReader& reader = *static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const size_t left = reader.bytes->size() - reader.at;
    const size_t items = std::min(count, left / size);
    std::memcpy(target, reader.bytes->data() + reader.at, items * size);
    reader.at += items * size;
    return items;
}

} // namespace

bool DecodeOgg(const std::vector<uint8_t>& file, SoundData& sound)
{
    MemoryReader reader{&file, 0};
    // Read as a stream, front to back: opened seekable, vorbisfile scans every
    // link of a chain first, leaks when a later link is damaged, and can
    // start decoding past a short first link.
    const ov_callbacks callbacks{MemoryRead, nullptr, nullptr, nullptr};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) < 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 768000) {
        ov_clear(&vf);
        return false;
    }
    const int channels = info->channels;
    const long rate = info->rate;
    int left = 0, right = 0;
    PickStereoPair(channels, true, left, right);
    const int keep = channels > 1 ? 2 : 1;

    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    std::vector<int16_t> block(4096 * size_t(channels));
    std::vector<int16_t> pcm;
    int section = 0;
    int fruitless = 0; // reads in a row that gave no samples
    while (fruitless < 64) {
        const long got = ov_read(&vf, reinterpret_cast<char*>(block.data()),
                                 static_cast<int>(block.size() * sizeof(int16_t)), bigEndian, 2, 1, &section);
        if (got == OV_HOLE) {
            ++fruitless;
            continue;
        }
        if (got <= 0) break;
        // A chained stream that changes shape mid-way is cut where it changes.
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != channels || now->rate != rate) break;
        fruitless = 0;
        const size_t frames = size_t(got) / (sizeof(int16_t) * size_t(channels));
        if (pcm.size() / keep + frames > MaxSoundFrames) break;
        for (size_t f = 0; f < frames; ++f) {
            const int16_t* frame = block.data() + f * size_t(channels);
            pcm.push_back(frame[left]);
            if (keep == 2) pcm.push_back(frame[right]);
        }
    }
    ov_clear(&vf);
    if (pcm.empty()) return false;
    sound.channels = keep;
    sound.rate = static_cast<int>(rate);
    sound.frames = static_cast<int>(pcm.size() / keep);
    sound.pcm = std::move(pcm);
    return true;
}

std::string VorbisVersion() { return vorbis_version_string(); }

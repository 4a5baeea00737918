// oggwriter.h - float samples to an Ogg Vorbis stream in memory.
//
// libvorbisenc in VBR mode behind one call, shared by the asset generator
// (the start-up chime) and the tests that write Ogg files to load. The bytes
// depend only on the arguments - the stream serial number is the caller's and
// nothing is timed or random - so the same samples give the same file on every
// run. Fails only when the encoder refuses its settings: returns false and
// leaves `out` empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `channels` holds one sample vector per channel (the encoder takes 1 or 2),
// values in -1..1 at `rate` Hz; the shortest sets the stream's length.
// `quality` is libvorbisenc's VBR quality (-0.1 .. 1). A non-empty `title`
// is stored as the stream's TITLE comment.
bool EncodeOggVorbis(const std::vector<std::vector<float>>& channels, int rate, float quality, int serial,
                     const std::string& title, std::vector<uint8_t>& out);

// audio_outputs.h - what the handles and channel API (audio.cpp) share with
// the outputs that play them: the SDL outputs on the program's own mixer
// (audio_sdl.cpp) and the OpenAL output (audio_openal.cpp). Only those three
// files include it.
//
// The channel table lives in audio.cpp; the outputs read it. Every routine
// here fails quietly: an output that cannot open returns false and leaves
// nothing half-open, and a call on a channel with no live source does nothing.
#pragma once

#include "sound_records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- audio.cpp --------------------------------------------------------------
// Tables that handle destructors reach. Never freed, so a handle the game keeps
// in a static can still die safely after the audio files' globals are gone.
struct AudioTables {
    std::vector<ChannelData*> channels;
    std::vector<unsigned> alBuffers; // buffers of the live OpenAL context
};
AudioTables& Tables();

// --- audio_sdl.cpp ----------------------------------------------------------
// Holds SDL's lock on the open device, if any, so the audio thread never sees
// a half-made change. With no device (tests, no sound card) it does nothing.
struct MixerLock {
    uint32_t id;
    MixerLock();
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
};

// Callers hold the mixer lock (or the audio thread's own hold on it).
void MixLocked(float* out, int frames);
// Runs work (probing or opening outputs) with the audio libraries' own
// complaints kept off the terminal; the game's log says what was chosen.
void WithStderrMuted(const std::function<void()>& work);
// Takes a reference on SDL's audio subsystem; returns the back end SDL picked
// by itself ("" when none).
std::string StartSdlAudio();
void StopSdlAudio();
// One "FreeAudio <back end>" per SDL back end that starts and opens a default
// output with our format.
std::vector<std::string> ProbeSdlBackEnds(const std::string& prefix);
bool OpenSdlOutput(const std::string& backEnd);
void CloseSdlOutput();
uint32_t SdlOutputDevice(); // 0 when no SDL output is open
void InjectSdlDeviceRemoved();

// --- audio_openal.cpp -------------------------------------------------------
bool ALOwns(unsigned generation);
void DetachSource(ChannelData& channel);
bool ALChannelSounding(ChannelData& channel);
void ApplyALParameters(ChannelData& channel);
// Cues the sound on the channel's AL source; the channel is left inactive when
// AL has no source or buffer for it.
void CueOnOpenAL(const TSound& sound, ChannelData& channel);
void PauseOnOpenAL(ChannelData& channel, bool paused);
void ReleaseALBuffer(SoundData& sound);
void ReleaseALSource(ChannelData& channel);
bool OpenALOutput(const std::string& deviceName);
void CloseOpenAL();
// "<prefix>Default" and then one "<prefix><device>" per output device OpenAL
// names, without opening any.
std::vector<std::string> ListOpenALDevices(const std::string& prefix, const std::string& defaultName);
bool OpenALDefaultOpens(); // opens and closes the default device
bool OpenALStillConnected();
void PretendOpenALLost(bool lost); // InjectAudioDeviceLoss under OpenAL

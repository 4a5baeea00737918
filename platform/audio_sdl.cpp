// audio_sdl.cpp - the SDL outputs ("FreeAudio <back end>") on the program's
// own mixer.
//
// Owns SDL's audio subsystem reference and the one open SDL device, whose
// audio thread pulls frames from mixer.cpp, and the lock that keeps game-side
// changes away from that thread. Probes which back ends open with our format;
// the disk and dummy back ends are offered only when SDL_AUDIODRIVER names
// them (tests that record the sound). audio.cpp calls it through
// audio_outputs.h; a removed device reaches it as SDL's event via
// OnAudioDeviceRemoved. Failures are quiet: a back end that will not start or
// open is left out of the list, or its open returns false with nothing open.
#include "internal.h"
#include "audio_outputs.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <algorithm>
#include <cstdlib>

namespace {

// ALSA prints every failed probe ("cannot find card '0'", ...) straight to
// the terminal; on a machine without sound that is a screenful on each start.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// sndio's ALSA fallback writes its failures to stderr itself, past ALSA's
// handler, so while outputs are probed or opened stderr goes nowhere. One
// ALSA library serves SDL's and OpenAL Soft's ALSA back ends alike.
void WithStderrMuted(const std::function<void()>& work)
{
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    std::fflush(stderr);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool muted = saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0) close(null);
    work();
    std::fflush(stderr);
    if (muted) dup2(saved, STDERR_FILENO);
    if (saved >= 0) close(saved);
}

namespace {

constexpr int DeviceBufferFrames = 1024;

bool gHoldsSdlAudio = false; // our reference on SDL's audio subsystem
SDL_AudioDeviceID gDevice = 0;

void SDLCALL DeviceCallback(void*, Uint8* stream, int bytes)
{
    const int frames = bytes / int(2 * sizeof(float));
    if (frames > 0) MixLocked(reinterpret_cast<float*>(stream), frames);
}

SDL_AudioSpec MixerFormat()
{
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = DeviceBufferFrames;
    wanted.callback = DeviceCallback;
    return wanted;
}

// SDL's file writer and null back end are no output for a player; they are
// offered only when SDL_AUDIODRIVER names them (tests that record the sound).
bool OfferedSdlBackEnd(const std::string& name)
{
    if (name != "disk" && name != "dummy") return true;
    const char* wanted = std::getenv("SDL_AUDIODRIVER");
    return wanted && name == wanted;
}

} // namespace

MixerLock::MixerLock() : id(gDevice)
{
    if (id != 0) SDL_LockAudioDevice(id);
}
MixerLock::~MixerLock()
{
    if (id != 0) SDL_UnlockAudioDevice(id);
}

void MixLocked(float* out, int frames) { MixChannels(Tables().channels, out, frames); }

std::string StartSdlAudio()
{
    gHoldsSdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const char* current = SDL_GetCurrentAudioDriver();
    return current ? current : "";
}

void StopSdlAudio()
{
    if (gHoldsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (SDL_GetCurrentAudioDriver()) SDL_AudioQuit();
    gHoldsSdlAudio = false;
}

std::vector<std::string> ProbeSdlBackEnds(const std::string& prefix)
{
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (!driver) continue;
        const std::string name = driver;
        if (!OfferedSdlBackEnd(name)) continue;
        if (SDL_AudioInit(driver) != 0) continue;
        SDL_AudioSpec want = MixerFormat();
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (id == 0) continue;
        SDL_CloseAudioDevice(id);
        const std::string entry = prefix + name;
        if (std::find(names.begin(), names.end(), entry) == names.end()) names.push_back(entry);
    }
    return names;
}

// Switches SDL to the named back end and opens its default device on our mixer.
bool OpenSdlOutput(const std::string& backEnd)
{
    const char* current = SDL_GetCurrentAudioDriver();
    if (!current || backEnd != current) {
        if (SDL_AudioInit(backEnd.c_str()) != 0) return false;
    }
    SDL_AudioSpec want = MixerFormat();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return false;
    gDevice = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void CloseSdlOutput()
{
    if (gDevice != 0) {
        SDL_CloseAudioDevice(gDevice);
        gDevice = 0;
    }
}

uint32_t SdlOutputDevice() { return gDevice; }

void InjectSdlDeviceRemoved()
{
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.which = gDevice;
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
    PumpEvents();
}

// audio_web.cpp - the program's own mixer (mixer.cpp) heard through the
// browser's Web Audio: "FreeAudio WebAudio", the browser's stand-in for the
// desktop's SDL outputs (audio_sdl.cpp), with the same calls.
//
// A script node asks for frames whenever Web Audio needs them; it runs on
// the page's one thread between the program's own steps, so no lock is
// needed. The page starts sound only after the player's click (the "Click to
// play" state), so the context made here is allowed to play. Nothing here
// fails loudly: no Web Audio means no "FreeAudio" output, and the OpenAL one
// (Emscripten's, also on Web Audio) or silence is used instead.
#include "../internal.h"
#include "../audio_outputs.h"

#include <emscripten.h>

#include <functional>
#include <vector>

namespace {

constexpr int BlockFrames = 2048;
constexpr const char* BackEndName = "WebAudio";
std::vector<float> Block(BlockFrames * 2);
bool Open = false;

} // namespace

// Called by the script node: the next frames, interleaved stereo.
extern "C" EMSCRIPTEN_KEEPALIVE float* KnotrunnerMixBlock(int frames)
{
    frames = std::clamp(frames, 0, BlockFrames);
    std::fill(Block.begin(), Block.end(), 0.0f);
    if (Open && frames > 0) MixLocked(Block.data(), frames);
    return Block.data();
}

// clang-format off
EM_JS(int, PageHasWebAudio, (), { return (window.AudioContext || window.webkitAudioContext) ? 1 : 0; });
EM_JS(int, PageOpenMixerOutput, (int rate, int frames), {
    try {
        var Context = window.AudioContext || window.webkitAudioContext;
        var context = new Context({sampleRate: rate});
        var node = context.createScriptProcessor(frames, 0, 2);
        node.onaudioprocess = function(e) {
            var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
            var at = Module._KnotrunnerMixBlock(left.length) >> 2;
            for (var i = 0; i < left.length; ++i) {
                left[i] = HEAPF32[at + 2 * i];
                right[i] = HEAPF32[at + 2 * i + 1];
            }
        };
        node.connect(context.destination);
        if (context.state === "suspended") context.resume();
        Module.knotMixer = {context: context, node: node};
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(void, PageCloseMixerOutput, (), {
    var m = Module.knotMixer;
    if (!m) return;
    m.node.disconnect();
    m.node.onaudioprocess = null;
    m.context.close();
    Module.knotMixer = null;
});
// clang-format on

MixerLock::MixerLock() : id(0) {}
MixerLock::~MixerLock() {}

void MixLocked(float* out, int frames) { MixChannels(Tables().channels, out, frames); }

// The browser's console is no terminal to keep quiet.
void WithStderrMuted(const std::function<void()>& work) { work(); }

std::string StartSdlAudio() { return PageHasWebAudio() ? BackEndName : ""; }

void StopSdlAudio() {}

std::vector<std::string> ProbeSdlBackEnds(const std::string& prefix)
{
    if (!PageHasWebAudio()) return {};
    return {prefix + BackEndName};
}

bool OpenSdlOutput(const std::string& backEnd)
{
    if (backEnd != BackEndName) return false;
    CloseSdlOutput();
    Open = PageOpenMixerOutput(AudioMixRate, BlockFrames) != 0;
    return Open;
}

void CloseSdlOutput()
{
    if (Open) PageCloseMixerOutput();
    Open = false;
}

uint32_t SdlOutputDevice() { return Open ? 1 : 0; }

void InjectSdlDeviceRemoved()
{
    if (Open) OnAudioDeviceRemoved(SdlOutputDevice(), false);
}

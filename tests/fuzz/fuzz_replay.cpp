// Fuzz target: replay files as a damaged disk or a curious player may leave
// them. Whatever the reader accepts must write back to the same lines, and a
// short one must play through the game's frames without undefined behaviour.
#include "game/game.h"
#include "game/program.h"
#include "scores/replayfile.h"

#include "platform.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int64_t MaxPlayedFrames = 600; // longer ones only get read: playing them is slow

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    StartFuzzPlatform("replay");
    WireUpcalls();
    ResetRunState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    std::ofstream("fuzz.rpl", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Replay replay;
    std::string reason;
    if (!ReadReplay("fuzz.rpl", replay, reason)) {
        if (reason.empty() || reason.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    Replay again;
    if (!ParseReplayLines(ReplayLines(replay), again, reason) || ReplayLines(again) != ReplayLines(replay))
        std::abort();
    if (replay.frames <= MaxPlayedFrames) {
        ReplayOutcome out = PlayReplay(replay, false);
        if (out.frames > replay.frames) std::abort();
    }
    return 0;
}

// replay.cpp - recording, playback, verifying and the command-line options.
#include "replay.h"

#include "effects.h"
#include "game.h"
#include "program.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/title.h"
#include "scores/scorefile.h"
#include "settings/controls.h"

#include "platform.h"

#include <cstdio>
#include <optional>

std::function<void(const std::string& path)> ReplayStored;
bool ReplayReseeds = true;

namespace {

// A finished game's tape is TapeEnded until its record has a name.
constexpr int TapeIdle = 0, TapeRecording = 1, TapePlaying = 2, TapeEnded = 3;
constexpr int LastKeyCode = 255, LastMouseButton = 3;

int State = TapeIdle;
int EndedLevel = 0;        // the level a finished game reached
Replay Tape;               // the game being recorded, or the replay being played
bool TapeOverflow = false; // a game longer than a replay may hold: not stored
size_t RunIndex = 0;       // playback: the run of the current frame
int64_t RunUsed = 0;       //           and how many of its frames have gone
int64_t FramesDone = 0;
bool Watching = false;
bool Aborted = false;
int SavedMode = 0, SavedInGame = 0, SavedSettingsOpen = 0;

int SampleHeld()
{
    int held = 0;
    if (ControlHeld(ActionUp, 1)) held |= HeldUp;
    if (ControlHeld(ActionDown, 1)) held |= HeldDown;
    if (ControlHeld(ActionLeft, 1)) held |= HeldLeft;
    if (ControlHeld(ActionRight, 1)) held |= HeldRight;
    return held;
}

void RecordFrame(int held, int pause, int32_t seedBefore)
{
    if (TapeOverflow) return;
    if (++FramesDone > MaxReplayFrames) {
        TapeOverflow = true;
        Tape.runs.clear();
        return;
    }
    int32_t seed = CurrentRandomSeed();
    if (pause != 0 || seed != seedBefore) {
        Tape.runs.push_back(ReplayRun{1, held, true, pause, seed});
        return;
    }
    if (!Tape.runs.empty() && !Tape.runs.back().event && Tape.runs.back().held == held) {
        Tape.runs.back().frames += 1;
        return;
    }
    Tape.runs.push_back(ReplayRun{1, held});
}

int ReplayFrame()
{
    int pause = 0;
    if (RunIndex < Tape.runs.size()) {
        const ReplayRun& run = Tape.runs[RunIndex];
        if (run.event) {
            pause = run.pause;
            if (ReplayReseeds) SeedRandom(run.seed);
        }
        if (++RunUsed >= run.frames) {
            ++RunIndex;
            RunUsed = 0;
        }
    }
    ++FramesDone;
    return pause;
}

void DrawReplayBanner()
{
    ResetDrawState();
    SetScaleXY(1);
    SetColour(170, 20, 20, 0.85);
    DrawRect(ScreenWidth / 2 - 110, 6, 220, 52);
    UseFont(1, 5);
    SetColour(255, 255, 255, 1);
    DrawTextAligned(ScreenWidth / 2, 32, "Replay", 1, 1);
    ResetDrawState();
}

bool AnyKeyOrClick()
{
    bool hit = false;
    for (int code = 1; code <= LastKeyCode; ++code)
        if (KeyWasHit(code) > 0) hit = true;
    for (int button = 1; button <= LastMouseButton; ++button)
        if (MouseWasHit(button) > 0) hit = true;
    return hit;
}

std::string Result(int64_t score, int level, int64_t frames)
{
    return "score " + std::to_string(score) + " level " + std::to_string(level) + " frames " + std::to_string(frames);
}

} // namespace

// ---------------------------------------------------------------------------
// Recording

void BeginRecording()
{
    State = TapeRecording;
    Tape = Replay{};
    Tape.release = WeekNumber;
    Tape.mode = GameMode;
    Tape.seed = CurrentRandomSeed();
    TapeOverflow = false;
    FramesDone = 0;
}

int FrameHeld()
{
    if (State != TapePlaying) return SampleHeld();
    return RunIndex < Tape.runs.size() ? Tape.runs[RunIndex].held : 0;
}

void BeforeFrameUpdate()
{
    if (State != TapePlaying || !Watching) return;
    DrawReplayBanner();
    if (AnyKeyOrClick()) Aborted = true;
}

int FinishFrame(int held, int pause, int32_t seedBefore)
{
    if (State == TapeRecording) RecordFrame(held, pause, seedBefore);
    if (State == TapePlaying) return ReplayFrame();
    return pause;
}

bool PlaybackOver() { return State == TapePlaying && (Aborted || RunIndex >= Tape.runs.size()); }

void EndRecording(int level)
{
    if (State != TapeRecording) return;
    State = TapeEnded;
    EndedLevel = level;
}

void StoreHeldRecording()
{
    std::optional<Scores> held = HeldGameRecord();
    if (State == TapeEnded && held) StoreRecording(*held, EndedLevel);
}

void StoreRecording(const Scores& record, int level)
{
    if (State != TapeRecording && State != TapeEnded) return;
    State = TapeIdle;
    if (TapeOverflow) {
        Log("The game was too long for a replay, none was saved.");
        return;
    }
    Tape.timestamp = record.Timestamp;
    Tape.name = StorableName(record.Name);
    Tape.score = record.Score;
    Tape.level = level;
    Tape.frames = FramesDone;
    std::string path = StoreReplay(Tape);
    Tape.runs.clear();
    if (!path.empty() && ReplayStored) ReplayStored(path);
}

// ---------------------------------------------------------------------------
// Playback

void BeginPlayback(const Replay& replay, bool watching)
{
    State = TapePlaying;
    Tape = replay;
    RunIndex = 0;
    RunUsed = 0;
    FramesDone = 0;
    Watching = watching;
    Aborted = false;
    // No pause menu: its choices come from the file. Checking needs no panel.
    SavedMode = GameMode;
    SavedInGame = InGame;
    SavedSettingsOpen = SettingsOpen;
    GameMode = replay.mode;
    InGame = 0;
    // The panel would cover the banner; it stays closed after watching.
    SettingsOpen = 0;
    // The press that asked for the replay must not end it: mouse buttons
    // also count as key codes 1..3, which flushing leaves alone.
    FlushInput();
    AnyKeyOrClick();
    if (ReplayReseeds) SeedRandom(replay.seed);
}

ReplayOutcome EndPlayback(bool finished)
{
    ReplayOutcome out{CurrentScore, 0, FramesDone, finished, Aborted};
    State = TapeIdle;
    Tape = Replay{};
    GameMode = SavedMode;
    InGame = SavedInGame;
    if (!Watching) SettingsOpen = SavedSettingsOpen;
    return out;
}

ReplayOutcome PlayReplay(const Replay& replay, bool watching)
{
    BeginPlayback(replay, watching);
    GameState g = StartGame();
    while (g.endReason == EndRunning && !PlaybackOver()) GameFrame(g);
    bool finished = g.endReason != EndRunning && !Aborted;
    ReplayOutcome out = EndPlayback(finished);
    out.level = g.level;
    if (watching && finished) ShowGameOver();
    return out;
}

int VerifyReplay(const std::string& path, std::string& line)
{
    Replay replay;
    std::string reason;
    if (!ReadReplay(path, replay, reason)) {
        line = "knotrunner: " + path + ": not a readable replay: " + reason;
        return 2;
    }
    ReplayOutcome o = PlayReplay(replay, false);
    bool same = o.finished && o.score == replay.score && o.level == replay.level && o.frames == replay.frames;
    line = Result(o.score, o.level, o.frames);
    if (same) {
        line += ": matches";
        return 0;
    }
    line += ": differs (recorded " + std::to_string(replay.score);
    if (o.level != replay.level) line += " level " + std::to_string(replay.level);
    if (o.frames != replay.frames) line += " frames " + std::to_string(replay.frames);
    if (!o.finished) line += ", the game had not ended";
    line += ")";
    return 1;
}

int RunPendingReplay()
{
    // A replay file dropped on the window is watched like one asked for.
    if (PendingReplay.empty()) PendingReplay = TakeDroppedFile();
    if (PendingReplay.empty()) return 0;
    std::string path = PendingReplay;
    PendingReplay.clear();
    Replay replay;
    std::string reason;
    if (!ReadReplay(path, replay, reason)) {
        Log("Replay " + path + " refused: " + reason);
        AddMessage("Replay refused: " + reason, 0);
        return 0;
    }
    PlayReplay(replay, true);
    return 1;
}

// ---------------------------------------------------------------------------
// Command line

int RunReplayOption(const ReplayOption& option)
{
    if (option.kind == NoReplayOption) return -1;
    if (option.kind == VerifyOption) {
        PlatformOptions headless = HeadlessOptions();
        headless.endThrows = false;
        InitPlatform(headless);
        WireUpcalls();
        ResetRunState();
        SetStartDefaults();
        ResetSettingsDefaults();
        std::string line;
        int code = VerifyReplay(option.path, line);
        std::fprintf(code == 2 ? stderr : stdout, "%s\n", line.c_str());
        ShutdownPlatform();
        return code;
    }
    // Watching: refuse a bad file before any window opens, then start the
    // program as usual; the title plays it first. The program changes its
    // folder on start-up, so the path is made absolute.
    Replay replay;
    std::string reason;
    if (!ReadReplay(option.path, replay, reason)) {
        std::fprintf(stderr, "knotrunner: %s: not a readable replay: %s\n", option.path.c_str(), reason.c_str());
        return 2;
    }
    PendingReplay = option.path.rfind('/', 0) == 0 ? option.path : CurrentFolder() + "/" + option.path;
    return -1;
}

// replay.cpp - the tape: recording a game's inputs, playing them back.
#include "replay.h"

#include "core/draw.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/title.h"
#include "scores/scorefile.h"
#include "settings/controls.h"

#include "platform.h"

#include <optional>

std::function<void(const std::string& path)> ReplayStored;
bool ReplayReseeds = true;

namespace {

// A finished game's tape is TapeEnded until its record has a name.
constexpr int TapeIdle = 0, TapeRecording = 1, TapePlaying = 2, TapeEnded = 3;
constexpr int LastKeyCode = 255, LastMouseButton = 3;

// Recording goes Idle to Recording (BeginRecording), then Ended (EndRecording), then back to Idle
// (StoreRecording). Playback goes Idle to Playing (StartTape), then back to Idle (StopTape).
int State = TapeIdle;
int EndedLevel = 0;        // the level a finished game reached
Replay Tape;               // the game being recorded, or the replay being played
bool TapeOverflow = false; // a game longer than a replay may hold: not stored
size_t RunIndex = 0;       // playback: the run of the current frame
int64_t RunUsed = 0;       //           and how many of its frames have gone
// Counts the frames recorded or the frames played. When a recording overflows, it stops one past
// MaxReplayFrames.
int64_t FramesDone = 0;
bool Watching = false;
bool Aborted = false;

int SampleHeld()
{
    int held = 0;
    if (ControlHeld(ActionUp, 1)) held |= HeldUp;
    if (ControlHeld(ActionDown, 1)) held |= HeldDown;
    if (ControlHeld(ActionLeft, 1)) held |= HeldLeft;
    if (ControlHeld(ActionRight, 1)) held |= HeldRight;
    return held;
}

// Run-length coding of the frames. Three frames with nothing held, then two with HeldUp, give the
// runs {3, none} and {2, HeldUp}. A frame where the pause menu chose something, or FrameUpdate
// changed the random state, becomes its own one-frame event run. That run carries the choice and
// the seed the frame ended with. Following frames then start a new run even if the same directions
// are held.
void RecordFrame(int held, int pause, int32_t seedBefore)
{
    if (TapeOverflow) return;
    // On frame MaxReplayFrames + 1 the runs are dropped. Every later frame returns at once, and
    // StoreRecording then writes nothing.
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

// An event run gives back its pause choice and reseeds to the state recorded after that frame.
// Then FrameUpdate's own effect on the random state is replaced, as it was in the game. Once the
// runs are used up, this returns 0 but still counts frames.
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

} // namespace

// ---------------------------------------------------------------------------
// The frame's inputs

FrameInputs TakeHeld()
{
    FrameInputs in;
    // Outside playback, which includes idle and recording, the directions come from the controls.
    // Past the tape's last run they stay 0.
    if (State != TapePlaying) in.held = SampleHeld();
    else if (RunIndex < Tape.runs.size()) in.held = Tape.runs[RunIndex].held;
    return in;
}

void BeforeFrameUpdate(FrameInputs& in)
{
    if (State == TapePlaying && Watching) {
        DrawReplayBanner();
        if (AnyKeyOrClick()) Aborted = true;
    }
    // Noted before FrameUpdate so that RecordFrame can tell whether FrameUpdate changed the random
    // state.
    in.seedBefore = CurrentRandomSeed();
}

void AfterFrameUpdate(FrameInputs& in)
{
    // Runs after FrameUpdate has set in.pause. In playback the tape's choice replaces whatever
    // FrameUpdate returned, and GameFrame acts on that.
    if (State == TapeRecording) RecordFrame(in.held, in.pause, in.seedBefore);
    if (State == TapePlaying) in.pause = ReplayFrame();
}

// True only during playback, so a recorded game's loop never stops on it.
bool PlaybackOver() { return State == TapePlaying && (Aborted || RunIndex >= Tape.runs.size()); }

// ---------------------------------------------------------------------------
// Recording

void BeginRecording()
{
    State = TapeRecording;
    Tape = Replay{};
    Tape.release = WeekNumber;
    Tape.mode = GameMode;
    // Noted before StartGame draws the background offset, so reseeding to it at playback draws the
    // same offset.
    Tape.seed = CurrentRandomSeed();
    TapeOverflow = false;
    FramesDone = 0;
}

void EndRecording(int level)
{
    if (State != TapeRecording) return;
    State = TapeEnded;
    EndedLevel = level;
}

void StoreHeldRecording()
{
    std::optional<Scores> held = HeldGameRecord();
    // Writes only when a finished game waits for its name and the score file holds its record.
    if (State == TapeEnded && held) StoreRecording(*held, EndedLevel);
}

void StoreRecording(const Scores& record, int level)
{
    if (State != TapeRecording && State != TapeEnded) return;
    // The tape goes back to Idle before the overflow check, so a tape that overflowed is discarded
    // as well.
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
    // Only the runs are released here; the other fields stay until the next BeginRecording or
    // StartTape.
    Tape.runs.clear();
    // The test hook hears only of replays that StoreReplay actually wrote, which is when it
    // returned a non-empty path.
    if (!path.empty() && ReplayStored) ReplayStored(path);
}

// ---------------------------------------------------------------------------
// Playback

void StartTape(const Replay& replay, bool watching)
{
    State = TapePlaying;
    Tape = replay;
    RunIndex = 0;
    RunUsed = 0;
    FramesDone = 0;
    Watching = watching;
    Aborted = false;
    // The press that asked for the replay must not end it: mouse buttons
    // also count as key codes 1..3, which flushing leaves alone.
    FlushInput();
    AnyKeyOrClick();
    // Reseeding to the recorded start makes StartGame and the first level come out as they did in
    // the game.
    if (ReplayReseeds) SeedRandom(replay.seed);
}

TapeEnd StopTape()
{
    // Taken before Tape and State are reset.
    TapeEnd end{FramesDone, Aborted};
    State = TapeIdle;
    Tape = Replay{};
    return end;
}

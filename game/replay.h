// replay.h - the tape: every game's inputs recorded, and played back in
// place of the controls.
//
// The game takes each frame's inputs from here as one record (FrameInputs):
// the directions of player 1 and, on frames where the pause menu (or
// anything else outside the game, such as "Apply" on the settings panel)
// ran, the pause menu's choice and the random state the frame ended with.
// While a game is recorded they come from the controls and go onto the tape,
// which is written to the replay folder once the game's record has its name.
// While a replay plays they come from the tape instead, so the game, its
// particles and its sounds come out the same. Watching shows a "Replay"
// banner and ends on any key or click.
//
// The tape knows nothing of the game: the game's frame and RunGame call in
// here, and the game plays a replay by reading its frames from the tape
// (PlayReplay in game.h). The program's leave calls StoreHeldRecording
// through the upcall table. Nothing here throws.
#pragma once

#include "scores/records.h"
#include "scores/replayfile.h"

#include <cstdint>
#include <functional>
#include <string>

// One frame's inputs, as the game acts on them.
struct FrameInputs {
    int held = 0;           // player 1's directions (HeldUp ...), taken once per frame
    int pause = 0;          // the pause menu's choice (PauseQuit ...), 0 when it did not run
    int32_t seedBefore = 0; // the random state as FrameUpdate began
};

// A frame fills its inputs as it reaches them: the directions, from the
// controls or from the tape; then, around FrameUpdate, the pause choice.
FrameInputs TakeHeld();
// Notes the random state; while watching, draws the banner, and any key or
// click ends the replay.
void BeforeFrameUpdate(FrameInputs& in);
// With in.pause as FrameUpdate returned it: recording puts the frame on the
// tape; playback replaces the choice, and the random state, by the tape's.
void AfterFrameUpdate(FrameInputs& in);

// Recording. BeginRecording before StartGame notes the random state; when
// the game has ended, EndRecording keeps the tape waiting for the record's
// name, and StoreRecording writes it under the named record.
void BeginRecording();
void EndRecording(int level);
void StoreRecording(const Scores& record, int level);
// Leaving while the name is typed: writes the waiting tape under the record
// the score file has just saved (the name typed so far), so the saved
// record keeps its replay. Nothing when no game waits.
void StoreHeldRecording();

// Playback: from StartTape on, the frames read the replay's inputs until
// PlaybackOver (the inputs are used up or the watcher ended it); StopTape
// says how many frames were played and whether the watcher ended it.
struct TapeEnd {
    int64_t frames = 0;
    bool aborted = false;
};
void StartTape(const Replay& replay, bool watching);
bool PlaybackOver();
TapeEnd StopTape();

// Tests: told the path of every replay written; and switched off to show
// that without the recorded random states a replay drifts.
extern std::function<void(const std::string& path)> ReplayStored;
extern bool ReplayReseeds;

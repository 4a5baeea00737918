// replay.h - recording every game, watching a replay, and checking one.
//
// RunGame records: the random state when the game starts, then per frame the
// directions of player 1 as the game read them, and, on frames where the
// pause menu (or anything else outside the game, such as "Apply" on the
// settings panel) ran, the pause menu's choice and the random state the frame
// ended with. Playback runs the same game frames with those inputs and
// states, so the game, its particles and its sounds come out the same.
// Watching shows a "Replay" banner and ends on any key or click; it never
// adds a score record, asks for a name or writes a file. Verifying plays a
// replay without a window as fast as the machine allows.
//
// Called by the game's frame (the hooks), the title (RunPendingReplay, via
// the upcall table) and the command line (RunReplayOption). Nothing
// here throws; a file that is no readable replay is refused with a reason.
#pragma once

#include "scores/replayfile.h"

#include <cstdint>
#include <functional>
#include <string>

// Hooks of the game's frame (game.cpp).
void BeginRecording();    // before StartGame: notes the random state
int FrameHeld();          // the directions this frame reads, sampled once
void BeforeFrameUpdate(); // watching: the banner, and any key or click ends it
// After FrameUpdate: records or replays the frame; returns the pause choice
// the game acts on (the live one when recording, the recorded one on playback).
int FinishFrame(int held, int pause, int32_t seedBefore);
bool PlaybackOver(); // the inputs are used up or the watcher ended it
// The game has ended: its tape waits for the record's name.
void EndRecording(int level);
// After the record is stored: writes the recorded game to the replay folder.
void StoreRecording(const Scores& record, int level);
// Leaving while the name is typed: writes the waiting tape under the record
// the score file has just saved (the name typed so far), so the saved
// record keeps its replay. Nothing when no game waits.
void StoreHeldRecording();

struct ReplayOutcome {
    int64_t score = 0;
    int level = 0;
    int64_t frames = 0;
    bool finished = false; // the game ended (crash or Quit) on its own
    bool aborted = false;  // the watcher pressed a key
};

// Plays a replay through the game's own frames; watching draws, sounds and
// shows the banner, otherwise nothing but the result matters.
ReplayOutcome PlayReplay(const Replay& replay, bool watching);
// Playback in parts, for tests that look at every frame: Begin, then
// GameFrame on StartGame's state while !PlaybackOver(), then End.
void BeginPlayback(const Replay& replay, bool watching);
ReplayOutcome EndPlayback(bool finished);

// "score S level L frames F: matches" or "...: differs (recorded S')";
// returns 0 when score, level and frame count are reproduced, 1 when not, 2
// for a file that is no readable replay (line then gives the reason, as an
// error line starting "knotrunner: ").
int VerifyReplay(const std::string& path, std::string& line);

// The title's upcall: plays the replay the score panel asked for; 1 if one ran.
int RunPendingReplay();

// Command line: "--replay FILE" watches one after start-up, "--verify FILE"
// checks one headless and ends the program.
constexpr int NoReplayOption = 0, WatchOption = 1, VerifyOption = 2;
struct ReplayOption {
    int kind = NoReplayOption;
    std::string path;
};
// The exit code, or -1 when the program should start as usual.
int RunReplayOption(const ReplayOption& option);

// Tests: told the path of every replay written; and switched off to show
// that without the recorded random states a replay drifts.
extern std::function<void(const std::string& path)> ReplayStored;
extern bool ReplayReseeds;

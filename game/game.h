// game.h - the snake game: a walled board of 32 x 26 cells, generated levels,
// a snake that never gets shorter.
//
// RunGame plays one game from level 1 until a crash or Quit in the pause
// menu, then runs the name entry and stores the score record; the title calls
// it with `InGame` set to GameRunning. Each level is laid out from a seed
// made of the game mode and the level number, so a level always looks the
// same. Every frame takes its inputs from the tape (replay.h): the controls,
// recorded, in a game; the recorded inputs when a replay plays. Nothing here
// fails: missing images draw nothing, missing sounds play nothing.
#pragma once

#include "scores/replayfile.h"

#include <array>
#include <cstdint>

constexpr int BoardColumns = 32;
constexpr int BoardRows = 26;
constexpr int StartX = 16, StartY = 13;

// Cell kinds; 5 is not used.
constexpr int Empty = 0;
constexpr int Trail = 1;
constexpr int Bonus = 2;
constexpr int Dot = 3;
constexpr int Block = 4;
constexpr int Bomb = 6;

constexpr int BorderFrame = 4; // frame of "gfx.png" drawn around the board
constexpr int MaxBlocks = 120;

extern std::array<int, BoardColumns * BoardRows> Board;
int& Cell(int x, int y); // x 0..31, y 0..25; the caller keeps them on the board
bool OnBoard(int x, int y);

// Phases of a game.
constexpr int Generate = 1, WaitRelease = 2, Playing = 0, LevelCompleteFrames = 80;
// Why a game ended.
constexpr int EndRunning = 0, EndCrashed = 1, EndQuit = 99;

// One game's state, local to RunGame (tests drive it frame by frame).
struct GameState {
    int level = 1;
    int phase = Generate;
    int stepTimer = 0;
    int stepPeriod = 11;
    int dx = 0, dy = 0, qx = 0, qy = 0; // direction and queued direction
    int hx = StartX, hy = StartY;       // head
    int dotCount = 0, dotsLeft = 0;
    int bonusCountdown = 20;
    int endReason = EndRunning;
    int bx = 0, by = 0; // background offset
};

// Lays out a level on `Board`; returns the number of dots placed. Items that
// do not fit anywhere (levels in the nineties and beyond) are left out.
int GenerateLevel(int gameMode, int levelNumber);
GameState StartGame();
void GameFrame(GameState& g); // one frame: draw, step, controls, FrameUpdate
void ShowGameOver();          // "Game Over" over the last frame, for 1.5 s
void RunGame();

// Playing a replay: the game's own frames on the tape's inputs. Watching
// draws, sounds and shows the banner, and never adds a score record, asks
// for a name or writes a file; otherwise nothing but the result matters.
struct ReplayOutcome {
    int64_t score = 0;
    int level = 0;
    int64_t frames = 0;
    bool finished = false; // the game ended (crash or Quit) on its own
    bool aborted = false;  // the watcher pressed a key
};
ReplayOutcome PlayReplay(const Replay& replay, bool watching);
// In parts, for tests that look at every frame: Begin, then GameFrame on
// StartGame's state while !PlaybackOver(), then End.
void BeginPlayback(const Replay& replay, bool watching);
ReplayOutcome EndPlayback(bool finished);
// The title's upcall: plays the replay the score panel asked for, or one
// dropped on the window; 1 if one ran.
int RunPendingReplay();

// game.cpp - levels, the frame loop, steps, controls, the end of a game, and
// playing a replay.
#include "game.h"

#include "effects.h"
#include "gameassets.h"
#include "replay.h"

#include "audio/sfx.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/title.h"
#include "scores/nameentry.h"
#include "scores/records.h"
#include "scores/scorefile.h"

#include "platform.h"
#include "slots.h"

std::array<int, BoardColumns * BoardRows> Board{};

int& Cell(int x, int y) { return At(Board, x * BoardRows + y); }
bool OnBoard(int x, int y) { return x >= 0 && x < BoardColumns && y >= 0 && y < BoardRows; }

// ---------------------------------------------------------------------------
// Level generation

namespace {

constexpr int InnerLeft = 1, InnerRight = 30, InnerTop = 1, InnerBottom = 24;
constexpr int GoodAnywayAfter = 500;

struct Spot {
    int x, y;
};

bool IsStart(Spot s) { return s.x == StartX && s.y == StartY; }

Spot DrawSpot()
{
    Spot s;
    s.x = RandomInt(InnerLeft, InnerRight);
    s.y = RandomInt(InnerTop, InnerBottom);
    return s;
}

Spot DrawSpotAwayFromStart()
{
    Spot s = DrawSpot();
    while (IsStart(s)) s = DrawSpot();
    return s;
}

// The placement rules redraw until they succeed, which never happens once
// the inner area has no place left. Each placement first checks that a place
// exists; an item that cannot be placed anywhere is left out.
bool AnyEmptyInnerCell()
{
    for (int x = InnerLeft; x <= InnerRight; ++x)
        for (int y = InnerTop; y <= InnerBottom; ++y)
            if (!IsStart({x, y}) && Cell(x, y) == Empty) return true;
    return false;
}

bool AnyBlockPlace()
{
    for (int x = InnerLeft; x <= InnerRight; ++x)
        for (int y = InnerTop; y <= InnerBottom; ++y)
            if (!IsStart({x, y}) && Cell(x, y) == Empty && Cell(x + 1, y) == Empty) return true;
    return false;
}

bool PlaceItem(int kind)
{
    if (!AnyEmptyInnerCell()) return false;
    Spot s = DrawSpot();
    while (IsStart(s) || Cell(s.x, s.y) != Empty) s = DrawSpot();
    Cell(s.x, s.y) = kind;
    return true;
}

// A block normally stands alone: nothing above, below or to its left; after
// 500 tries only the cell and its right-hand neighbour must be free.
bool PlaceBlock()
{
    if (!AnyBlockPlace()) return false;
    for (int tries = 0;;) {
        Spot s = DrawSpotAwayFromStart();
        bool good = Cell(s.x, s.y - 1) == Empty && Cell(s.x, s.y + 1) == Empty && Cell(s.x - 1, s.y) == Empty;
        if (++tries > GoodAnywayAfter) good = true;
        if (Cell(s.x + 1, s.y) != Empty || Cell(s.x, s.y) != Empty) good = false;
        if (good) {
            Cell(s.x, s.y) = Block;
            return true;
        }
    }
}

} // namespace

int GenerateLevel(int gameMode, int levelNumber)
{
    SeedRandom(gameMode * 15678 + levelNumber);
    Board.fill(Empty);
    int dots = 0;
    for (int i = 0; i < 4 * levelNumber + 16; ++i)
        if (PlaceItem(Dot)) ++dots;
    PlaceItem(Bomb);
    int blocks = std::min(10 * levelNumber + 15 + 10 * gameMode, MaxBlocks);
    for (int i = 0; i < blocks; ++i) PlaceBlock();
    Cell(StartX, StartY) = Trail;
    return dots;
}

// ---------------------------------------------------------------------------
// Playing

namespace {

constexpr int LastBannerPhase = 11;
constexpr int StandingTimer = 1000, HeldTimer = 100;
constexpr int BonusEvery = 20;
constexpr int SfxDot = 2, SfxBonus = 3, SfxCrash = 4, SfxBonusLaid = 5, SfxStep = 6;

int BoardLeft() { return ScreenWidth / 2 - 512; }
int BoardTop() { return ScreenHeight / 2 - 416; }
int CellCentreX(int x) { return BoardLeft() + 32 * x + 16; }
int CellCentreY(int y) { return BoardTop() + 32 * y + 16; }

void StartLevel(GameState& g)
{
    g.dotCount = GenerateLevel(GameMode, g.level);
    g.hx = StartX;
    g.hy = StartY;
    g.dx = g.dy = g.qx = g.qy = 0;
    g.stepTimer = StandingTimer;
    g.bonusCountdown = BonusEvery;
    g.dotsLeft = g.dotCount;
    g.phase = WaitRelease;
}

void DrawBackground(const GameState& g)
{
    ResetDrawState();
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 3; ++j) DrawBudgeted(GrassImage, g.bx + 512 * i, g.by + 512 * j, 0, MainSprites);
}

void DrawBoard()
{
    int ox = BoardLeft(), oy = BoardTop();
    SetScaleXY(0.5);
    for (int x = -1; x <= BoardColumns; ++x)
        for (int y = -1; y <= BoardRows; ++y) {
            if (OnBoard(x, y) && Cell(x, y) > 0)
                DrawBudgeted(GameGfx, ox + 32 * x, oy + 32 * y, Cell(x, y) - 1, MainSprites);
            if (x == -1 || y == -1 || x == BoardColumns || y == BoardRows)
                DrawBudgeted(GameGfx, ox + 32 * x, oy + 32 * y, BorderFrame, MainSprites);
        }
}

void Yellow(int points, int x, int y) { SpawnScorePopup(points, CellCentreX(x), CellCentreY(y), 255, 255, 0); }

void ExplodeBomb(const GameState& g)
{
    Yellow(5, g.hx, g.hy);
    SpawnParticles(80, CellCentreX(g.hx), CellCentreY(g.hy), 50);
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j) {
            int x = g.hx + i, y = g.hy + j;
            if (!OnBoard(x, y) || Cell(x, y) != Trail) continue;
            Cell(x, y) = Empty;
            SpawnParticles(16, CellCentreX(x), CellCentreY(y), 200);
        }
}

// What the head's new cell does; a crash ends the game.
void EnterCell(GameState& g)
{
    int cx = CellCentreX(g.hx), cy = CellCentreY(g.hy);
    switch (Cell(g.hx, g.hy)) {
    case Trail:
    case Block:
        PlaySfx(SfxCrash, 1, 1, 0);
        g.endReason = EndCrashed;
        break;
    case Dot:
        Yellow(g.dotCount - g.dotsLeft + 1, g.hx, g.hy);
        g.dotsLeft -= 1;
        PlaySfx(SfxDot, RandomFloat(0.7, 1.3), 1, 0);
        SpawnParticles(32, cx, cy, 200);
        break;
    case Bonus:
        Yellow(15, g.hx, g.hy);
        PlaySfx(SfxBonus, RandomFloat(0.7, 1.3), 1, 0);
        SpawnParticles(64, cx, cy, 200);
        break;
    case Bomb: ExplodeBomb(g); break;
    default: break;
    }
}

void Step(GameState& g)
{
    double rate = RandomFloat(0.7, 1.3);
    PlaySfx(SfxStep, rate, RandomFloat(0.2, 0.3), 0);
    g.stepTimer = g.stepPeriod;
    if (g.qx != 0 || g.qy != 0) {
        g.dx = g.qx, g.dy = g.qy;
        g.qx = g.qy = 0;
    }
    g.hx += g.dx;
    g.hy += g.dy;
    if (!OnBoard(g.hx, g.hy)) {
        g.endReason = EndCrashed; // off the board: no cell, no sound
        return;
    }
    EnterCell(g);
    // The head's cell joins the trail, crash or not; every 20th leaves a bonus.
    Cell(g.hx, g.hy) = Trail;
    if (--g.bonusCountdown == 0) {
        Cell(g.hx, g.hy) = Bonus;
        PlaySfx(SfxBonusLaid, 1, 1, 0);
        g.bonusCountdown = BonusEvery;
    }
}

// Later rows win within a frame; a reversal is never accepted. `held` holds
// the directions of player 1 as sampled once for this frame (HeldUp...).
void ReadDirections(GameState& g, int held)
{
    struct Row {
        int bit;
        bool vertical;
        int qx, qy;
    };
    constexpr Row rows[] = {
        {HeldUp, true, 0, -1}, {HeldDown, true, 0, 1}, {HeldLeft, false, -1, 0}, {HeldRight, false, 1, 0}};
    for (const Row& r : rows) {
        bool free = r.vertical ? g.dy == 0 : g.dx == 0;
        if (!free || (held & r.bit) == 0) continue;
        g.qx = r.qx, g.qy = r.qy;
        if (g.stepTimer > HeldTimer) g.stepTimer = 0;
    }
}

void DrawBanner()
{
    UseFont(1, 5);
    SetScaleXY(1);
    SetColour(0, 0, 0, 1);
    DrawTextAligned(ScreenWidth / 2 + 3, ScreenHeight / 2 + 3, "Level Complete", 1, 1);
    SetColour(255, 255, 255, 1);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2, "Level Complete", 1, 1);
}

void CheckLevelComplete(GameState& g)
{
    if (g.dotsLeft == 0 && g.phase == Playing) {
        g.phase = LevelCompleteFrames;
        g.level += 1;
        g.stepTimer = HeldTimer;
    }
    if (g.dotsLeft != 0 || g.phase <= 0) return;
    g.stepTimer = HeldTimer;
    if (--g.phase == LastBannerPhase - 1) g.phase = Generate;
    DrawBanner();
}

} // namespace

void GameFrame(GameState& g)
{
    ClearFrame(1);
    if (g.phase == Generate) StartLevel(g);
    DrawBackground(g);
    DrawBoard();
    // A standing snake's timer does not run, but a control that set it to 0
    // starts the first step on the next frame.
    if (g.dx != 0 || g.dy != 0) g.stepTimer -= 1;
    if (g.stepTimer <= 0) Step(g);
    // Read once per frame, from the controls or a replay's tape, so a replay
    // gives the game the same inputs.
    FrameInputs in = TakeHeld();
    if (g.phase == Playing) ReadDirections(g, in.held);
    if (g.phase == WaitRelease && in.held == 0) {
        g.phase = Playing;
        Log("Playing Level " + std::to_string(g.level));
    }
    CheckLevelComplete(g);
    ResetDrawState();
    SetScaleXY(1);
    UpdateParticles();
    BeforeFrameUpdate(in);
    in.pause = FrameUpdate(0);
    AfterFrameUpdate(in);
    if (in.pause == PauseQuit) g.endReason = EndQuit;
}

namespace {

void DrawGameOverText(int r, int g, int b, int reach)
{
    for (int i = -reach; i <= reach; ++i)
        for (int j = -reach; j <= reach; ++j) {
            ResetDrawState();
            SetColour(r, g, b, 1);
            DrawTextAligned(ScreenWidth / 2 + i, ScreenHeight / 2 + j, "Game Over", 1, 1);
        }
}

} // namespace

void ShowGameOver()
{
    Flip(-1);
    SetDrawFont(FontSlots[FontDisplay]);
    DrawGameOverText(255, 255, 255, 3);
    DrawGameOverText(8, 8, 8, 2);
    DrawGameOverText(255, 255, 0, 0);
    Flip(-1);
    SleepMillis(1500);
}

namespace {

// The record is made as the game ends and held while the player types a
// name, so a program that has to leave meanwhile still saves it.
Scores FinishGame(Scores record)
{
    InGame = OutsideGame;
    EnterName();
    record.Name = PlayerName;
    RecordFinishedGame(record);
    return record;
}

} // namespace

GameState StartGame()
{
    CurrentScore = 0;
    Badges = 0;
    Best.fill(0);
    ClearParticles();
    GameState g;
    g.bx = -RandomInt(0, 512);
    g.by = -RandomInt(0, 512);
    g.stepPeriod = 11 - 2 * GameMode;
    return g;
}

void RunGame()
{
    BeginRecording();
    GameState g = StartGame();
    while (g.endReason == EndRunning) GameFrame(g);
    Scores record = FinishedGameRecord(CurrentScore, GameMode, g.endReason == EndQuit ? 1 : 0);
    HoldUnnamedGame(record);
    EndRecording(g.level);
    ShowGameOver();
    StoreRecording(FinishGame(record), g.level);
}

// ---------------------------------------------------------------------------
// Playing a replay

namespace {

// What playing a replay changes and gives back afterwards.
struct KeptState {
    int gameMode = 0, inGame = OutsideGame, settingsOpen = PanelClosed;
    bool watching = false;
};
KeptState Kept;

} // namespace

void BeginPlayback(const Replay& replay, bool watching)
{
    Kept = {GameMode, InGame, SettingsOpen, watching};
    GameMode = replay.mode;
    // No pause menu: its choices come from the tape. Checking needs no panel,
    // and while watching it would cover the banner, so it stays closed after.
    InGame = OutsideGame;
    SettingsOpen = PanelClosed;
    StartTape(replay, watching);
}

ReplayOutcome EndPlayback(bool finished)
{
    TapeEnd end = StopTape();
    ReplayOutcome out{CurrentScore, 0, end.frames, finished && !end.aborted, end.aborted};
    GameMode = Kept.gameMode;
    InGame = Kept.inGame;
    if (!Kept.watching) SettingsOpen = Kept.settingsOpen;
    return out;
}

ReplayOutcome PlayReplay(const Replay& replay, bool watching)
{
    BeginPlayback(replay, watching);
    GameState g = StartGame();
    while (g.endReason == EndRunning && !PlaybackOver()) GameFrame(g);
    ReplayOutcome out = EndPlayback(g.endReason != EndRunning);
    out.level = g.level;
    if (watching && out.finished) ShowGameOver();
    return out;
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

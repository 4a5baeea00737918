// scorepanel.h - the high-score panel of the title screen: a ranking of the
// 25 best scores of one table, a history chart of its games and a details
// box for the record under the pointer or last clicked.
//
// Owns the panel's state below. The title calls DrawHiscoreTab every frame
// (through its upcall table) and ResetScorePanel after every game. While the
// table is shown it also prunes its old records from the list it is given.
// Nothing here fails; missing fonts or images draw nothing.
#pragma once

#include "records.h"

#include <array>
#include <cstdint>
#include <list>

constexpr int RankingRows = 25;
constexpr int RowPitch = 17;
constexpr int ChartHeight = 150;
constexpr int ChartSpacing = 18;
constexpr int KeptNewest = 50; // a table keeps its 50 newest records plus its top 25
constexpr int ShownNameLength = 24;
constexpr int BadgeCount = 16;
constexpr int ChartPointFrame = 7; // of IconsGlow
constexpr int MaxChartScroll = 1000;
constexpr int SelectedRowBase = 1000; // SelectedIndex of ranking row k is 1000 + k

extern std::array<const Scores*, RankingRows + 1> Ranking; // slots 1..25, best first
extern const Scores* HoverEntry;                           // the record whose details are shown, or none
extern int SelectedIndex; // k: k-th chart point from the newest; 1000 + k: row k; 0 none
extern int ChartScroll;   // 0..1000 in steps of 8

// One table (mode, level, flags) of the list: ranks it on every call; draws
// it and prunes it only when visible is 1. Returns the best score, or 0.
int64_t DrawScoreTable(std::list<Scores>& list, int panelX, int panelW, int mode, int level, int flags, int visible);
// The title's high-score tab: the table of the chosen difficulty, and when
// shown, its heading and the backdrop colour.
void DrawHiscoreTab(int panelX, int panelW, int shown);
// After a game: nothing selected, the chart at its newest end.
void ResetScorePanel();
// The key that asks for the shown record's replay: the first of a few that
// no player's binding holds now, or 0 (the mouse only) when all are bound.
int WatchKey();
// The key for a copy of the replay where the platform offers downloads: the
// next such key after the watch key, or 0.
int DownloadKey();

// Height of a chart point above the baseline for a score, with top the
// table's best score (at least 1); exact, and kept to a drawable range.
int64_t ChartRise(int64_t score, int64_t top, int scale);

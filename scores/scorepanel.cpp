// scorepanel.cpp - ranking, history chart and details of one score table.
#include "scorepanel.h"

#include "replayfile.h"
#include "scorefile.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/title.h"

#include "platform.h"
#include "slots.h"

#include <algorithm>
#include <limits>

std::array<const Scores*, RankingRows + 1> Ranking{};
const Scores* HoverEntry = nullptr;
int SelectedIndex = 0;
int ChartScroll = 0;

namespace {

// The details of a hovered record the pruning has just removed stay on
// screen for that frame.
Scores PrunedHover;

struct Point {
    int x = 0, y = 0;
};
Point PreviousPoint;

// Everything below is laid out upwards from the panel's bottom edge.
struct Layout {
    int panelX, panelW, bottom;
};

bool InTable(const Scores& r, int mode, int level, int flags)
{
    return r.Level == level && r.GameMode == mode && r.GameFlags == flags;
}

bool IsRanked(const Scores* r) { return std::find(Ranking.begin() + 1, Ranking.end(), r) != Ranking.end(); }

// Insertion into the best-first slots: below every record at least as
// good, so of two equal scores the newer (met first) ranks higher.
void InsertIntoRanking(const Scores& r)
{
    int pos = 0;
    for (int k = 1; k <= RankingRows && pos == 0; ++k) {
        const Scores* held = At(Ranking, k);
        if (held == nullptr || held->Score < r.Score) pos = k;
    }
    if (pos == 0) return;
    for (int k = RankingRows; k > pos; --k) At(Ranking, k) = At(Ranking, k - 1);
    At(Ranking, pos) = &r;
}

// Ranks the table and returns its best score, at least 1.
int64_t RankTable(const std::list<Scores>& list, int mode, int level, int flags)
{
    Ranking.fill(nullptr);
    PreviousPoint = {};
    int64_t top = 0;
    for (const Scores& r : list) {
        if (!InTable(r, mode, level, flags)) continue;
        top = std::max(top, r.Score);
        InsertIntoRanking(r);
    }
    return top == 0 ? 1 : top;
}

void DrawChartFrame(const Layout& at)
{
    SetScaleXY(1);
    ResetDrawState();
    SetColour(0, 0, 0, 0.6);
    DrawRect(at.panelX + 7, at.bottom - 575, at.panelW + 2, 575);
    SetColour(0, 0, 80, 1);
    DrawLine(at.panelX + 7, at.bottom - ChartHeight, ScreenWidth - 8, at.bottom - ChartHeight);
}

// One point of the chart at column cx: the point, the line to the previous
// one, a faint separator, and the hover and click of its column.
void DrawChartPoint(const Scores& r, int cx, int64_t top, int i, const Layout& at)
{
    int py = at.bottom - static_cast<int>(ChartRise(r.Score, top, ChartHeight));
    SetColour(255 - static_cast<double>(ChartRise(r.Score, top, 255)), 255, 80, 1);
    DrawBudgeted(IconsGlow, cx - 8, py - 8, ChartPointFrame, MainSprites);
    SetColour(255, 80 + static_cast<double>(ChartRise(r.Score, top, 150)), 80, 1);
    if (PreviousPoint.y != 0) DrawLine(cx, py, PreviousPoint.x, PreviousPoint.y);
    SetColour(0, 0, 0, 0.3);
    DrawLine(cx - 9, at.bottom - 1, cx - 9, at.bottom - ChartHeight);
    PreviousPoint = {cx, py};
    if (PointerInRect(cx - 9, at.bottom - ChartHeight, 19, ChartHeight)) {
        HoverEntry = &r;
        if (MouseIsDown(1)) SelectedIndex = i;
    }
    if (HoverEntry == &r) {
        SetColour(255, 255, 255, 0.3);
        DrawRect(cx - 9, at.bottom - ChartHeight, 19, ChartHeight);
    }
}

// Newest on the right; the 51st and older records of the table that are not
// among its 25 best leave the list on the way.
void WalkChart(std::list<Scores>& list, int mode, int level, int flags, int64_t top, const Layout& at)
{
    HoverEntry = nullptr;
    int i = 0;
    int cx = ScreenWidth - 24 + ChartScroll;
    for (auto it = list.begin(); it != list.end();) {
        Scores& r = *it;
        if (!InTable(r, mode, level, flags)) {
            ++it;
            continue;
        }
        ++i;
        if (i == SelectedIndex && HoverEntry == nullptr) HoverEntry = &r;
        bool doomed = i > KeptNewest && !IsRanked(&r);
        if (cx > at.panelX + 1) {
            DrawChartPoint(r, cx, top, i, at);
            cx -= ChartSpacing;
        }
        if (HoverEntry == &r && MouseIsDown(1)) SelectedIndex = i;
        if (!doomed) {
            ++it;
            continue;
        }
        if (HoverEntry == &r) {
            PrunedHover = r;
            HoverEntry = &PrunedHover;
        }
        NotePrunedRecord(r);
        it = list.erase(it);
    }
}

// Hovering at the chart's left end reveals older games, at its right end
// newer ones again.
void ScrollChart(const Layout& at)
{
    if (PointerInRect(ScreenWidth - (at.panelW + 32), at.bottom - ChartHeight, 64, ChartHeight) &&
        ChartScroll < MaxChartScroll)
        ChartScroll += 8;
    if (PointerInRect(ScreenWidth - 32, at.bottom - ChartHeight, 62, ChartHeight) && ChartScroll > 0) ChartScroll -= 8;
}

std::string TwelveDigits(int64_t score) { return Right("000000000000" + std::to_string(score), 12); }

// At most 24 characters, and on the larger fonts of small windows no wider
// than the room left of the score, so the two never overlap.
std::string FittedName(const std::string& name, int room)
{
    std::string shown = Left(name, ShownNameLength);
    while (!shown.empty() && StringWidth(shown) > room) shown.pop_back();
    return shown;
}

void DrawRankingRow(const Scores& e, int k, const Layout& at)
{
    if (k == SelectedIndex - SelectedRowBase && HoverEntry == nullptr) HoverEntry = &e;
    SetColour(255, 255, 255, 1);
    int y = at.bottom - 579 + RowPitch * (k - 1);
    if (PointerInRect(at.panelX + 9, y, at.panelW, 18)) {
        HoverEntry = &e;
        if (MouseIsDown(1)) SelectedIndex = SelectedRowBase + k;
    }
    std::string score = TwelveDigits(e.Score);
    DrawTextAligned(at.panelX + 9, y, FittedName(e.Name, at.panelW - 8 - StringWidth(score) - 6), 0, 0);
    DrawTextAligned(at.panelX + at.panelW + 1, y, score, 2, 0);
    if (HoverEntry == &e) {
        SetColour(255, 255, 255, 0.3);
        DrawRect(at.panelX + 9, y, at.panelW, RowPitch);
    }
}

// The ranking rows; returns the best score of the table, or 0 when empty.
int64_t DrawRanking(int visible, const Layout& at)
{
    SetDrawFont(FontSlots[FontSmallText]);
    int64_t best = 0;
    int n = 0;
    for (int k = 1; k <= RankingRows; ++k) {
        const Scores* e = At(Ranking, k);
        if (e == nullptr) continue;
        if (++n == 1) best = e->Score;
        if (visible == 1) DrawRankingRow(*e, k, at);
    }
    return best;
}

void DrawBadges(const Scores& e, const Layout& at)
{
    SetScaleXY(0.28);
    SetColour(255, 255, 255, 1);
    for (int k = 1; k <= BadgeCount; ++k) {
        if (HasBadge(e.Badges, k) != 1) continue;
        SetAlpha(1);
        DrawBudgeted(BadgesImage, at.panelX + 11 + 20 * (k - 1), at.bottom - 629, k - 1, MainSprites);
    }
    SetScaleXY(1);
}

// The watch key asks for the shown record's replay, and the download key,
// where the platform hands files out (a browser), for a copy of it. Their
// presses are taken on every call, shown or not, so one made on another
// screen (typing a name) never acts later.
bool WatchKeyHit = false;
bool DownloadKeyHit = false;

// A letter's own character, F1..F12 as "F1".."F12".
std::string KeyLabel(int code)
{
    if (code >= KeyF1 && code <= KeyF12) return "F" + std::to_string(code - KeyF1 + 1);
    return std::string(1, static_cast<char>(code));
}

std::string WithKey(const std::string& label, int key) { return key != 0 ? label + " [" + KeyLabel(key) + "]" : label; }

// One button of the details box, right-aligned at `right`; true when clicked.
bool DetailsButton(const std::string& label, int right, int y, int& width)
{
    constexpr int ButtonHeight = 22, Padding = 12;
    width = StringWidth(label) + Padding;
    int x = right - width;
    bool over = PointerInRect(x, y, width, ButtonHeight);
    SetColour(0, 0, 80, over ? 0.9 : 0.6);
    DrawRect(x, y, width, ButtonHeight);
    SetColour(255, 255, 255, 1);
    DrawTextAligned(x + width / 2, y + ButtonHeight / 2, label, 1, 1);
    return over && LeftClicked > 0;
}

// "Watch replay" for a record that has one: a click on it or the W key asks
// the title to play it; "Download replay" beside it, where offered.
void DrawWatchButton(const Scores& e, const Layout& at)
{
    constexpr int Padding = 12;
    std::string path = ReplayForRecord(e);
    if (path.empty()) return;
    SetDrawFont(FontSlots[FontSmallText]);
    const int y = at.bottom - 665;
    int width = 0;
    const int right = at.panelX + at.panelW - Padding;
    if (DetailsButton(WithKey("Watch replay", WatchKey()), right, y, width) || WatchKeyHit) PendingReplay = path;
    if (!DownloadsOffered()) return;
    if (DetailsButton(WithKey("Download replay", DownloadKey()), right, y + 26, width) || DownloadKeyHit)
        OfferDownload(path);
}

void DrawDetails(const Scores& e, const Layout& at)
{
    SetColour(255, 255, 255, 0.6);
    DrawRect(at.panelX + 3, at.bottom - 719, at.panelW, 140);
    SetDrawFont(FontSlots[FontReadout]);
    SetColour(80, 80, 0, 1);
    DrawTextAligned(at.panelX + 9, at.bottom - 715, e.Name, 0, 0);
    SetColour(0, 0, 80, 1);
    DrawTextAligned(at.panelX + at.panelW + 1, at.bottom - 694, std::to_string(e.Score), 2, 0);
    SetDrawFont(FontSlots[FontMark]);
    SetColour(0, 80, 0, 1);
    if (e.Best[30] == 1) DrawTextAligned(at.panelX + 9, at.bottom - 669, "Complete!", 0, 1);
    SetColour(0, 0, 0, 1);
    SetDrawFont(FontSlots[FontSmallText]);
    DrawTextAligned(at.panelX + 9, at.bottom - 583, DateOfTimestamp(e.Timestamp) + ", " + TimeOfTimestamp(e.Timestamp),
                    0, 2);
    DrawBadges(e, at);
    DrawWatchButton(e, at);
}

} // namespace

int64_t ChartRise(int64_t score, int64_t top, int scale)
{
    // Scores come from a file and may be anything: exact where the product
    // fits, otherwise in floating point, and never far off the screen.
    constexpr int64_t Limit = 1000000;
    constexpr int64_t Safe = std::numeric_limits<int64_t>::max() / 256;
    top = std::max<int64_t>(top, 1);
    if (scale >= 0 && scale <= 256 && score > -Safe && score < Safe)
        return std::clamp(score * scale / top, -Limit, Limit);
    long double rise = static_cast<long double>(score) * scale / static_cast<long double>(top);
    return static_cast<int64_t>(std::clamp<long double>(rise, -Limit, Limit));
}

int64_t DrawScoreTable(std::list<Scores>& list, int panelX, int panelW, int mode, int level, int flags, int visible)
{
    const Layout at{panelX, panelW, ScreenHeight - 10};
    const int watchKey = WatchKey(), downloadKey = DownloadKey();
    WatchKeyHit = watchKey != 0 && KeyWasHit(watchKey) > 0;
    DownloadKeyHit = downloadKey != 0 && DownloadsOffered() && KeyWasHit(downloadKey) > 0;
    int64_t top = RankTable(list, mode, level, flags);
    if (visible == 1) {
        DrawChartFrame(at);
        WalkChart(list, mode, level, flags, top, at);
        ScrollChart(at);
    }
    int64_t best = DrawRanking(visible, at);
    if (visible == 1 && HoverEntry != nullptr) DrawDetails(*HoverEntry, at);
    return best;
}

void DrawHiscoreTab(int panelX, int panelW, int shown)
{
    SetColour(255, 255, 255, 1);
    DrawScoreTable(LocalScores, panelX, panelW, GameMode, Level, GameFlags, shown == 1 ? 1 : 0);
    SetColour(255, 255, 255, 1);
    UseFont(1, 7);
    if (shown != 1) return;
    BackdropTarget = {0.2, 0, 1};
    DrawTextAligned(panelX + panelW / 2, 50, "Hiscores", 1, 0);
}

namespace {

// Keys the title gives no meaning that no player's binding holds now, in
// order of preference: one a player has bound (W is a common Up, D a common
// Right) would act on a replay while steering.
std::vector<int> FreeDetailsKeys()
{
    const int candidates[] = {'R', 'V', 'P', 'B', KeyF1 + 4, KeyF1 + 5, KeyF1 + 6, KeyF1 + 7};
    std::vector<int> free;
    for (int key : candidates)
        if (std::find(KeyBinding.begin(), KeyBinding.end(), key) == KeyBinding.end()) free.push_back(key);
    return free;
}

} // namespace

int WatchKey()
{
    std::vector<int> free = FreeDetailsKeys();
    return free.empty() ? 0 : free[0];
}

int DownloadKey()
{
    std::vector<int> free = FreeDetailsKeys();
    return free.size() < 2 ? 0 : free[1];
}

void ResetScorePanel()
{
    SelectedIndex = 0;
    ChartScroll = 0;
    HoverEntry = nullptr;
}

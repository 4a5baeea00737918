// effects.cpp - particles, score popups and messages.
#include "effects.h"

#include "core/draw.h"

#include "platform.h"

#include <algorithm>
#include <cmath>

// The draw functions below also move entries and erase expired ones while drawing them.
std::list<icle> ParticleList;
std::list<ore> PopupList;
std::list<ment> MessageList;
// Every score popup adds its value here.
long long CurrentScore = 0;

void SpawnParticles(int count, int x, int y, int base)
{
    for (int i = 0; i <= count; ++i) {
        icle p{static_cast<float>(x), static_cast<float>(y), 0, 0, 0, 0, 0};
        // No slow particles: redraw until the speed is above 6 per frame.
        do {
            p.gx = static_cast<float>(RandomFloat(-20, 20));
            p.gy = static_cast<float>(RandomFloat(-20, 20));
        } while (std::abs(p.gx) + std::abs(p.gy) <= 6);
        // Each channel is chosen on its own as base, base - 50 or base + 50; base 200 gives 150,
        // 200 or 250.
        p.r = base + 50 * RandomInt(-1, 1);
        p.g = base + 50 * RandomInt(-1, 1);
        p.b = base + 50 * RandomInt(-1, 1);
        ParticleList.push_front(p);
    }
}

void ClearParticles() { ParticleList.clear(); }

void UpdateParticles()
{
    for (auto it = ParticleList.begin(); it != ParticleList.end();) {
        it->x += it->gx;
        it->y += it->gy;
        SetColour(it->r, it->g, it->b);
        // A 9 px oval centred on the position; the particle is erased once it is more than 32 px
        // beyond any edge.
        DrawOval(it->x - 4, it->y - 4, 9, 9);
        bool gone = it->x < -32 || it->y < -32 || it->x > static_cast<float>(ScreenWidth + 32) ||
                    it->y > static_cast<float>(ScreenHeight + 32);
        it = gone ? ParticleList.erase(it) : std::next(it);
    }
}

void SpawnScorePopup(int n, int x, int y, int r, int g, int b)
{
    CurrentScore += n;
    PopupList.push_back(ore{n, static_cast<float>(x), static_cast<float>(y), PopupFrames, r, g, b});
}

void DrawScorePopups()
{
    SetDrawFont(FontSlots[FontSmallText]);
    ResetDrawState();
    for (auto it = PopupList.begin(); it != PopupList.end();) {
        it->t -= 1;
        it->y -= 0.25f;
        // Fades linearly with alpha t over PopupFrames, 0.5 half way, while rising 0.25 px a frame
        // until t reaches 0.
        SetColour(it->r, it->g, it->b, it->t / static_cast<double>(PopupFrames));
        DrawTextAligned(static_cast<int>(it->x), static_cast<int>(it->y), std::to_string(it->n), 1, 1);
        it = it->t == 0 ? PopupList.erase(it) : std::next(it);
    }
}

void AddMessage(const std::string& txt, int c) { MessageList.push_back(ment{0, txt, c}); }

void DrawMessages()
{
    SetScaleXY(1);
    SetDrawFont(FontSlots[FontSmallText]);
    // The bottom line starts 16 above the edge, or higher when the font is
    // taller than that, so no line is cut by the edge.
    int y = ScreenHeight - std::max(16, FontLineHeight());
    // The oldest message is at the bottom and each later one 14 px higher; each is dropped once
    // its tick reaches MessageFrames.
    for (auto it = MessageList.begin(); it != MessageList.end();) {
        it->tick += 1;
        bool fresh = it->tick < 60; // highlighted for its first second
        if (fresh) SetColour(255, 255, 0, 0.7);
        else SetColour(0, 0, 0, 0.7);
        // A yellow box with black text for the first 60 ticks, then a black box with white text;
        // the box is drawn at 0.7 alpha.
        DrawRect(0, y, StringWidth(it->txt), FontLineHeight());
        if (fresh) SetColour(0, 0, 0, 1);
        else SetColour(255, 255, 255, 1);
        DrawTextAligned(0, y, it->txt, 0, 0);
        y -= 14;
        it = it->tick >= MessageFrames ? MessageList.erase(it) : std::next(it);
    }
}

// effects.h - the short-lived screen objects: particles, rising score popups
// and the stacked messages in the bottom-left corner.
//
// The game spawns particles and popups and updates the particles itself;
// FrameUpdate draws the popups first and the messages last on every screen.
// Spawning a popup is the one way points reach CurrentScore. The lists live
// for the whole run and empty themselves as objects run out; nothing fails.
#pragma once

#include <list>
#include <string>

struct icle { // one particle
    float x, y, gx, gy;
    int r, g, b;
};
struct ore { // one score popup
    int n;
    float x, y;
    int t;
    int r, g, b;
};
struct ment { // one message
    int tick;
    std::string txt;
    int c;
};

extern std::list<icle> ParticleList;
extern std::list<ore> PopupList;
extern std::list<ment> MessageList;
extern long long CurrentScore;

constexpr int PopupFrames = 120;
constexpr int MessageFrames = 180;

void SpawnParticles(int count, int x, int y, int base);
void ClearParticles();
void UpdateParticles();
void SpawnScorePopup(int n, int x, int y, int r, int g, int b);
void DrawScorePopups();
void AddMessage(const std::string& txt, int c);
void DrawMessages();

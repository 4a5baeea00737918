// nameentry.cpp - typing the player's name.
#include "nameentry.h"

#include "records.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/log.h"

#include "platform.h"

namespace {

constexpr int NameMargin = 20; // room kept free on each side of the typed name

// Whatever ended the game (or ends this screen) must not act again.
void WaitForRelease()
{
    while (KeyIsDown(KeyEscape) || KeyIsDown(KeyEnter) || MouseIsDown(1)) SleepMillis(1);
}

// Takes every character typed since the last frame, in order: a frame may
// come late, and sampling one character per frame would lose the rest
// when Enter arrives. True when Enter or Escape ended the entry.
bool EditName()
{
    for (int c = NextTypedChar(); c != 0; c = NextTypedChar()) {
        if (c == KeyEnter || c == KeyEscape) return true;
        if (c == KeyBackspace && !PlayerName.empty()) PlayerName.pop_back();
        if (c >= 32 && PlayerName.size() < static_cast<size_t>(MaxNameLength))
            PlayerName.push_back(static_cast<char>(c));
    }
    return false;
}

// The end of the name and the cursor, kept within the screen: a name wider
// than the screen loses its first characters from view (not from the name).
std::string ShownName(int room)
{
    std::string shown = PlayerName;
    while (shown.size() > 1 && StringWidth(shown + "_") > room) shown.erase(0, 1);
    return shown;
}

void DrawNameEntry()
{
    SetColour(0, 255, 0);
    SetDrawFont(FontSlots[FontSubDisplay]);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2 - 100, "Enter Your Name", 1, 1);
    SetDrawFont(FontSlots[FontDisplay]);
    // The name stays centred while the blinking cursor hangs to its right.
    std::string name = ShownName(ScreenWidth - 2 * NameMargin);
    std::string cursor = TickMillis() % 600 < 300 ? "_" : " ";
    DrawTextAligned(ScreenWidth / 2 - StringWidth(name) / 2, ScreenHeight / 2, name + cursor, 0, 1);
}

} // namespace

void EnterName()
{
    FlushInput();
    WaitForRelease();
    PlayerName = Left(PlayerName, MaxNameLength);
    Log("Name Entry Open");
    for (bool done = false; !done;) {
        ClearFrame(1);
        DrawBackdrop();
        done = EditName();
        DrawNameEntry();
        done = done || MouseIsDown(1) || KeyIsDown(KeyEscape);
        if (done) EditName(); // what was typed before the click still counts
        FrameUpdate(1);
    }
    KeyWasHit(KeyEnter); // taken here: the title must not see this press
    KeyWasHit(KeyBackspace);
    SeedRandom(TickMillis());
    WaitForRelease();
}

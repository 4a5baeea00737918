// nameentry.cpp - typing the player's name.
#include "nameentry.h"

#include "records.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/log.h"

#include "platform.h"

namespace {

// Whatever ended the game (or ends this screen) must not act again.
void WaitForRelease()
{
    while (KeyIsDown(KeyEscape) || KeyIsDown(KeyEnter) || MouseIsDown(1)) SleepMillis(1);
}

void EditName()
{
    int c = NextTypedChar();
    if (c >= 32) PlayerName.push_back(static_cast<char>(c));
    if (KeyWasHit(KeyBackspace) && !PlayerName.empty()) PlayerName.pop_back();
}

void DrawNameEntry()
{
    SetColour(0, 255, 0);
    SetDrawFont(FontSlots[6]);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2 - 100, "Enter Your Name", 1, 1);
    SetDrawFont(FontSlots[5]);
    // The name stays centred while the blinking cursor hangs to its right.
    std::string cursor = TickMillis() % 600 < 300 ? "_" : " ";
    DrawTextAligned(ScreenWidth / 2 - StringWidth(PlayerName) / 2, ScreenHeight / 2, PlayerName + cursor, 0, 1);
}

} // namespace

void EnterName()
{
    FlushInput();
    WaitForRelease();
    Log("Name Entry Open");
    for (bool done = false; !done;) {
        ClearFrame(1);
        DrawBackdrop();
        EditName();
        DrawNameEntry();
        done = KeyWasHit(KeyEnter) != 0 || MouseIsDown(1) || KeyIsDown(KeyEscape);
        FrameUpdate(1);
    }
    SeedRandom(TickMillis());
    WaitForRelease();
}

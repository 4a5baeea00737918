// screenshot.cpp - grabbing the frame, the notice, the name and the PNG.
#include "screenshot.h"

#include "effects.h"

#include "core/draw.h"
#include "core/globals.h"
#include "core/log.h"

#include "platform.h"

#include <array>

namespace {

constexpr int PngCompression = 9;
constexpr int MaxCopiesPerSecond = 999;

// Encoding a full window at the highest compression takes a moment: say so
// at once, over the frame drawn so far.
void ShowSavingNotice()
{
    ResetDrawState();
    SetDrawFont(FontSlots[FontDisplay]);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2 - 30, "Saving Screenshot", 1, 1);
    SetDrawFont(FontSlots[FontSubDisplay]);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2 + 30, "Sometimes, this takes a while!", 1, 1);
    Flip(-1);
}

} // namespace

std::string FilterFileName(const std::string& text)
{
    static const std::array<std::string, 12> Unsafe = {"#", "'", ",", "`", ".", "\\", "/", ":", "|", "*", "?", "\""};
    std::string name = text;
    for (const std::string& c : Unsafe) name = ReplaceAll(name, c, "");
    return name;
}

std::string ScreenshotFileName(const std::string& date, const std::string& time, int copy)
{
    std::string stamp = date + "_" + time;
    if (copy > 1) stamp += "_" + std::to_string(copy);
    return FilterFileName(TitlePrefix + " " + GameTitle + " (Screenshot_" + stamp + ")") + ".png";
}

std::string FreeScreenshotName(const std::string& date, const std::string& time)
{
    for (int copy = 1; copy <= MaxCopiesPerSecond; ++copy) {
        std::string name = ScreenshotFileName(date, time, copy);
        if (PathKind(name) == 0) return name;
    }
    return ScreenshotFileName(date, time);
}

void TakeScreenshot()
{
    Log("");
    Log("\tScreenshot");
    // Back to exactly where we were, and saved only into the collection
    // folder (the one holding the game's folder), never somewhere above it.
    std::string startedIn = CurrentFolder();
    ChangeFolder("..");
    bool inCollection = PathKind(GameFolderName()) == 2;
    Log("\tGrabbing Screenshot");
    TPixmap picture = GrabPixmap(0, 0, WindowPixelWidth(), WindowPixelHeight());
    ShowSavingNotice();
    std::string name = FreeScreenshotName(DateText(), TimeText());
    Log("\tSaving Screenshot : " + name);
    std::string why = "this is not the folder that holds the game's folder";
    bool saved = inCollection && SavePixmapPNG(picture, name, PngCompression, &why);
    if (!saved) Log("\tCould not save the screenshot: " + why);
    Log("\tSaved Screenshot " + std::to_string(saved ? 1 : 0));
    Log("");
    ChangeFolder(startedIn);
    AddMessage(saved ? "Saved Screenshot" : ScreenshotFailedMessage, 1);
}

// screenshot.h - F11: the picture on screen saved as a PNG file.
//
// FrameUpdate calls TakeScreenshot (through Up.TakeScreenshot) after the
// screen and the score popups are drawn and before the settings panel, the
// debug overlay, the pointer and the messages, so the file shows the game as
// the player sees it without the framework's overlays. It is called with the
// game's folder current, writes into the collection folder above it and
// returns to the game's folder. A failed save is logged with its reason and
// result 0, and the player is told it failed instead of "Saved Screenshot".
#pragma once

#include <string>

void TakeScreenshot();

inline constexpr const char* ScreenshotFailedMessage = "Screenshot could not be saved";

// The file name for a date ("08 Dec 2026") and a time ("06:55:00"). Copy 1
// is the plain name; later copies taken within the same second carry "_2",
// "_3" ... after the time, so an earlier picture is never overwritten.
std::string ScreenshotFileName(const std::string& date, const std::string& time, int copy = 1);

// The text without the characters a file name on some systems may not hold.
std::string FilterFileName(const std::string& text);

// The first copy's name for this date and time that no file or folder in the
// current folder has taken yet.
std::string FreeScreenshotName(const std::string& date, const std::string& time);

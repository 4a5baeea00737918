// setup.h - "Setup.ini": reading it at start-up, choosing the audio output,
// and writing it back.
//
// The tables themselves (`Settings`, `KeyBinding`) are core/globals.h. The
// file lives in the data folder; SaveSetup is called from the game's folder
// and steps up to it. The file is replaced atomically (written beside it,
// then renamed over it), so a crash or a full disk never leaves a damaged
// file; when the folder takes no new file, a writable file is overwritten in
// place. Only a regular file of at most SetupFileLimit bytes is read: a
// device, a pipe or anything larger is unreadable. A file that cannot be read
// or written is logged in one line (a failed save is also shown on screen,
// "Settings could not be saved") and the program goes on with the tables it
// has; one that was there but could not be read is never replaced by them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Far beyond any real settings file (a few kilobytes).
constexpr int64_t SetupFileLimit = 256 * 1024;

extern std::vector<std::string> AudioDriverNames;

void LoadSetup(); // current folder: the data folder
void SaveSetup(); // current folder: the game's folder

// Applies one line of the file to the tables; true when it named the driver.
bool ApplySetupLine(const std::string& line);
// The automatic choice among driver names; `current` when nothing fits.
int ChooseAudioDriver(const std::vector<std::string>& names, int current);
// The file's lines for the present tables, in order.
std::vector<std::string> SetupFileLines();

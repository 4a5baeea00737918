// setup.h - "Setup.ini": reading it at start-up, choosing the audio output,
// and writing it back.
//
// The tables themselves (`Settings`, `KeyBinding`) are core/globals.h. The
// file lives in the data folder; SaveSetup is called from the game's folder
// and steps up to it. The file is replaced atomically (written beside it,
// then renamed over it), so a crash or a full disk never leaves a damaged
// file. A file that cannot be read or written is logged in one line and the
// program goes on with the tables it has; one that was there but could not
// be read is never replaced by them.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> AudioDriverNames;

void LoadSetup();   // current folder: the data folder
void SaveSetup();   // current folder: the game's folder

// Applies one line of the file to the tables; true when it named the driver.
bool ApplySetupLine(const std::string& line);
// The automatic choice among driver names; `current` when nothing fits.
int ChooseAudioDriver(const std::vector<std::string>& names, int current);
// The file's lines for the present tables, in order.
std::vector<std::string> SetupFileLines();

// log.h - the run's log, "Debug.txt" in the data folder.
//
// One line per call, ended by CR LF, no time stamps. Every line is handed to
// the system as it is written, so a crash still leaves the lines before it.
// With no log open (or one that cannot be written) Log does nothing.
#pragma once

#include <string>

bool OpenLog(const std::string& path); // replaces any earlier log there
void Log(const std::string& text);
void CloseLog();

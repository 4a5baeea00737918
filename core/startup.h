// startup.h - the program's start: defaults, log, settings, graphics, title.
//
// StartProgram runs the start-up sequence once and then the title loop, so it
// never returns: the program ends in the closing screen. The platform must be
// initialised and the upcall table filled before it is called. Missing
// folders or files are not fatal; the program goes on with what it has (a
// missing game folder is made afresh, so the run's files have their place).
#pragma once

#include <string>

constexpr int LoadingScreenMillis = 2500;

void SetStartDefaults(); // every global to its start-up value
void WriteLogHeader();
[[noreturn]] void StartProgram();

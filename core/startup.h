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

// Every global of the core and the settings and binding tables to its
// start-up value: the first step of start-up, of checking a replay, and of
// every test fixture. The subsystems above the core have their own
// (ResetRunState in game/program.h), as do the joysticks and the scores.
void SetStartDefaults();
void WriteLogHeader();
[[noreturn]] void StartProgram();

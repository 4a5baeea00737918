// program.h - the whole program behind one call, for main() and for tests
// that run it in-process on the headless platform.
//
// WireUpcalls connects the core's frame loop and screens to the subsystems
// above it; RunProgram starts the platform with the given options and runs
// start-up, the title and everything after it. With options.endThrows set,
// the closing screen's EndProgram comes back here as ProgramEnded.
#pragma once

#include "platform.h"

void WireUpcalls();
void ResetRunState(); // the subsystems' run state back to before start-up
[[noreturn]] void RunProgram(const PlatformOptions& options);

// main.cpp - the program's entry: the real platform, the whole game.
#include "program.h"
#include "replay.h"

int main(int argc, char** argv)
{
    int replayExit = RunReplayOption(ParseReplayOption(argc, argv));
    if (replayExit >= 0) return replayExit;
    RunProgram(PlatformOptions{});
}

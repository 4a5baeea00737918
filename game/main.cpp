// main.cpp - the program's entry: the real platform, the whole game.
#include "program.h"

int main()
{
    RunProgram(PlatformOptions{});
}

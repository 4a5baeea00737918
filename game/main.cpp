// main.cpp - the program's entry: the command line, then the whole game.
#include "commandline.h"

#include <string>
#include <vector>

int main(int argc, char** argv) { return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc)); }

// title.h - the title screen (the program's main loop) and the closing screen.
//
// TitleLoop runs until the player quits and never returns; every way out of
// the program (Escape on the title, Alt+F4 or the close button in any frame)
// ends in ClosingScreen, which saves the settings and scores first.
#pragma once

#include <array>
#include <string>

extern int GameMode;                                  // 0 Easy, 1 Medium, 2 Hard
extern std::array<std::string, 100> InstructionLines; // About page, lines 1..31

void SetInstructionLines();
std::string StartPrompt(); // the title's "Press Start (...) To Begin" for player 1's Button1
[[noreturn]] void TitleLoop();
[[noreturn]] void ClosingScreen();
// The platform's leave handler (a signal, a lost display): saves the settings
// and scores, logs "Leaving at once: " + why and "Closing Up", closes the log.
// No screen is drawn; the platform ends the process after it.
void LeaveSaving(const std::string& why, int status);

// nameentry.h - the screen where the player types a name after a game.
//
// The game calls EnterName once a game is over, before it stores the record;
// it edits PlayerName in place (any characters from code 32 up, at most
// MaxNameLength of them, empty allowed; every typed character is taken in
// order, however slow the frames) and returns on Enter, Escape or a left
// click, with those released again. It runs its own frames and cannot fail.
#pragma once

void EnterName();

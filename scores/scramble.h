// scramble.h - the cipher every line of the score file is stored in.
//
// Owns the scrambler (two rotate-and-sign stages around a key, written as
// hexadecimal), `GameCode` (the key of the file's first line) and
// `DefaultKey` (the key of the record lines, built from the titles at start-up
// by MakeDefaultKey). Called by the score file. Nothing here fails: a text
// that does not unscramble comes back as "XXX".
#pragma once

#include <string>

inline const std::string GameCode = "7QW41ZR8"; // key of the file's first line
extern std::string DefaultKey;                  // built by MakeDefaultKey, never stored

void MakeDefaultKey();

// Check number of a text, 0..4095.
int CheckNumber(const std::string& text);
// One stage of the scrambler without its key: the text rotated by its check
// number, followed by that number in six digits ('abc' gives 'abc001770').
std::string RotateAndSign(const std::string& text);
// Text of 8-bit characters to upper-case hexadecimal with two check numbers;
// an empty key means DefaultKey. The result has 2 x (length + 12) characters.
std::string Scramble(const std::string& text, const std::string& key);
// The reverse; "XXX" when a check fails or the text is too short to hold one.
std::string Unscramble(const std::string& text, const std::string& key);

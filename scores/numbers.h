// numbers.h - numbers read from the score file's texts.
//
// The platform's text-to-number rules (TextToInt) in the widths the records
// need. Called by the score file. Nothing here fails: text that is no number
// counts 0, and overflow wraps.
#pragma once

#include <cstdint>
#include <string>

// The platform's text-to-number rules in 64 bits (wrapping on overflow).
int64_t TextToInt64(const std::string& text);
// |number| of a text in 32 bits, wrapping like TextToInt (so never undefined).
int32_t AbsTextToInt(const std::string& text);

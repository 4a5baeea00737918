// numbers.cpp - numbers read from the score file, wrapping as the platform's
// TextToInt does.
#include "numbers.h"

#include "platform.h"

// Skips leading bytes below 33, takes one sign, then % for binary or $ for hex, and stops at the
// first character that is not a digit of that base: "-$1F" gives -31, "12x" gives 12, and empty
// text gives 0.
int64_t TextToInt64(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 33) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t base = 10;
    if (i < text.size() && text[i] == '%') base = 2, ++i;
    else if (i < text.size() && text[i] == '$') base = 16, ++i;
    uint64_t value = 0; // wraps like a 64-bit register
    for (; i < text.size(); ++i) {
        char c = text[i];
        // 99 exceeds every base, so any other character ends the number.
        uint64_t digit = 99;
        if (c >= '0' && c <= '9') digit = static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint64_t>(c - 'A' + 10);
        if (digit >= base) break;
        value = value * base + digit;
    }
    if (negative) value = 0 - value;
    return static_cast<int64_t>(value);
}

int32_t AbsTextToInt(const std::string& text)
{
    auto v = static_cast<uint32_t>(TextToInt(text));
    // Negated in unsigned arithmetic, so the lowest int32 value wraps to itself rather than
    // overflowing.
    if (static_cast<int32_t>(v) < 0) v = 0u - v;
    return static_cast<int32_t>(v);
}

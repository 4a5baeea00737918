// text.cpp - the text and number rules the program relies on: positions
// counting from 1, cut-to-length parts, trimming, 8-bit casing, text to
// integer with "%" binary and "$" hex, and sine and cosine in degrees.
//
// Called everywhere above the platform (settings, scores, layout) and by the
// draw state's rotation. Nothing here fails: out-of-range positions and
// counts give empty or whole texts, text without digits gives 0.
#include "platform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int TextToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 33) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '%') base = 2, ++i;
    else if (i < text.size() && text[i] == '$') base = 16, ++i;
    uint32_t value = 0; // wraps like a 32-bit register on overflow
    for (; i < text.size(); ++i) {
        int c = static_cast<unsigned char>(text[i]);
        int digit = 99;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) < 33) ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) < 33) --b;
    return text.substr(a, b - a);
}

std::string Upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

int FindText(const std::string& text, const std::string& what, int from)
{
    if (from < 1) from = 1;
    if (static_cast<size_t>(from - 1) > text.size()) return 0;
    size_t at = text.find(what, static_cast<size_t>(from - 1));
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Mid(const std::string& text, int pos, int length)
{
    int size = static_cast<int>(text.size());
    if (length < 0) length = size;
    if (pos < 1) {
        length += pos - 1;
        pos = 1;
    }
    if (pos > size || length <= 0) return "";
    return text.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(std::min(length, size - pos + 1)));
}

std::string Left(const std::string& text, int count)
{
    if (count <= 0) return "";
    return text.substr(0, std::min(text.size(), static_cast<size_t>(count)));
}

std::string Right(const std::string& text, int count)
{
    if (count <= 0) return "";
    size_t n = std::min(text.size(), static_cast<size_t>(count));
    return text.substr(text.size() - n);
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty()) return text;
    std::string out;
    size_t at = 0;
    for (size_t hit = text.find(what); hit != std::string::npos; hit = text.find(what, at)) {
        out.append(text, at, hit - at).append(with);
        at = hit + what.size();
    }
    return out.append(text, at);
}

double SinDeg(double degrees) { return std::sin(degrees * std::numbers::pi / 180.0); }
double CosDeg(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }

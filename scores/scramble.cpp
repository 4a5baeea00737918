// scramble.cpp - the cipher of the score file's lines and its default key.
#include "scramble.h"

#include "core/globals.h"

#include "platform.h"
#include "slots.h"

#include <array>
#include <cstdint>

std::string DefaultKey;

namespace {

int Code(char c) { return static_cast<unsigned char>(c); }
char Char(int code) { return static_cast<char>(static_cast<unsigned char>(code & 255)); }

// One character of the default key: a title character folded twice into
// a small range of codes, with steps and ranges of its own for each title.
struct KeyFold {
    int step1, range1, base1, step2, range2, base2;
};
constexpr KeyFold FullTitleFold{7, 76, 32, 5, 75, 31};
constexpr KeyFold ShortTitleFold{3, 74, 34, 11, 71, 36};

char FoldedKeyChar(const std::string& source, int i, const KeyFold& f)
{
    int c = Code(source[static_cast<size_t>(i) % source.size()]);
    c = ((c + WeekNumber + f.step1 * i) % f.range1) + f.base1;
    c = ((c + WeekNumber + f.step2 * i) % f.range2) + f.base2;
    return Char(c);
}

// The key character for each position from 1 on (position i takes the
// key's character i mod length, so the second character comes first),
// stepped along without a division for each.
struct KeyCursor {
    const std::string& key;
    size_t at = key.empty() ? 0 : 1 % key.size();
    int Next()
    {
        if (key.empty()) return 0;
        int code = Code(key[at]);
        if (++at == key.size()) at = 0;
        return code;
    }
};

void XorWithKey(std::string& text, const std::string& key)
{
    KeyCursor k{key};
    for (char& c : text) c = Char(Code(c) ^ k.Next());
}

std::string SixDigits(int h) { return Right("000000" + std::to_string(h), 6); }

// Undoes RotateAndSign; false when the text is too short or its check fails.
bool UnrotateAndCheck(const std::string& signedText, std::string& restored)
{
    if (signedText.size() <= 6) return false;
    int h = TextToInt(Right(signedText, 6));
    size_t n = signedText.size() - 6;
    size_t r = static_cast<size_t>(h) % n;
    // The rotation undone: the last r characters come first again.
    restored.assign(signedText, n - r, r);
    restored.append(signedText, 0, n - r);
    return CheckNumber(restored) == h;
}

// "0".."9" and "A".."F" by their values, every other character 0.
constexpr std::array<uint8_t, 256> HexDigits = [] {
    std::array<uint8_t, 256> digits{};
    for (int c = '0'; c <= '9'; ++c) At(digits, c) = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) At(digits, c) = static_cast<uint8_t>(c - 'A' + 10);
    return digits;
}();

int HexDigit(char c) { return HexDigits[static_cast<unsigned char>(c)]; }

} // namespace

void MakeDefaultKey()
{
    const std::string a = TitlePrefix + " " + GameTitle;
    const std::string& b = ShortTitle;
    DefaultKey.clear();
    int count = static_cast<int>(a.size() + b.size());
    for (int i = 1; i <= count; ++i) {
        DefaultKey.push_back(FoldedKeyChar(a, i, FullTitleFold));
        DefaultKey.push_back(FoldedKeyChar(b, i, ShortTitleFold));
    }
}

int CheckNumber(const std::string& text)
{
    // Summed with wrap-around and reduced once: 4096 divides 2^64, so the
    // remainder is the one of reducing after every step.
    uint64_t h = 0;
    for (size_t i = 1; i <= text.size(); ++i) h += static_cast<uint64_t>(Code(text[i - 1])) * i * 3;
    return static_cast<int>(h % 4096);
}

std::string RotateAndSign(const std::string& text)
{
    int h = CheckNumber(text);
    // An empty text has nothing to rotate; callers never scramble one.
    size_t r = text.empty() ? 0 : static_cast<size_t>(h) % text.size();
    return text.substr(r) + text.substr(0, r) + SixDigits(h);
}

std::string Scramble(const std::string& text, const std::string& key)
{
    const std::string& k = key.empty() ? DefaultKey : key;
    std::string s = RotateAndSign(text);
    XorWithKey(s, k);
    s = RotateAndSign(s);
    static const char* Hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 2);
    KeyCursor cursor{k};
    for (char c : s) {
        int x = (Code(c) ^ cursor.Next()) & 255;
        out.push_back(Hex[x >> 4]);
        out.push_back(Hex[x & 15]);
    }
    return out;
}

std::string Unscramble(const std::string& text, const std::string& key)
{
    const std::string& k = key.empty() ? DefaultKey : key;
    std::string s;
    s.reserve(text.size() / 2);
    KeyCursor cursor{k};
    for (size_t i = 1; i <= text.size() / 2; ++i) {
        int v = 16 * HexDigit(text[2 * i - 2]) + HexDigit(text[2 * i - 1]);
        s.push_back(Char(v ^ cursor.Next()));
    }
    std::string inner;
    if (!UnrotateAndCheck(s, inner)) return "XXX";
    XorWithKey(inner, k);
    std::string plain;
    if (!UnrotateAndCheck(inner, plain)) return "XXX";
    return plain;
}

// scramble.cpp - the cipher of the score file's lines and its default key.
#include "scramble.h"

#include "core/globals.h"

#include "platform.h"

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

// Key character for position i (from 1): the key's second character first.
int KeyCode(const std::string& key, size_t i)
{
    if (key.empty()) return 0;
    return Code(key[i % key.size()]);
}

void XorWithKey(std::string& text, const std::string& key)
{
    for (size_t i = 1; i <= text.size(); ++i) text[i - 1] = Char(Code(text[i - 1]) ^ KeyCode(key, i));
}

std::string SixDigits(int h) { return Right("000000" + std::to_string(h), 6); }

// Undoes RotateAndSign; false when the text is too short or its check fails.
bool UnrotateAndCheck(const std::string& signedText, std::string& restored)
{
    if (signedText.size() <= 6) return false;
    int h = TextToInt(Right(signedText, 6));
    std::string t = signedText.substr(0, signedText.size() - 6);
    int n = static_cast<int>(t.size());
    int r = h % n;
    restored.assign(t.size(), ' ');
    for (int i = 1; i <= n; ++i) {
        int j = ((i - 1 - r) % n + n) % n;
        restored[static_cast<size_t>(i - 1)] = t[static_cast<size_t>(j)];
    }
    return CheckNumber(restored) == h;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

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
    int64_t h = 0;
    for (size_t i = 1; i <= text.size(); ++i) h = (h + Code(text[i - 1]) * static_cast<int64_t>(i) * 3) % 4096;
    return static_cast<int>(h);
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
    for (size_t i = 1; i <= s.size(); ++i) {
        int x = (Code(s[i - 1]) ^ KeyCode(k, i)) & 255;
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
    for (size_t i = 1; i <= text.size() / 2; ++i) {
        int v = 16 * HexDigit(text[2 * i - 2]) + HexDigit(text[2 * i - 1]);
        s.push_back(Char(v ^ KeyCode(k, i)));
    }
    std::string inner;
    if (!UnrotateAndCheck(s, inner)) return "XXX";
    XorWithKey(inner, k);
    std::string plain;
    if (!UnrotateAndCheck(inner, plain)) return "XXX";
    return plain;
}

// records.cpp - score records, scrambling, timestamps and credentials.
#include "records.h"

#include "core/globals.h"

#include "platform.h"

#include <algorithm>
#include <array>

std::list<Scores> LocalScores;
std::string PlayerName = "Player";
std::string LoginName;
std::string LoginPassword;
std::string DefaultKey;
int32_t Badges = 0;
int32_t Level = 0;
int32_t GameFlags = 0;
std::array<int32_t, BestSlots> Best{};

Scores Scores::New() { return Scores{}; }

int Scores::Compare(const Scores& other) const
{
    // Compared, not subtracted: timestamps read from a file may be anything.
    return (other.Timestamp > Timestamp) - (other.Timestamp < Timestamp);
}

void SortScores(std::list<Scores>& list)
{
    list.sort([](const Scores& a, const Scores& b) { return a.Compare(b) < 0; });   // stable
}

void ResetScoreRecords()
{
    LocalScores.clear();
    PlayerName = "Player";
    LoginName.clear();
    LoginPassword.clear();
}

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

int64_t EncodeTimestamp(int year, int month, int day, int hour, int minute, int second)
{
    constexpr int64_t Day = 86400;
    return int64_t{year} * 12 * 31 * Day + int64_t{month} * 31 * Day + day * Day + int64_t{hour} * 3600 + minute * 60 +
           second;
}

namespace {

int AbsNumberAt(const std::string& text, int pos, int length)
{
    int v = TextToInt(Mid(text, pos, length));
    return v < 0 ? -v : v;   // at most four digits: no overflow
}

int MonthOf(const std::string& name)
{
    static const std::array<const char*, 12> Months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (size_t m = 0; m < Months.size(); ++m)
        if (name == Months[m]) return static_cast<int>(m) + 1;
    return 0;
}

std::string TwoDigits(int64_t v) { return Right("00" + std::to_string(v), 2); }

} // namespace

int64_t MakeTimestamp(const std::string& dateText)
{
    std::string d = Upper(dateText.empty() ? DateText() : dateText);
    std::string t = TimeText();
    return EncodeTimestamp(AbsNumberAt(d, 8, 4), MonthOf(Mid(d, 4, 3)), AbsNumberAt(d, 1, 2), AbsNumberAt(t, 1, 2),
                           AbsNumberAt(t, 4, 2), AbsNumberAt(t, 7, 2));
}

std::string DateOfTimestamp(int64_t timestamp)
{
    int64_t days = timestamp / 86400;
    int64_t day = ((days - 1) % 31) + 1;
    int64_t m = (days - 1) / 31;
    int64_t month = ((m - 1) % 12) + 1;
    int64_t year = (m - 1) / 12;
    return TwoDigits(day) + "-" + TwoDigits(month) + "-" + Right("0000" + std::to_string(year), 4);
}

std::string TimeOfTimestamp(int64_t timestamp)
{
    return TwoDigits(timestamp / 3600 % 24) + ":" + TwoDigits(timestamp / 60 % 60) + ":" + TwoDigits(timestamp % 60);
}

int HasBadge(int bits, int k)
{
    if (k < 1 || k > 32) return 0;
    return (static_cast<uint32_t>(bits) >> (k - 1)) & 1u;
}

void CleanCredentials()
{
    static const std::string Banned = "*\"'-+&?{}[]~#\\/:;";
    static const std::array<bool, 256> IsBanned = [] {
        std::array<bool, 256> table{};
        for (char c : Banned) table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    // It runs every title frame: clean credentials cost one scan, no copies.
    auto dirty = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return IsBanned[static_cast<unsigned char>(c)]; });
    };
    for (std::string* text : {&LoginName, &LoginPassword})
        if (dirty(*text))
            for (char c : Banned) *text = ReplaceAll(*text, std::string(1, c), "_");
}

std::string StorableName(const std::string& name)
{
    // "|" separates the fields of a record line and ScoreSalt its two parts;
    // either inside a name would shift the fields when the line is read.
    std::string safe = ReplaceAll(name, "|", "!");
    const std::string brokenSalt = ScoreSalt.substr(0, 4) + ScoreSalt.substr(5);
    while (FindText(safe, ScoreSalt) > 0) safe = ReplaceAll(safe, ScoreSalt, brokenSalt);
    return Trim(safe);
}

Scores FinishedGameRecord(int64_t score, int mode, int quit)
{
    Scores r = Scores::New();
    r.Score = score;
    r.Timestamp = MakeTimestamp("");
    r.Badges = Badges;
    r.Name = PlayerName;
    for (size_t k = 1; k < BestSlots; ++k) r.Best[k] = Best[k];
    r.Level = Level;
    r.GameMode = mode;
    r.GameFlags = GameFlags;
    r.Quit = quit;
    return r;
}

int64_t TextToInt64(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && Code(text[i]) < 33) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t base = 10;
    if (i < text.size() && text[i] == '%') base = 2, ++i;
    else if (i < text.size() && text[i] == '$') base = 16, ++i;
    uint64_t value = 0;   // wraps like a 64-bit register
    for (; i < text.size(); ++i) {
        char c = text[i];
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
    if (static_cast<int32_t>(v) < 0) v = 0u - v;
    return static_cast<int32_t>(v);
}

// Fuzz target: "nuscores.dat" as a damaged disk or a curious player may
// leave it, and the unscrambler on any text. The first byte chooses how the
// rest is used: as the file itself (mostly lines that fail their checks), or
// as plain record lines that are scrambled first, so the record reader sees
// every kind of field. Whatever was read must draw without undefined
// behaviour and survive being saved and read back unchanged.
#include "scores/records.h"
#include "scores/scorefile.h"
#include "scores/scorepanel.h"

#include "platform.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    StartFuzzPlatform("scores");
}

std::string ScrambledLines(const std::string& plain)
{
    std::string file = Scramble("name|password", GameCode) + "\r\n";
    size_t at = 0;
    while (at <= plain.size()) {
        size_t end = plain.find('\n', at);
        if (end == std::string::npos) end = plain.size();
        std::string line = plain.substr(at, end - at);
        if (!line.empty()) file += Scramble(line, "") + "\r\n";
        at = end + 1;
    }
    return file;
}

void CheckUnscrambler(const std::string& text)
{
    Unscramble(text, "");
    Unscramble(text, GameCode);
    if (text.empty()) return;
    for (const std::string& key : {std::string(), GameCode, text})
        if (Unscramble(Scramble(text, key), key) != text) std::abort();
}

using Fields = std::tuple<int64_t, int64_t, int32_t, std::string, std::array<int32_t, BestSlots>, int32_t, int32_t,
                          int32_t, int32_t>;

std::vector<Fields> Kept()
{
    std::vector<Fields> kept;
    for (const Scores& r : LocalScores)
        if (r.GameMode >= 0)
            kept.emplace_back(r.Score, r.Timestamp, r.Badges, r.Name, r.Best, r.Level, r.GameMode, r.GameFlags, r.Quit);
    return kept;
}

// The tables of the first few records, shown (so also pruned) and hidden.
void DrawSomeTables()
{
    std::vector<Scores> firstFew(
        LocalScores.begin(), std::next(LocalScores.begin(), std::min<long>(4, static_cast<long>(LocalScores.size()))));
    for (const Scores& r : firstFew)
        for (int visible : {0, 1}) DrawScoreTable(LocalScores, 860, 415, r.GameMode, r.Level, r.GameFlags, visible);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    StartScores();
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckUnscrambler(text);
    bool plain = !text.empty() && (text[0] & 1) != 0;
    std::string rest = text.empty() ? text : text.substr(1);
    std::ofstream(ScoreFile, std::ios::binary | std::ios::trunc) << (plain ? ScrambledLines(rest) : rest);
    LoadScores();
    std::vector<Fields> first = Kept();
    if (!SaveScores()) std::abort();
    StartScores();
    LoadScores();
    if (Kept() != first) std::abort();
    std::string login = LoginName, password = LoginPassword;
    SaveScores();
    LoadScores();
    if (LoginName != login || LoginPassword != password) std::abort();
    DrawSomeTables();
    return 0;
}

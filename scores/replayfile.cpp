// replayfile.cpp - the replay format, its folder and its index.
#include "replayfile.h"

#include "core/globals.h"
#include "core/log.h"

#include "platform.h"

#include <algorithm>
#include <charconv>

std::string PendingReplay;

namespace {

constexpr int PauseNone = 0, PauseContinue = 1, PauseQuit = 99;
constexpr int64_t MaxSeed = 2147483647;
constexpr size_t FirstRunLine = 10; // the header's lines come before

bool Refuse(std::string& reason, const std::string& why)
{
    reason = why;
    return false;
}

// Strict decimal: optional "-", digits, nothing else.
bool ReadNumber(const std::string& text, int64_t& value)
{
    if (text.empty() || text.size() > 20) return false;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size() && words.size() <= 5) {
        size_t space = line.find(' ', at);
        if (space == std::string::npos) space = line.size();
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

// "key value" with a number between low and high.
bool HeaderNumber(const std::string& line, const std::string& key, int64_t low, int64_t high, int64_t& value)
{
    if (line.rfind(key + " ", 0) != 0) return false;
    return ReadNumber(line.substr(key.size() + 1), value) && value >= low && value <= high;
}

struct HeaderField {
    const char* key;
    int64_t low, high;
};

// The header's lines after version and release, in file order; the name
// comes between timestamp and score.
constexpr HeaderField ModeField{"mode", 0, 2};
constexpr HeaderField TimestampField{"timestamp", 0, INT64_MAX};
constexpr HeaderField ScoreField{"score", INT64_MIN, INT64_MAX};
constexpr HeaderField LevelField{"level", 1, 1000000};
constexpr HeaderField FramesField{"frames", 1, INT64_MAX};
constexpr HeaderField SeedField{"seed", 0, MaxSeed};

bool ParseHeader(const std::vector<std::string>& lines, Replay& r, std::string& reason)
{
    auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    if (lines.empty() || lines[0] != ReplayMagic) {
        return Refuse(reason, "not a replay (the first line is not \"" + ReplayMagic + "\")");
    }
    int64_t v = 0;
    if (lines.size() < FirstRunLine) {
        return Refuse(reason, "truncated header (" + std::to_string(lines.size()) + " of " +
                                  std::to_string(FirstRunLine) + " lines)");
    }
    if (!HeaderNumber(line(1), "version", INT32_MIN, INT32_MAX, v))
        return Refuse(reason, "damaged header line 2 (version)");
    if (v != ReplayVersion)
        return Refuse(reason, "wrong format version " + std::to_string(v) + " (this program reads " +
                                  std::to_string(ReplayVersion) + ")");
    if (!HeaderNumber(line(2), "release", INT32_MIN, INT32_MAX, v))
        return Refuse(reason, "damaged header line 3 (release)");
    if (v != WeekNumber)
        return Refuse(reason, "recorded by release " + std::to_string(v) + " (this is release " +
                                  std::to_string(WeekNumber) + ")");
    r.version = ReplayVersion;
    r.release = WeekNumber;
    struct Slot {
        size_t index;
        HeaderField field;
        int64_t* target;
    };
    int64_t mode = 0, level = 0, seed = 0;
    const Slot slots[] = {{3, ModeField, &mode},   {4, TimestampField, &r.timestamp}, {6, ScoreField, &r.score},
                          {7, LevelField, &level}, {8, FramesField, &r.frames},       {9, SeedField, &seed}};
    for (const Slot& s : slots)
        if (!HeaderNumber(line(s.index), s.field.key, s.field.low, s.field.high, *s.target))
            return Refuse(reason, "damaged header line " + std::to_string(s.index + 1) + " (" + s.field.key + ")");
    if (line(5).rfind("name ", 0) != 0 && line(5) != "name") return Refuse(reason, "damaged header line 6 (name)");
    r.name = line(5).size() > 5 ? line(5).substr(5) : "";
    if (r.frames > MaxReplayFrames)
        return Refuse(reason, "too long: " + std::to_string(r.frames) + " frames (at most " +
                                  std::to_string(MaxReplayFrames) + ")");
    r.mode = static_cast<int>(mode);
    r.level = static_cast<int>(level);
    r.seed = static_cast<int32_t>(seed);
    return true;
}

// "N HELD" or "1 HELD PAUSE SEED".
bool ParseRun(const std::string& line, ReplayRun& run)
{
    std::vector<std::string> w = Words(line);
    if (w.size() != 2 && w.size() != 4) return false;
    int64_t frames = 0, held = 0;
    if (!ReadNumber(w[0], frames) || !ReadNumber(w[1], held)) return false;
    if (frames < 1 || frames > MaxReplayFrames || held < 0 || held > HeldMask) return false;
    run = ReplayRun{frames, static_cast<int>(held)};
    if (w.size() == 2) return true;
    int64_t pause = 0, seed = 0;
    if (frames != 1 || !ReadNumber(w[2], pause) || !ReadNumber(w[3], seed)) return false;
    if ((pause != PauseNone && pause != PauseContinue && pause != PauseQuit) || seed < 0 || seed > MaxSeed)
        return false;
    run.event = true;
    run.pause = static_cast<int>(pause);
    run.seed = static_cast<int32_t>(seed);
    return true;
}

bool ParseRuns(const std::vector<std::string>& lines, Replay& r, std::string& reason)
{
    int64_t covered = 0;
    r.runs.clear();
    for (size_t i = FirstRunLine; i < lines.size(); ++i) {
        if (lines[i] == "end") {
            if (i + 1 != lines.size() && !(i + 2 == lines.size() && lines[i + 1].empty()))
                return Refuse(reason, "text after the \"end\" line");
            if (covered != r.frames)
                return Refuse(reason, "the inputs cover " + std::to_string(covered) + " frames, the header says " +
                                          std::to_string(r.frames));
            return true;
        }
        ReplayRun run;
        if (!ParseRun(lines[i], run)) return Refuse(reason, "damaged input line " + std::to_string(i + 1));
        covered += run.frames;
        if (covered > r.frames)
            return Refuse(reason, "the inputs run past the " + std::to_string(r.frames) + " frames of the header");
        r.runs.push_back(run);
    }
    return Refuse(reason, "truncated (no \"end\" line after " + std::to_string(covered) + " of " +
                              std::to_string(r.frames) + " frames)");
}

} // namespace

std::vector<std::string> ReplayLines(const Replay& r)
{
    std::vector<std::string> lines = {ReplayMagic,
                                      "version " + std::to_string(r.version),
                                      "release " + std::to_string(r.release),
                                      "mode " + std::to_string(r.mode),
                                      "timestamp " + std::to_string(r.timestamp),
                                      "name " + r.name,
                                      "score " + std::to_string(r.score),
                                      "level " + std::to_string(r.level),
                                      "frames " + std::to_string(r.frames),
                                      "seed " + std::to_string(r.seed)};
    for (const ReplayRun& run : r.runs) {
        std::string line = std::to_string(run.frames) + " " + std::to_string(run.held);
        if (run.event) line += " " + std::to_string(run.pause) + " " + std::to_string(run.seed);
        lines.push_back(line);
    }
    lines.push_back("end");
    return lines;
}

bool ParseReplayLines(const std::vector<std::string>& lines, Replay& replay, std::string& reason, bool headerOnly)
{
    Replay r;
    if (!ParseHeader(lines, r, reason)) return false;
    if (!headerOnly && !ParseRuns(lines, r, reason)) return false;
    replay = std::move(r);
    return true;
}

bool ReadReplay(const std::string& path, Replay& replay, std::string& reason, bool headerOnly)
{
    int64_t size = FileSize(path);
    if (size < 0) return Refuse(reason, "cannot open " + path);
    if (size > MaxReplayBytes) return Refuse(reason, "too large (" + std::to_string(size) + " bytes, at most 32 MB)");
    TStream in = OpenRead(path);
    if (!in) return Refuse(reason, "cannot open " + path);
    std::vector<std::string> lines;
    while (!Eof(in) && !(headerOnly && lines.size() >= FirstRunLine)) lines.push_back(ReadLine(in));
    CloseStream(in);
    return ParseReplayLines(lines, replay, reason, headerOnly);
}

bool WriteReplay(const Replay& replay, const std::string& path)
{
    std::string temporary = path + ".tmp";
    TStream out = OpenWrite(temporary);
    if (!out) return false;
    for (const std::string& line : ReplayLines(replay)) WriteLine(out, line);
    if (CloseStream(out) && RenameFile(temporary, path)) return true;
    DeleteFile(temporary);
    return false;
}

// ---------------------------------------------------------------------------
// The folder

namespace {

struct Stored {
    std::string path;
    Replay header;
    int64_t number = 0; // N of TIMESTAMP-N.rpl
};

bool IsReplayName(const std::string& name)
{
    return name.size() > ReplayExtension.size() &&
           name.compare(name.size() - ReplayExtension.size(), ReplayExtension.size(), ReplayExtension) == 0;
}

int64_t NumberOf(const std::string& name)
{
    size_t dash = name.find('-');
    int64_t n = 0;
    if (dash == std::string::npos) return 0;
    std::string digits = name.substr(dash + 1, name.size() - ReplayExtension.size() - dash - 1);
    return ReadNumber(digits, n) ? n : 0;
}

std::vector<Stored> ListReplays(const std::string& folder)
{
    std::vector<Stored> found;
    for (const std::string& name : ListFolder(folder)) {
        if (!IsReplayName(name)) continue;
        Stored s{folder + "/" + name, {}, NumberOf(name)};
        std::string reason;
        if (ReadReplay(s.path, s.header, reason, true)) found.push_back(std::move(s));
    }
    return found;
}

bool Newer(const Stored& a, const Stored& b)
{
    if (a.header.timestamp != b.header.timestamp) return a.header.timestamp > b.header.timestamp;
    return a.number > b.number;
}

struct IndexEntry {
    Replay header;
    std::string path;
};
std::vector<IndexEntry> Index;
bool IndexRead = false;
std::string IndexFolder;

} // namespace

void PruneReplays(const std::string& folder)
{
    std::vector<Stored> all = ListReplays(folder);
    std::sort(all.begin(), all.end(), Newer);
    std::vector<bool> keep(all.size(), false);
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(KeptNewestReplays); ++i) keep[i] = true;
    for (int mode = 0; mode <= 2; ++mode) {
        std::vector<size_t> ofMode;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].header.mode == mode) ofMode.push_back(i);
        // Best score first; of equal scores the newer (listed first) stays.
        std::stable_sort(ofMode.begin(), ofMode.end(),
                         [&](size_t a, size_t b) { return all[a].header.score > all[b].header.score; });
        for (size_t k = 0; k < ofMode.size() && k < static_cast<size_t>(KeptBestPerMode); ++k) keep[ofMode[k]] = true;
    }
    for (size_t i = 0; i < all.size(); ++i)
        if (!keep[i]) DeleteFile(all[i].path);
}

std::string StoreReplay(const Replay& replay, const std::string& folder)
{
    ForgetReplayIndex();
    if (!MakeFolder(folder)) {
        Log("Could not create the folder " + folder + ", the replay was not saved.");
        return "";
    }
    std::string base = folder + "/" + std::to_string(replay.timestamp) + "-";
    int n = 1;
    while (PathKind(base + std::to_string(n) + ReplayExtension) != 0) ++n;
    std::string path = base + std::to_string(n) + ReplayExtension;
    if (!WriteReplay(replay, path)) {
        Log("Could not write " + path + ", the replay was not saved.");
        return "";
    }
    PruneReplays(folder);
    return PathKind(path) == 1 ? path : "";
}

void ForgetReplayIndex() { IndexRead = false; }

std::string ReplayForRecord(const Scores& record)
{
    // The folder is relative to the current folder, which the settings
    // panel's reload may change: read it again when that differs.
    if (!IndexRead || IndexFolder != CurrentFolder()) {
        Index.clear();
        for (Stored& s : ListReplays(ReplayFolder)) Index.push_back({std::move(s.header), s.path});
        IndexRead = true;
        IndexFolder = CurrentFolder();
    }
    for (const IndexEntry& e : Index)
        if (e.header.timestamp == record.Timestamp && e.header.mode == record.GameMode &&
            e.header.score == record.Score && e.header.name == record.Name)
            return e.path;
    return "";
}

// replayfile.cpp - the replay format, its folder and its index.
#include "replayfile.h"

#include "core/globals.h"
#include "core/log.h"

#include "platform.h"

#include <algorithm>
#include <charconv>
#include <functional>

std::string PendingReplay;

namespace {

constexpr int PauseNone = 0, PauseContinue = 1, PauseQuit = 99;
constexpr int64_t MaxSeed = 2147483647;
constexpr size_t FirstRunLine = 10;    // the header's lines come before
constexpr size_t MaxNumberLength = 20; // "-9223372036854775808"
constexpr size_t MaxRunLine = 4 * MaxNumberLength + 3;
constexpr int64_t MaxKeptLine = 4096; // of any line read: far beyond the header's and the runs' own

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
    if (line.size() > key.size() + 1 + MaxNumberLength || line.rfind(key + " ", 0) != 0) return false;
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
    r.name = CutName(line(5).size() > 5 ? line(5).substr(5) : ""); // as the score file reads names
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
    if (line.size() > MaxRunLine) return false; // and no copy is made of a huge one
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

// Hands out the file's lines one at a time: false once there are no more.
using LineSource = std::function<bool(std::string& line)>;

// The header's lines, at most FirstRunLine of them.
std::vector<std::string> HeaderLines(const LineSource& next)
{
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < FirstRunLine && next(line)) lines.push_back(std::move(line));
    return lines;
}

// The input lines as they come, refused at the first that is wrong, so no
// more than one line is held whatever the file holds. With runs null they
// are only checked and counted (count), and nothing grows.
bool ParseRuns(const LineSource& next, Replay& r, std::string& reason, std::vector<ReplayRun>* runs, size_t& count)
{
    int64_t covered = 0;
    count = 0;
    std::string line;
    for (size_t number = FirstRunLine + 1; next(line); ++number) {
        if (line == "end") {
            // One empty line may follow (a last line break too many), nothing else.
            std::string rest;
            if (next(rest) && (!rest.empty() || next(rest))) return Refuse(reason, "text after the \"end\" line");
            if (covered != r.frames)
                return Refuse(reason, "the inputs cover " + std::to_string(covered) + " frames, the header says " +
                                          std::to_string(r.frames));
            return true;
        }
        ReplayRun run;
        if (!ParseRun(line, run)) return Refuse(reason, "damaged input line " + std::to_string(number));
        covered += run.frames;
        if (covered > r.frames)
            return Refuse(reason, "the inputs run past the " + std::to_string(r.frames) + " frames of the header");
        ++count;
        if (runs) runs->push_back(run);
    }
    return Refuse(reason, "truncated (no \"end\" line after " + std::to_string(covered) + " of " +
                              std::to_string(r.frames) + " frames)");
}

bool ParseReplay(const LineSource& next, Replay& r, std::string& reason, bool headerOnly, bool keepRuns,
                 size_t expectedRuns, size_t& count)
{
    if (!ParseHeader(HeaderLines(next), r, reason)) return false;
    count = 0;
    if (headerOnly) return true;
    if (!keepRuns) return ParseRuns(next, r, reason, nullptr, count);
    r.runs.reserve(expectedRuns);
    return ParseRuns(next, r, reason, &r.runs, count);
}

// Reads the file's lines through a stream that stops at the size limit.
bool ParseReplayFile(const std::string& path, Replay& r, std::string& reason, bool headerOnly, bool keepRuns,
                     size_t expectedRuns, size_t& count)
{
    TStream in = OpenRead(path, MaxReplayBytes);
    if (!in) return Refuse(reason, "cannot open " + path);
    LineSource next = [&in](std::string& line) {
        if (Eof(in)) return false;
        // Kept short: one longer than any good line is refused all the same.
        line = ReadLine(in, MaxKeptLine);
        return true;
    };
    bool ok = ParseReplay(next, r, reason, headerOnly, keepRuns, expectedRuns, count);
    CloseStream(in);
    return ok;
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
    size_t at = 0, count = 0;
    LineSource next = [&](std::string& line) {
        if (at >= lines.size()) return false;
        line = lines[at++];
        return true;
    };
    Replay r;
    if (!ParseReplay(next, r, reason, headerOnly, true, 0, count)) return false;
    replay = std::move(r);
    return true;
}

bool ReadReplay(const std::string& path, Replay& replay, std::string& reason, bool headerOnly)
{
    int64_t size = FileSize(path);
    if (size < 0) return Refuse(reason, "cannot open " + path);
    if (size > MaxReplayBytes) return Refuse(reason, "too large (" + std::to_string(size) + " bytes, at most 32 MB)");
    // Checked once through without keeping anything, then read again into
    // runs of the counted size: a damaged file is refused at its first bad
    // line having cost no more memory than that line.
    Replay r;
    size_t count = 0;
    if (!ParseReplayFile(path, r, reason, headerOnly, false, 0, count)) return false;
    if (!headerOnly && !ParseReplayFile(path, r, reason, false, true, count, count)) return false;
    replay = std::move(r);
    return true;
}

bool WriteReplay(const Replay& replay, const std::string& path)
{
    std::string temporary = path + ".tmp";
    // Whatever a crashed run left at the temporary name - a link to a file
    // elsewhere too - goes first; the write never follows a link.
    DeleteFile(temporary);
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
    int64_t number = 0;  // N of TIMESTAMP-N.rpl
    int64_t written = 0; // the file's time: the order the files were written in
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
        Stored s{folder + "/" + name, {}, NumberOf(name), 0};
        s.written = FileWrittenNanos(s.path);
        std::string reason;
        if (ReadReplay(s.path, s.header, reason, true)) found.push_back(std::move(s));
    }
    return found;
}

// Newest written first. The timestamp is local time, which runs backwards
// when the clock is set back or summer time ends, and a copied-in file may
// carry any; it only breaks ties.
bool Newer(const Stored& a, const Stored& b)
{
    if (a.written != b.written) return a.written > b.written;
    if (a.header.timestamp != b.header.timestamp) return a.header.timestamp > b.header.timestamp;
    return a.number > b.number;
}

struct IndexEntry {
    Replay header;
    std::string path;
    int readable = -1; // the whole file read once: 1 yes, 0 no, -1 not yet
};
std::vector<IndexEntry> Index;
bool IndexRead = false;
std::string IndexFolder;

} // namespace

void PruneReplays(const std::string& folder, const std::string& justWritten)
{
    std::vector<Stored> all = ListReplays(folder);
    std::sort(all.begin(), all.end(), Newer);
    std::vector<bool> keep(all.size(), false);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].path == justWritten) keep[i] = true;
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
    PruneReplays(folder, path);
    if (PathKind(path) == 1) return path;
    Log("The replay " + path + " vanished as soon as it was written.");
    return "";
}

void ForgetReplayIndex() { IndexRead = false; }

std::string ReplayForRecord(const Scores& record)
{
    // The folder is relative to the current folder, which the settings
    // panel's reload may change: read it again when that differs.
    if (!IndexRead || IndexFolder != CurrentFolder()) {
        Index.clear();
        for (Stored& s : ListReplays(ReplayFolder)) Index.push_back({std::move(s.header), s.path, -1});
        IndexRead = true;
        IndexFolder = CurrentFolder();
    }
    // The file named for the record first, then copies under other names;
    // a copy whose header reads but whose inputs do not is passed over.
    const std::string named = ReplayFolder + "/" + std::to_string(record.Timestamp) + "-";
    for (bool wantNamed : {true, false})
        for (IndexEntry& e : Index) {
            bool match = e.header.timestamp == record.Timestamp && e.header.mode == record.GameMode &&
                         e.header.score == record.Score && e.header.name == record.Name;
            if (!match || (e.path.rfind(named, 0) == 0) != wantNamed) continue;
            if (e.readable < 0) {
                Replay whole;
                std::string reason;
                e.readable = ReadReplay(e.path, whole, reason) ? 1 : 0;
            }
            if (e.readable == 1) return e.path;
        }
    return "";
}

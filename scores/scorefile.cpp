// scorefile.cpp - reading and writing "nuscores.dat".
#include "scorefile.h"

#include "scorepanel.h"

#include "core/draw.h"
#include "core/log.h"
#include "core/upcalls.h"

#include "platform.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

namespace {

bool LoadedOnce = false; // set by the first LoadScores of a run
// The folder whose file was there but could not be read (another user's,
// say): the list in memory must not replace scores never seen.
std::string UnreadableIn;
// Records this run took out of the list on purpose: a save does not bring
// them back from the file.
std::set<RecordKey> Pruned;
// A finished game whose name is still being typed.
std::optional<Scores> HeldGame;
// The file as this run last read or wrote it: while it is unchanged, a save
// has nothing to take in from it.
struct FileMark {
    std::string folder;
    int64_t bytes = -1, written = -1;
};
FileMark Known;

FileMark MarkOf(const std::string& path) { return {CurrentFolder(), FileSize(path), FileWrittenNanos(path)}; }

bool Unchanged(const FileMark& a, const FileMark& b)
{
    return a.bytes >= 0 && a.folder == b.folder && a.bytes == b.bytes && a.written == b.written;
}

// The game stored last: a save that must shrink the file never drops it.
std::optional<RecordKey> NewestGame;

void JoinBest(const Scores& record, std::string& text)
{
    for (size_t k = 1; k < BestSlots; ++k) {
        if (k > 1) text += "|";
        text += std::to_string(record.Best[k]);
    }
}

void ReadHeader(const TStream& in)
{
    std::string header = Unscramble(ReadLine(in), GameCode);
    // No login is this long; a longer one would only cost every title frame.
    LoginName = Left(SplitField(header, "|", 1), CredentialLimit);
    LoginPassword = Left(SplitField(header, "|", 2), CredentialLimit);
}

std::list<Scores> ReadRecords(const TStream& in)
{
    std::list<Scores> records;
    while (!Eof(in)) {
        std::string line = ReadLine(in);
        if (line.size() > 2) line = Unscramble(line, "");
        Scores record;
        if (ParseRecordLine(line, record)) records.push_back(std::move(record));
    }
    return records;
}

// Adds to the list what the file holds now and the list lacks (another copy
// of the game may have saved since): false when the file is there but cannot
// be read, and so must not be replaced.
bool MergeFileRecords()
{
    if (PathKind(ScoreFile) == 0) return true;
    if (Unchanged(Known, MarkOf(ScoreFile))) return true;
    TStream in = OpenRead(ScoreFile, ScoreFileLimit);
    if (!in) return false;
    ReadLine(in); // the credentials: the ones in memory are kept
    std::list<Scores> onDisk = ReadRecords(in);
    CloseStream(in);
    // A set of what the list holds: one look-up per record of the file, not
    // a walk of the list, so large files merge in N log N.
    std::set<RecordKey> held;
    for (const Scores& r : LocalScores) held.insert(KeyOf(r));
    for (Scores& r : onDisk) {
        RecordKey key = KeyOf(r);
        if (Pruned.count(key) == 0 && held.insert(key).second) LocalScores.push_back(std::move(r));
    }
    return true;
}

std::string_view TrimmedView(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) < 33) ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) < 33) --b;
    return text.substr(a, b - a);
}

// The fields of the trimmed text at the separator.
std::vector<std::string_view> Fields(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> fields;
    text = TrimmedView(text);
    for (size_t at = 0;;) {
        size_t found = text.find(separator, at);
        fields.push_back(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) return fields;
        at = found + separator.size();
    }
}

// Field n (from 1), or "-+-" beyond the last.
std::string_view FieldOf(const std::vector<std::string_view>& fields, size_t n)
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string_view("-+-");
}

int64_t LineBytes(const std::string& plain) { return 2 * (static_cast<int64_t>(plain.size()) + 12) + 2; }

Scores HeldGameAsSaved()
{
    Scores held = *HeldGame;
    held.Name = StorableName(PlayerName);
    return held;
}

// Leaves out what would take the file past the size its reader accepts, and
// forgets it for good: a file the next start refuses would lose everything.
void FitIntoLimit(std::list<Scores>& written, const RecordKey& keep)
{
    int64_t room = ScoreFileLimit - LineBytes(LoginName + "|" + LoginPassword);
    std::vector<Scores> dropped = PruneToFit(written, room, keep);
    if (dropped.empty()) return;
    std::set<RecordKey> gone;
    for (const Scores& r : dropped) gone.insert(KeyOf(r));
    Pruned.insert(gone.begin(), gone.end());
    LocalScores.remove_if([&gone](const Scores& r) { return gone.count(KeyOf(r)) > 0; });
    Log("The score file would outgrow " + std::to_string(ScoreFileLimit) + " bytes: " + std::to_string(dropped.size()) +
        " old records were left out.");
}

std::vector<std::string> ScoreFileLines()
{
    SortScores(LocalScores);
    std::list<Scores> written = LocalScores;
    RecordKey keep = NewestGame ? *NewestGame : RecordKey{};
    if (HeldGame) {
        // Saved under the name typed so far, should the program end now. That
        // provisional record is superseded by the named one later, so no
        // save takes it back from the file.
        Scores held = HeldGameAsSaved();
        keep = KeyOf(held);
        Pruned.insert(keep);
        written.push_front(held);
        SortScores(written);
    }
    std::vector<std::string> plain;
    plain.reserve(written.size());
    int64_t total = LineBytes(LoginName + "|" + LoginPassword);
    for (const Scores& record : written)
        if (record.GameMode >= 0) total += LineBytes(plain.emplace_back(RecordLine(record)));
    if (total > ScoreFileLimit) {
        FitIntoLimit(written, keep);
        plain.clear();
        for (const Scores& record : written)
            if (record.GameMode >= 0) plain.push_back(RecordLine(record));
    }
    std::vector<std::string> lines = {Scramble(LoginName + "|" + LoginPassword, GameCode)};
    lines.reserve(plain.size() + 1);
    for (const std::string& line : plain) lines.push_back(Scramble(line, ""));
    return lines;
}

} // namespace

RecordKey KeyOf(const Scores& r) { return {r.Timestamp, r.Name, r.Score}; }

void StartScores()
{
    ResetScoreRecords();
    ResetScorePanel();
    LoadedOnce = false;
    UnreadableIn.clear();
    Pruned.clear();
    HeldGame.reset();
    NewestGame.reset();
    Known = FileMark{};
    MakeDefaultKey();
}

std::string RecordLine(const Scores& r)
{
    std::string line;
    line.reserve(r.Name.size() + 160);
    for (const std::string& part :
         {std::to_string(r.Score), r.Name, std::to_string(r.Badges), std::to_string(r.Timestamp),
          std::to_string(r.Level), std::to_string(r.GameMode), std::to_string(r.GameFlags)})
        line.append(part).append("|");
    line.append(std::to_string(r.Quit)).append(ScoreSalt);
    JoinBest(r, line);
    return line;
}

bool ParseRecordLine(const std::string& line, Scores& record)
{
    // One pass over the line per separator, read as SplitField would read
    // it field by field: the text trimmed, a missing field "-+-" (which
    // counts 0).
    std::vector<std::string_view> parts = Fields(line, ScoreSalt);
    std::vector<std::string_view> main = Fields(parts[0], "|");
    if (main.size() < 2) return false;
    std::vector<std::string_view> best = Fields(FieldOf(parts, 2), "|");
    auto number = [&main](size_t n) { return std::string(FieldOf(main, n)); };
    record = Scores::New();
    record.Score = TextToInt64(number(1));
    record.Name = CutName(std::string(main[1]));
    record.Badges = AbsTextToInt(number(3));
    record.Timestamp = TextToInt64(number(4));
    record.Level = AbsTextToInt(number(5));
    record.GameMode = AbsTextToInt(number(6));
    record.GameFlags = AbsTextToInt(number(7));
    record.Quit = AbsTextToInt(number(8));
    for (size_t k = 1; k < BestSlots; ++k) record.Best[k] = AbsTextToInt(std::string(FieldOf(best, k)));
    return true;
}

void LoadScores()
{
    LoadedOnce = true;
    UnreadableIn.clear();
    if (PathKind(ScoreFile) == 0) return; // first run
    TStream in = OpenRead(ScoreFile, ScoreFileLimit);
    if (!in) {
        Log("Could not read " + ScoreFile + ", the scores in memory were kept.");
        UnreadableIn = CurrentFolder();
        return;
    }
    FileMark mark = MarkOf(ScoreFile);
    ReadHeader(in);
    LocalScores = ReadRecords(in);
    if (!LocalScores.empty()) PlayerName = LocalScores.front().Name; // the name used last, already cut
    CloseStream(in);
    SortScores(LocalScores);
    Known = mark;
}

bool SaveScores()
{
    // The file is replaced only once the new one is complete on the disk
    // (the platform's SaveFileLines), and it keeps every record another copy
    // of the game saved meanwhile.
    bool mayWrite = (UnreadableIn.empty() || CurrentFolder() != UnreadableIn) && MergeFileRecords();
    if (mayWrite && SaveFileLines(ScoreFile, ScoreTempFile, ScoreFileLines()) != NotSaved) {
        Known = MarkOf(ScoreFile);
        return true;
    }
    Log("Could not write " + ScoreFile + ", the scores were not saved.");
    Call(Up.AddMessage, std::string("Scores could not be saved"), 1);
    return false;
}

void ReloadScores()
{
    // A failed save keeps the list in memory rather than the older file.
    if (LoadedOnce && !SaveScores()) return;
    LoadScores();
}

void HoldUnnamedGame(const Scores& record) { HeldGame = record; }

std::optional<Scores> HeldGameRecord()
{
    if (!HeldGame) return std::nullopt;
    return HeldGameAsSaved();
}

void NotePrunedRecord(const Scores& record) { Pruned.insert(KeyOf(record)); }

void RecordFinishedGame(const Scores& record)
{
    HeldGame.reset();
    Scores stored = record;
    stored.Name = StorableName(record.Name);
    NewestGame = KeyOf(stored);
    LocalScores.push_back(std::move(stored));
    SortScores(LocalScores);
    SaveScores();
}

std::vector<Scores> PruneToFit(std::list<Scores>& records, int64_t maxBytes, const RecordKey& keep)
{
    int64_t total = 0;
    for (const Scores& r : records) total += LineBytes(RecordLine(r));
    std::vector<Scores> dropped;
    if (total <= maxBytes) return dropped;
    // The 25 best of each table are what the panel ranks; they go last.
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<const Scores*>> tables;
    for (const Scores& r : records) tables[{r.GameMode, r.Level, r.GameFlags}].push_back(&r);
    std::set<const Scores*> ranked;
    for (auto& [table, members] : tables) {
        size_t n = std::min(members.size(), static_cast<size_t>(RankingRows));
        std::partial_sort(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(n), members.end(),
                          [](const Scores* a, const Scores* b) { return a->Score > b->Score; });
        ranked.insert(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Oldest first: first those outside every ranking, then any but the kept one.
    for (bool takeRanked : {false, true})
        for (auto it = records.end(); it != records.begin() && total > maxBytes;) {
            --it;
            if ((!takeRanked && ranked.count(&*it) > 0) || KeyOf(*it) == keep) continue;
            total -= LineBytes(RecordLine(*it));
            dropped.push_back(std::move(*it));
            it = records.erase(it);
        }
    return dropped;
}

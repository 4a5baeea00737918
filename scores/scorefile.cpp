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
// The game stored last: a save that must shrink the file never drops it.
std::optional<RecordKey> NewestGame;

std::string JoinedBest(const Scores& record)
{
    std::string text;
    for (size_t k = 1; k < BestSlots; ++k) {
        if (k > 1) text += "|";
        text += std::to_string(record.Best[k]);
    }
    return text;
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
    Log("The score file would outgrow " + std::to_string(ScoreFileLimit) + " bytes: " +
        std::to_string(dropped.size()) + " old records were left out.");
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
    FitIntoLimit(written, keep);
    std::vector<std::string> lines = {Scramble(LoginName + "|" + LoginPassword, GameCode)};
    lines.reserve(written.size() + 1);
    for (const Scores& record : written)
        if (record.GameMode >= 0) lines.push_back(Scramble(RecordLine(record), ""));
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
    MakeDefaultKey();
}

std::string RecordLine(const Scores& r)
{
    std::string main = std::to_string(r.Score) + "|" + r.Name + "|" + std::to_string(r.Badges) + "|" +
                       std::to_string(r.Timestamp) + "|" + std::to_string(r.Level) + "|" + std::to_string(r.GameMode) +
                       "|" + std::to_string(r.GameFlags) + "|" + std::to_string(r.Quit);
    return main + ScoreSalt + JoinedBest(r);
}

bool ParseRecordLine(const std::string& line, Scores& record)
{
    std::string main = SplitField(line, ScoreSalt, 1);
    if (FindText(main, "|") == 0) return false;
    std::string best = SplitField(line, ScoreSalt, 2);
    auto field = [&main](int n) { return SplitField(main, "|", n); };
    record = Scores::New();
    record.Score = TextToInt64(field(1));
    record.Name = CutName(field(2));
    record.Badges = AbsTextToInt(field(3));
    record.Timestamp = TextToInt64(field(4));
    record.Level = AbsTextToInt(field(5));
    record.GameMode = AbsTextToInt(field(6));
    record.GameFlags = AbsTextToInt(field(7));
    record.Quit = AbsTextToInt(field(8));
    for (int k = 1; k < BestSlots; ++k) record.Best[static_cast<size_t>(k)] = AbsTextToInt(SplitField(best, "|", k));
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
    ReadHeader(in);
    LocalScores = ReadRecords(in);
    if (!LocalScores.empty()) PlayerName = LocalScores.front().Name; // the name used last, already cut
    CloseStream(in);
    SortScores(LocalScores);
}

bool SaveScores()
{
    // The file is replaced only once the new one is complete on the disk
    // (the platform's SaveFileLines), and it keeps every record another copy
    // of the game saved meanwhile.
    bool mayWrite = (UnreadableIn.empty() || CurrentFolder() != UnreadableIn) && MergeFileRecords();
    if (mayWrite && SaveFileLines(ScoreFile, ScoreTempFile, ScoreFileLines()) != NotSaved) return true;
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

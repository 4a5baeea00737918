// scorefile.cpp - reading and writing "nuscores.dat".
#include "scorefile.h"

#include "scorepanel.h"

#include "core/draw.h"
#include "core/log.h"
#include "core/upcalls.h"

#include "platform.h"

#include <algorithm>
#include <optional>

namespace {

bool LoadedOnce = false; // set by the first LoadScores of a run
// The folder whose file was there but could not be read (another user's,
// say): the list in memory must not replace scores never seen.
std::string UnreadableIn;
// Records this run took out of the list on purpose: a save does not bring
// them back from the file.
std::vector<Scores> Pruned;
// A finished game whose name is still being typed.
std::optional<Scores> HeldGame;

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

bool SameRecord(const Scores& a, const Scores& b)
{
    return a.Timestamp == b.Timestamp && a.Name == b.Name && a.Score == b.Score;
}

bool Holds(const std::list<Scores>& list, const Scores& r)
{
    return std::any_of(list.begin(), list.end(), [&r](const Scores& x) { return SameRecord(x, r); });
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
    for (Scores& r : onDisk) {
        bool pruned = std::any_of(Pruned.begin(), Pruned.end(), [&r](const Scores& x) { return SameRecord(x, r); });
        if (!pruned && !Holds(LocalScores, r)) LocalScores.push_back(std::move(r));
    }
    return true;
}

std::vector<std::string> ScoreFileLines()
{
    std::vector<std::string> lines = {Scramble(LoginName + "|" + LoginPassword, GameCode)};
    SortScores(LocalScores);
    std::list<Scores> written = LocalScores;
    if (HeldGame) {
        // Saved under the name typed so far, should the program end now. That
        // provisional record is superseded by the named one later, so no
        // save takes it back from the file.
        Scores held = *HeldGame;
        held.Name = StorableName(PlayerName);
        Pruned.push_back(held);
        written.push_front(held);
        SortScores(written);
    }
    for (const Scores& record : written)
        if (record.GameMode >= 0) lines.push_back(Scramble(RecordLine(record), ""));
    return lines;
}

} // namespace

void StartScores()
{
    ResetScoreRecords();
    ResetScorePanel();
    LoadedOnce = false;
    UnreadableIn.clear();
    Pruned.clear();
    HeldGame.reset();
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
    record.Name = Trim(field(2));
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
    if (!LocalScores.empty()) PlayerName = LocalScores.front().Name; // the name used last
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

void NotePrunedRecord(const Scores& record) { Pruned.push_back(record); }

void RecordFinishedGame(const Scores& record)
{
    HeldGame.reset();
    Scores stored = record;
    stored.Name = StorableName(record.Name);
    LocalScores.push_back(std::move(stored));
    SortScores(LocalScores);
    SaveScores();
}

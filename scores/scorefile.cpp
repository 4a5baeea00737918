// scorefile.cpp - reading and writing "nuscores.dat".
#include "scorefile.h"

#include "scorepanel.h"

#include "core/draw.h"
#include "core/log.h"

#include "platform.h"

namespace {

bool LoadedOnce = false;   // set by the first LoadScores of a run
// The folder whose file was there but could not be read (another user's,
// say): the list in memory must not replace scores never seen.
std::string UnreadableIn;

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
    LoginName = SplitField(header, "|", 1);
    LoginPassword = SplitField(header, "|", 2);
}

void ReadRecords(const TStream& in)
{
    LocalScores.clear();
    int count = 0;
    while (!Eof(in)) {
        std::string line = ReadLine(in);
        if (line.size() > 2) line = Unscramble(line, "");
        Scores record;
        if (!ParseRecordLine(line, record)) continue;
        if (++count == 1) PlayerName = record.Name;   // the name used last
        LocalScores.push_back(std::move(record));
    }
}

} // namespace

void StartScores()
{
    ResetScoreRecords();
    ResetScorePanel();
    LoadedOnce = false;
    UnreadableIn.clear();
    MakeDefaultKey();
}

std::string RecordLine(const Scores& r)
{
    std::string main = std::to_string(r.Score) + "|" + r.Name + "|" + std::to_string(r.Badges) + "|" +
                       std::to_string(r.Timestamp) + "|" + std::to_string(r.Level) + "|" +
                       std::to_string(r.GameMode) + "|" + std::to_string(r.GameFlags) + "|" + std::to_string(r.Quit);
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
    if (PathKind(ScoreFile) == 0) return;   // first run
    TStream in = OpenRead(ScoreFile);
    if (!in) {
        Log("Could not read " + ScoreFile + ", the scores in memory were kept.");
        UnreadableIn = CurrentFolder();
        return;
    }
    ReadHeader(in);
    ReadRecords(in);
    CloseStream(in);
    SortScores(LocalScores);
}

bool SaveScores()
{
    // Written beside the old file and renamed over it only once complete on
    // the disk: a crash or a full disk never costs the scores saved before.
    bool mayWrite = UnreadableIn.empty() || CurrentFolder() != UnreadableIn;
    TStream out = mayWrite ? OpenWrite(ScoreTempFile) : nullptr;
    bool written = out != nullptr;
    if (out) {
        WriteLine(out, Scramble(LoginName + "|" + LoginPassword, GameCode));
        SortScores(LocalScores);
        for (const Scores& record : LocalScores)
            if (record.GameMode >= 0) WriteLine(out, Scramble(RecordLine(record), ""));
        written = CloseStream(out);
    }
    if (written && RenameFile(ScoreTempFile, ScoreFile)) return true;
    if (mayWrite) DeleteFile(ScoreTempFile);
    Log("Could not write " + ScoreFile + ", the scores were not saved.");
    return false;
}

void ReloadScores()
{
    // A failed save keeps the list in memory rather than the older file.
    if (LoadedOnce && !SaveScores()) return;
    LoadScores();
}

void RecordFinishedGame(const Scores& record)
{
    Scores stored = record;
    stored.Name = StorableName(record.Name);
    LocalScores.push_back(std::move(stored));
    SortScores(LocalScores);
    SaveScores();
}

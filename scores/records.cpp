// records.cpp - the score record, the local list and the game's extras.
#include "records.h"

#include "platform.h"

std::list<Scores> LocalScores;
std::string PlayerName = "Player";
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
    list.sort([](const Scores& a, const Scores& b) { return a.Compare(b) < 0; }); // stable
}

void ResetScoreRecords()
{
    LocalScores.clear();
    PlayerName = "Player";
    ClearCredentials();
}

int HasBadge(int bits, int k)
{
    if (k < 1 || k > 32) return 0;
    return (static_cast<uint32_t>(bits) >> (k - 1)) & 1u;
}

std::string StorableName(const std::string& name)
{
    // "|" separates the fields of a record line and ScoreSalt its two parts;
    // either inside a name would shift the fields when the line is read.
    std::string safe = ReplaceAll(name, "|", "!");
    const std::string brokenSalt = ScoreSalt.substr(0, 4) + ScoreSalt.substr(5);
    while (FindText(safe, ScoreSalt) > 0) safe = ReplaceAll(safe, ScoreSalt, brokenSalt);
    return CutName(safe);
}

std::string CutName(const std::string& name)
{
    // Cut after trimming, so leading blanks do not use up the room; trimmed
    // again, so a cut at a blank leaves none at the end.
    return Trim(Left(Trim(name), MaxNameLength));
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

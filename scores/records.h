// records.h - the score record and the local list of records.
//
// Owns `Scores` (one finished game), `LocalScores` (this machine's records,
// newest first), `PlayerName` (offered by the name entry) and the score-entry
// extras the game copies into each record. The texts a record is stored as
// have a file each, included here for every user of a record: the cipher
// (scramble.h), the calendar (timestamps.h), the file's first line
// (credentials.h) and number reading (numbers.h). Called by the score file,
// the high-score panel, the name entry, the title and the game
// (FinishedGameRecord). Nothing here fails.
#pragma once

#include "credentials.h"
#include "numbers.h"
#include "scramble.h"
#include "timestamps.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>

constexpr int BestSlots = 31; // index 0 unused; 1..30 are stored

struct Scores {
    int64_t Score = 0;
    int64_t Timestamp = 0; // see EncodeTimestamp
    int32_t Badges = 0;    // badge k (1..16) is bit k - 1
    std::string Name;
    std::array<int32_t, BestSlots> Best{};
    int32_t Level = 0;     // kept as the file has it; this game writes 0
    int32_t GameMode = 0;  // 0 Easy, 1 Medium, 2 Hard
    int32_t GameFlags = 0; // kept as the file has it; this game writes 0
    int32_t Quit = 0;      // 1 when the game was left through the pause menu

    static Scores New();
    // Sign of other.Timestamp - Timestamp: ascending order puts the newest first.
    int Compare(const Scores& other) const;
};

// A list rather than a vector: the panel removes records while it walks the
// list and keeps pointers to the ones it ranks.
extern std::list<Scores> LocalScores;
extern std::string PlayerName; // "Player" until a record or the name entry sets it

// Score-entry extras, copied into every finished game's record; this game
// never changes them from 0. The game clears Badges and Best when a game
// starts. Nothing at all writes Level and GameFlags: they stay because the
// score file carries them in every record, and the title's panel picks the
// table shown by GameMode, Level and GameFlags.
extern int32_t Badges;
extern int32_t Level;     // never written; always 0 in this game's records
extern int32_t GameFlags; // never written; always 0 in this game's records
extern std::array<int32_t, BestSlots> Best;

inline const std::string ScoreSalt = "&[^=\xA3"
                                     "!Q58mV2#"; // 8-bit: the fifth character is code 163

// Newest first; records with equal timestamps keep their order.
void SortScores(std::list<Scores>& list);

// The start-up state of this module: an empty list, "Player", no credentials.
void ResetScoreRecords();

int HasBadge(int bits, int k); // 1 when bit k - 1 is set

// The longest name the name entry takes; longer ones from files are cut to
// it on reading, so no name can slow a frame or swell the score file.
constexpr int MaxNameLength = 32;

// A name cut to MaxNameLength, without blanks at the ends.
std::string CutName(const std::string& name);
// A name as it can be stored and read back: no "|", no copy of ScoreSalt,
// no blanks at the ends (the reader trims them), at most MaxNameLength long.
std::string StorableName(const std::string& name);
// The record of a game that has just ended: now, PlayerName and the extras.
Scores FinishedGameRecord(int64_t score, int mode, int quit);

// records.h - the score record, the local list of records and the texts the
// score file is made of.
//
// Owns `Scores` (one finished game), `LocalScores` (this machine's records,
// newest first), `PlayerName` (offered by the name entry), the two
// credentials of the file's first line, the scrambling keys with
// Scramble/Unscramble, the timestamp encoding and the score-entry extras the
// game copies into each record. Called by the score file, the high-score
// panel, the name entry, the title (CleanCredentials every frame) and the
// game (FinishedGameRecord). Nothing here fails: a text that does not
// unscramble comes back as "XXX", text that is no number counts 0.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>

constexpr int BestSlots = 31;   // index 0 unused; 1..30 are stored

struct Scores {
    int64_t Score = 0;
    int64_t Timestamp = 0;        // see EncodeTimestamp
    int32_t Badges = 0;           // badge k (1..16) is bit k - 1
    std::string Name;
    std::array<int32_t, BestSlots> Best{};
    int32_t Level = 0;
    int32_t GameMode = 0;         // 0 Easy, 1 Medium, 2 Hard
    int32_t GameFlags = 0;
    int32_t Quit = 0;             // 1 when the game was left through the pause menu

    static Scores New();
    // Sign of other.Timestamp - Timestamp: ascending order puts the newest first.
    int Compare(const Scores& other) const;
};

// A list rather than a vector: the panel removes records while it walks the
// list and keeps pointers to the ones it ranks.
extern std::list<Scores> LocalScores;
extern std::string PlayerName;     // "Player" until a record or the name entry sets it
extern std::string LoginName;      // carried in the file's first line, never asked for
extern std::string LoginPassword;

// Score-entry extras: the game resets them when a game starts and copies
// them into its record; this game never changes them from 0. The title's
// panel shows the table of GameMode, Level and GameFlags.
extern int32_t Badges;
extern int32_t Level;
extern int32_t GameFlags;
extern std::array<int32_t, BestSlots> Best;

inline const std::string GameCode = "7QW41ZR8";            // key of the file's first line
inline const std::string ScoreSalt = "&[^=\xA3" "!Q58mV2#"; // 8-bit: the fifth character is code 163
extern std::string DefaultKey;                              // built by MakeDefaultKey, never stored

// Newest first; records with equal timestamps keep their order.
void SortScores(std::list<Scores>& list);

// The start-up state of this module (empty list, "Player", no credentials)
// and the default key.
void ResetScoreRecords();
void MakeDefaultKey();

// Check number of a text, 0..4095.
int CheckNumber(const std::string& text);
// One stage of the scrambler without its key: the text rotated by its check
// number, followed by that number in six digits ('abc' gives 'abc001770').
std::string RotateAndSign(const std::string& text);
// Text of 8-bit characters to upper-case hexadecimal with two check numbers;
// an empty key means DefaultKey. The result has 2 x (length + 12) characters.
std::string Scramble(const std::string& text, const std::string& key);
// The reverse; "XXX" when a check fails or the text is too short to hold one.
std::string Unscramble(const std::string& text, const std::string& key);

// A calendar of 12 months of 31 days counted in seconds: newer is larger.
int64_t EncodeTimestamp(int year, int month, int day, int hour, int minute, int second);
// Now, or the day of a date text like "08 Dec 2025" at the current time.
int64_t MakeTimestamp(const std::string& dateText);
std::string DateOfTimestamp(int64_t timestamp);   // "DD-MM-YYYY"
std::string TimeOfTimestamp(int64_t timestamp);   // "HH:MM:SS"
int HasBadge(int bits, int k);                    // 1 when bit k - 1 is set

// Replaces the characters the credentials must not hold by "_".
void CleanCredentials();
// A name as it can be stored and read back: no "|", no copy of ScoreSalt,
// no blanks at the ends (the reader trims them).
std::string StorableName(const std::string& name);
// The record of a game that has just ended: now, PlayerName and the extras.
Scores FinishedGameRecord(int64_t score, int mode, int quit);

// The platform's text-to-number rules in 64 bits (wrapping on overflow).
int64_t TextToInt64(const std::string& text);
// |number| of a text in 32 bits, wrapping like TextToInt (so never undefined).
int32_t AbsTextToInt(const std::string& text);

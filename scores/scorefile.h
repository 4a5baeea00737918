// scorefile.h - "nuscores.dat", the scrambled local score file.
//
// Owns reading and writing the file in the current folder (the game's own
// folder during the whole run). Line 1 holds the credentials scrambled with
// GameCode; every further line is one record scrambled with the default key.
// Called at start-up (StartScores), by the graphics loader (ReloadScores),
// by the game when a game has ended (RecordFinishedGame) and by the closing
// screen (SaveScores). Damaged lines are dropped without a word; a file that
// cannot be read or written leaves the list in memory as it was and logs one
// line (a failed save also shows "Scores could not be saved" on screen), and
// one that was there but could not be read is never replaced by that list;
// the game goes on either way. Only a regular file of at most ScoreFileLimit
// bytes is read; a device, a pipe or a larger file counts as unreadable.
// Saving first takes in the records the file holds now, so games saved by
// another copy of the game are never dropped; a save never writes a file
// larger than the reader accepts (the oldest records beyond the tables'
// rankings are left out first, the game just stored never).
#pragma once

#include "records.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// Far beyond any real score file (a few hundred lines of about 200 bytes).
constexpr int64_t ScoreFileLimit = 32 * 1024 * 1024;
// Longer credentials than any real login are cut to this on reading.
constexpr int CredentialLimit = 256;

inline const std::string ScoreFile = "nuscores.dat";
inline const std::string ScoreTempFile = "nuscores.tmp";

// Start-up: the empty list, "Player", no credentials, the default key.
void StartScores();
// Replaces the list, the credentials and PlayerName with the file's content.
void LoadScores();
// Writes the list newest first, with the file's records the list lacks; the
// old file is replaced only once the new one is complete on the disk (or in
// place, when its folder takes no new file). False when nothing was written.
bool SaveScores();
// The graphics loader's read: from the second call on, what is in memory is
// saved first, so the reload loses nothing and shows the same list.
void ReloadScores();
// Stores the record of a finished game (a name that would break the file is
// made storable), sorts the list and saves it at once.
void RecordFinishedGame(const Scores& record);
// A finished game waiting for its name: every save until RecordFinishedGame
// writes it with the name typed so far, so leaving at once loses no game.
void HoldUnnamedGame(const Scores& record);
// The held game as the last save wrote it (the name typed so far), or none.
std::optional<Scores> HeldGameRecord();
// A record the score panel removed from the list: saves leave it out of the
// file even though the file still holds it.
void NotePrunedRecord(const Scores& record);

// What makes two records the same game: timestamp, name and score.
using RecordKey = std::tuple<int64_t, std::string, int64_t>;
RecordKey KeyOf(const Scores& record);
// Drops records from a newest-first list until its lines, scrambled, fit in
// maxBytes: the oldest outside every table's 25 best first, then the oldest
// of the rest; never the record keyed keep. Returns what was dropped.
std::vector<Scores> PruneToFit(std::list<Scores>& records, int64_t maxBytes, const RecordKey& keep);

// The plain record line before scrambling, and back; false for a line that
// holds no record.
std::string RecordLine(const Scores& record);
bool ParseRecordLine(const std::string& line, Scores& record);

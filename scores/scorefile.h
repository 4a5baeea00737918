// scorefile.h - "nuscores.dat", the scrambled local score file.
//
// Owns reading and writing the file in the current folder (the game's own
// folder during the whole run). Line 1 holds the credentials scrambled with
// GameCode; every further line is one record scrambled with the default key.
// Called at start-up (StartScores), by the graphics loader (ReloadScores),
// by the game when a game has ended (RecordFinishedGame) and by the closing
// screen (SaveScores). Damaged lines are dropped without a word; a file that
// cannot be read or written leaves the list in memory as it was and logs one
// line, and one that was there but could not be read is never replaced by
// that list; the game goes on either way.
#pragma once

#include "records.h"

#include <string>

inline const std::string ScoreFile = "nuscores.dat";
inline const std::string ScoreTempFile = "nuscores.tmp";

// Start-up: the empty list, "Player", no credentials, the default key.
void StartScores();
// Replaces the list, the credentials and PlayerName with the file's content.
void LoadScores();
// Writes the list newest first; the old file is replaced only once the new
// one is complete on the disk. False when nothing could be written.
bool SaveScores();
// The graphics loader's read: from the second call on, what is in memory is
// saved first, so the reload loses nothing and shows the same list.
void ReloadScores();
// Stores the record of a finished game (a name that would break the file is
// made storable), sorts the list and saves it at once.
void RecordFinishedGame(const Scores& record);

// The plain record line before scrambling, and back; false for a line that
// holds no record.
std::string RecordLine(const Scores& record);
bool ParseRecordLine(const std::string& line, Scores& record);

// replayfile.h - replay files: one finished game as its mode, its random
// seed and the controls read on each of its frames.
//
// Owns the text format (docs/replays.md), reading with one clear reason for
// refusing a damaged file, atomic writing (temporary file, sync, rename), the
// "replays/" folder beside the score file with its limits (the 10 best games
// of each mode and the 5 newest are kept), the index that tells the score
// panel which records have a replay, and the replay the panel asked to watch.
// Called by the game (recording, playback, the command line) and the score
// panel. Nothing here throws: a file that cannot be read is refused with a
// reason, one that cannot be written costs that replay and one log line.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

inline const std::string ReplayMagic = "Knotrunner replay";
inline const std::string ReplayFolder = "replays"; // beside the score file
inline const std::string ReplayExtension = ".rpl";
constexpr int ReplayVersion = 1;
constexpr int64_t MaxReplayBytes = 32LL << 20;
constexpr int64_t MaxReplayFrames = 2160000; // ten hours at 60 frames a second
constexpr int KeptBestPerMode = 10;
constexpr int KeptNewestReplays = 5;

// Bits of the controls a frame read: player 1's four directions.
constexpr int HeldUp = 1, HeldDown = 2, HeldLeft = 4, HeldRight = 8;
constexpr int HeldMask = 15;

// A run of frames with the same controls, or one frame with an event: the
// pause menu's outcome and the random state the frame ended with.
struct ReplayRun {
    int64_t frames = 1;
    int held = 0;
    bool event = false;
    int pause = 0; // 0, or the pause menu's choice (1 Continue, 99 Quit)
    int32_t seed = 0;
};

struct Replay {
    int version = ReplayVersion;
    int release = 0;
    int mode = 0;
    int64_t timestamp = 0;
    std::string name;
    int64_t score = 0;
    int level = 1;
    int64_t frames = 0;
    int32_t seed = 0; // the random state when the game started
    std::vector<ReplayRun> runs;
};

// The file's lines, and reading them back. A refusal leaves `reason` as one
// line ("wrong format version 7 (this program reads 1)"). headerOnly stops
// after the seed line. A file is read as a stream and refused at its first
// bad line, holding one line at a time until it is known to be good.
std::vector<std::string> ReplayLines(const Replay& replay);
bool ParseReplayLines(const std::vector<std::string>& lines, Replay& replay, std::string& reason,
                      bool headerOnly = false);
bool ReadReplay(const std::string& path, Replay& replay, std::string& reason, bool headerOnly = false);
// Temporary file, sync, rename; false (and nothing left behind) on failure.
bool WriteReplay(const Replay& replay, const std::string& path);

// Writes a finished game's replay into the folder as TIMESTAMP-N.rpl and
// applies the limits. Returns the path, or "" after logging one line.
std::string StoreReplay(const Replay& replay, const std::string& folder = ReplayFolder);
// Deletes the replays beyond the limits; files that are no replay are left
// alone, and so is justWritten. "Newest" goes by when the files were written.
void PruneReplays(const std::string& folder = ReplayFolder, const std::string& justWritten = "");

// The replay of a score record (same timestamp, mode, score and name), or "":
// the file named after the record's timestamp first, and only one whose
// whole content reads (checked once per file).
std::string ReplayForRecord(const Scores& record);
void ForgetReplayIndex(); // the folder changed: read it again when next asked

// The replay the score panel asked to watch; the title plays it.
extern std::string PendingReplay;

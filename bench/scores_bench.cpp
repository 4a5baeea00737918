// scores_bench.cpp - how long a large score file takes to load, merge and save.
//
// Writes a score file of N records (default 100,000; all in one table the
// title never shows, as a long-kept file of another level could be) in a
// fresh temporary folder, then times what a run does with it: the start-up
// load, the save after a game (which first merges the records the file holds)
// and the save at quit. Prints the times, the file's size and whether every
// record came through exactly once; the bar is load + merge + save under 1 s.
//
// Run by hand: build/bench/scores_bench [records]. It measures and never
// judges: the exit status is 0 even when the bar is missed, 1 only when the
// folder cannot be made or the records did not come back whole.
#include "scores/scorefile.h"

#include "platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

namespace {

// Wall time and this process's CPU time of one step: on a busy machine the
// wall time grows with the others' load, the CPU time much less.
struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
};

struct Took {
    double wall, cpu;
};

Took Since(const Timer& t)
{
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t.wall).count(),
            static_cast<double>(std::clock() - t.cpu) / CLOCKS_PER_SEC};
}

void Print(const char* what, Took took) { std::printf("%-20s %7.3f s wall %7.3f s CPU\n", what, took.wall, took.cpu); }

Scores Made(int i)
{
    Scores r = Scores::New();
    r.Score = (i * 7919) % 100000;
    r.Timestamp = EncodeTimestamp(2020, 1, 1, 0, 0, 0) + i;
    r.Name = "Player " + std::to_string(i % 500);
    r.Level = 7;
    r.GameMode = i % 3;
    return r;
}

// Every record read back once: as many records as distinct keys, all made here.
bool Whole(int expected)
{
    std::set<std::tuple<int64_t, std::string, int64_t>> keys;
    for (const Scores& r : LocalScores) keys.insert({r.Timestamp, r.Name, r.Score});
    return static_cast<int>(LocalScores.size()) == expected && static_cast<int>(keys.size()) == expected;
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count < 1) {
        std::fprintf(stderr, "usage: scores_bench [records]\n");
        return 1;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "scores_bench_XXXXXX").string();
    if (!mkdtemp(folder.data()) || !ChangeFolder(folder)) {
        std::fprintf(stderr, "scores_bench: cannot make a temporary folder\n");
        return 1;
    }
    StartScores();
    for (int i = 0; i < count; ++i) LocalScores.push_back(Made(i));
    Timer t;
    SaveScores();
    Took firstSave = Since(t);
    int64_t bytes = FileSize(ScoreFile);

    StartScores();
    t = Timer();
    LoadScores();
    Took load = Since(t);
    bool loaded = Whole(count);

    t = Timer();
    RecordFinishedGame(Made(count)); // merges the file's records, then saves
    Took gameSave = Since(t);
    t = Timer();
    SaveScores(); // at quit
    Took quitSave = Since(t);
    // Another copy of the game wrote the file meanwhile (the same records,
    // a new file): the save reads and merges all of it.
    std::filesystem::copy_file(ScoreFile, "copy.dat");
    std::filesystem::rename("copy.dat", ScoreFile);
    t = Timer();
    RecordFinishedGame(Made(count + 1));
    Took mergedSave = Since(t);

    StartScores();
    LoadScores();
    bool saved = Whole(count + 2);
    std::printf("records %d, file %.1f MB\n", count, static_cast<double>(bytes) / (1 << 20));
    Print("first save", firstSave);
    Print("load (start-up)", load);
    Print("merge + save (game)", gameSave);
    Print("save (quit)", quitSave);
    Print("full merge + save", mergedSave);
    Took sum{load.wall + mergedSave.wall, load.cpu + mergedSave.cpu};
    Print("load + merge + save", sum);
    std::printf("bar: under 1 s - %s\n", sum.wall < 1  ? "met"
                                         : sum.cpu < 1 ? "met in CPU time, not in wall time"
                                                       : "MISSED");
    std::printf("records whole: %s\n", loaded && saved ? "yes" : "NO");
    std::filesystem::remove_all(folder);
    return loaded && saved ? 0 : 1;
}

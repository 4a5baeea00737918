// Replays: the file format and its refusals, the folder's limits, the
// command line, and the proof that a replayed game is the recorded one frame
// by frame, random numbers included.
#include "test_support.h"

#include "core/frame.h"
#include "core/globals.h"
#include "core/title.h"
#include "game/commandline.h"
#include "game/effects.h"
#include "game/game.h"
#include "game/program.h"
#include "game/replay.h"
#include "scores/records.h"
#include "scores/replayfile.h"

#include <gtest/gtest.h>

#include <new>

#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <set>

// Every allocation through new is counted, so a test can see the most this
// program held at once while it read a file.
namespace {
std::atomic<int64_t> LiveBytes{0}, PeakBytes{0};

void Counted(void* p)
{
    int64_t now = LiveBytes += static_cast<int64_t>(malloc_usable_size(p));
    for (int64_t peak = PeakBytes; now > peak && !PeakBytes.compare_exchange_weak(peak, now);) {}
}
} // namespace

void* operator new(size_t n)
{
    void* p = std::malloc(n > 0 ? n : 1);
    if (!p) throw std::bad_alloc();
    Counted(p);
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
// Every form of new goes through the counted one, so each block is freed as
// it was allocated (the sanitizers check that too).
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete(void* p) noexcept
{
    if (!p) return;
    LiveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

// The most held at once above what was held when it started.
template <typename F>
int64_t PeakGrowth(F&& run)
{
    int64_t base = LiveBytes;
    PeakBytes = base;
    run();
    return PeakBytes - base;
}

Replay SmallReplay()
{
    Replay r;
    r.release = 271;
    r.mode = 1;
    r.timestamp = 65118004205;
    r.name = "Ann Lee";
    r.score = 42;
    r.level = 2;
    r.frames = 12;
    r.seed = 123456;
    r.runs = {{5, 0}, {1, HeldRight, true, 1, 777}, {6, HeldUp}};
    return r;
}

std::string FileText(const Replay& r)
{
    std::string text;
    for (const std::string& line : ReplayLines(r)) text += line + "\r\n";
    return text;
}

// Runs the real program with arguments; its exit code and everything it printed.
std::pair<int, std::string> RunProgramWith(const std::string& arguments)
{
    // Leaks are checked in-process (VerifyReplay is the same code); the child's
    // system libraries are not ours to answer for.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(KNOTRUNNER_EXE) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

using ReplayFormat = TempFolderTest;

TEST_F(ReplayFormat, WrittenFileReadsBackTheSame)
{
    Replay r = SmallReplay();
    ASSERT_TRUE(WriteReplay(r, "a.rpl"));
    EXPECT_EQ(std::filesystem::exists("a.rpl.tmp"), false);
    std::vector<std::string> lines = SplitLines(ReadBytes("a.rpl"));
    EXPECT_EQ(lines.front(), "Knotrunner replay");
    EXPECT_EQ(lines[1], "version 1");
    EXPECT_EQ(lines[2], "release 271");
    EXPECT_EQ(lines[11], "1 8 1 777");
    Replay back;
    std::string reason;
    ASSERT_TRUE(ReadReplay("a.rpl", back, reason)) << reason;
    EXPECT_EQ(ReplayLines(back), ReplayLines(r));
    EXPECT_EQ(back.name, "Ann Lee");

    // A link left at the temporary name is replaced, never written through.
    WriteBytes("elsewhere.txt", "keep");
    std::filesystem::create_symlink("elsewhere.txt", "b.rpl.tmp");
    ASSERT_TRUE(WriteReplay(r, "b.rpl"));
    EXPECT_EQ(ReadBytes("elsewhere.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink("b.rpl"));
    EXPECT_EQ(ReadBytes("b.rpl"), ReadBytes("a.rpl"));
}

// Every damaged file is refused with exit 2 and one line naming the problem.
TEST_F(ReplayFormat, DamagedFilesAreRefusedWithOneClearLine)
{
    std::string good = FileText(SmallReplay());
    std::string huge = good;
    huge.replace(huge.find("frames 12"), 9, "frames 99999999");
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2 + 20), "truncated"},
        {"header cut short", good.substr(0, 60), "truncated header"},
        {"wrong version", std::string(good).replace(good.find("version 1"), 9, "version 7"), "wrong format version 7"},
        {"wrong release", std::string(good).replace(good.find("release 271"), 11, "release 270"), "release 270"},
        {"garbage", "\x89PNG\r\n\x1a\n\x00\x01garbage", "not a replay"},
        {"empty", "", "not a replay"},
        {"huge frame count", huge, "too long"},
        {"bad input line", std::string(good).replace(good.find("6 1\r\n"), 3, "6 99"), "damaged input line"},
        {"inputs short of the header", std::string(good).replace(good.find("6 1\r\n"), 3, "5 1"), "cover 11 frames"},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.rpl", c.bytes);
        Replay r;
        std::string reason;
        EXPECT_FALSE(ReadReplay("bad.rpl", r, reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        auto [code, out] = RunProgramWith("--verify bad.rpl");
        EXPECT_EQ(code, 2) << c.what;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ": " << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(out.rfind("knotrunner: ", 0), 0u) << c.what << ": " << out;
    }
    // Over 32 MB: refused before reading.
    WriteBytes("big.rpl", good + std::string(33 << 20, 'x'));
    auto [code, out] = RunProgramWith("--verify big.rpl");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("too large"), std::string::npos) << out;
    std::tie(code, out) = RunProgramWith("--verify");
    EXPECT_EQ(code, 2) << out;
    std::tie(code, out) = RunProgramWith("--replay missing.rpl");
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("knotrunner: ", 0), 0u) << out;
}

// Blank lines or garbage, alone or behind a good header, as large as a
// replay may be: refused at the first bad line, holding next to nothing.
TEST_F(ReplayFormat, BlankLinesAndGarbageAreRefusedAtTheirFirstBadLineInLittleMemory)
{
    const std::string good = FileText(SmallReplay());
    const std::string header = good.substr(0, good.find("5 0\r\n"));
    std::string longHeader = header;
    longHeader.replace(longHeader.find("frames 12"), 9, "frames 2000000");
    std::string manyRuns;
    for (int i = 0; i < 1000000; ++i) manyRuns += "1 0\r\n";
    const std::string blank(31 << 20, '\n');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
        int64_t most; // bytes the read may hold at once
    };
    constexpr int64_t Little = 1 << 20;
    const Case cases[] = {
        {"blank lines", blank, "not a replay", Little},
        {"blank lines behind a header", header + blank, "damaged input line 11", Little},
        {"one line of garbage behind a header", header + std::string(31 << 20, 'x'), "damaged input line 11", Little},
        {"a million good runs, then garbage", longHeader + manyRuns + "garbage\r\nend\r\n",
         "damaged input line 1000011", Little},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.rpl", c.bytes);
        Replay r;
        std::string reason;
        bool read = true;
        int64_t grew = PeakGrowth([&] { read = ReadReplay("bad.rpl", r, reason); });
        EXPECT_FALSE(read) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_LT(grew, c.most) << c.what;
    }
}

// Many games of random modes and scores: after every one the folder holds the
// 10 best of each mode and the 5 newest, and nothing else.
TEST_F(ReplayFormat, FolderKeepsTheTenBestPerModeAndTheFiveNewest)
{
    std::mt19937 rng(271);
    struct Game {
        int64_t timestamp, score;
        int mode;
        std::string path;
    };
    std::vector<Game> games;
    Replay r = SmallReplay();
    for (int i = 0; i < 150; ++i) {
        r.timestamp = 65118004205 + i / 2; // two games a second now and then
        r.mode = static_cast<int>(rng() % 3);
        r.score = static_cast<int64_t>(rng() % 500);
        std::string path = StoreReplay(r);
        games.push_back({r.timestamp, r.score, r.mode, path});
        std::set<std::string> expected;
        for (size_t k = games.size() >= 5 ? games.size() - 5 : 0; k < games.size(); ++k) expected.insert(games[k].path);
        for (int mode = 0; mode <= 2; ++mode) {
            std::vector<const Game*> of;
            for (auto it = games.rbegin(); it != games.rend(); ++it)
                if (it->mode == mode) of.push_back(&*it);
            std::stable_sort(of.begin(), of.end(), [](const Game* a, const Game* b) { return a->score > b->score; });
            for (size_t k = 0; k < of.size() && k < 10; ++k) expected.insert(of[k]->path);
        }
        std::set<std::string> present;
        for (const std::string& name : ListFolder("replays")) present.insert("replays/" + name);
        ASSERT_EQ(present, expected) << "after game " << i + 1;
    }
    EXPECT_LE(ListFolder("replays").size(), 35u);
    // A folder that cannot be written costs that replay only.
    WriteBytes("blocked", "a file where the folder should be");
    EXPECT_EQ(StoreReplay(r, "blocked"), "");
    EXPECT_EQ(ReadBytes("blocked"), "a file where the folder should be");
    // Something that is no replay is left alone.
    WriteBytes("replays/notes.txt", "mine");
    StoreReplay(r);
    EXPECT_TRUE(std::filesystem::exists("replays/notes.txt"));
}

// Five replays stamped later than now (the clock set back, summer time
// ended, files copied in), then games outside their mode's ten best: each new
// replay is kept, being the newest written.
TEST_F(ReplayFormat, TheReplayJustWrittenIsKeptWhenOthersCarryLaterStamps)
{
    Replay r = SmallReplay();
    for (int i = 0; i < 10; ++i) {
        r.timestamp = 65118004205 + 3600 + i;
        r.score = 1000 + i;
        std::string path = StoreReplay(r);
        ASSERT_FALSE(path.empty());
        // Written an hour ago, as such files were.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::vector<std::string> mine;
    for (int i = 0; i < 6; ++i) {
        r.timestamp = 65118004205 + i;
        r.score = i;
        std::string path = StoreReplay(r);
        ASSERT_FALSE(path.empty()) << "game " << i;
        EXPECT_TRUE(std::filesystem::exists(path)) << "game " << i;
        mine.push_back(path);
    }
    // The ten best and the five written last; the first of the six is gone.
    EXPECT_FALSE(std::filesystem::exists(mine.front()));
    EXPECT_EQ(ListFolder("replays").size(), 15u);
}

// The score pane's lookup takes the file named for the record before a copy,
// and passes over a copy whose inputs are damaged.
TEST_F(ReplayFormat, TheFileNamedForARecordComesFirstAndADamagedOneIsPassedOver)
{
    Replay r = SmallReplay();
    const std::string named = StoreReplay(r);
    ASSERT_FALSE(named.empty());
    const std::string copy = "replays/0-copy.rpl"; // listed before the named file
    WriteBytes(copy, FileText(r));
    Scores record = Scores::New();
    record.Timestamp = r.timestamp;
    record.GameMode = r.mode;
    record.Score = r.score;
    record.Name = r.name;
    ForgetReplayIndex();
    EXPECT_EQ(ReplayForRecord(record), named);
    std::string damaged = FileText(r);
    damaged.replace(damaged.find("6 1\r\n"), 3, "6 99");
    WriteBytes(named, damaged);
    ForgetReplayIndex();
    EXPECT_EQ(ReplayForRecord(record), copy);
    WriteBytes(copy, damaged);
    ForgetReplayIndex();
    EXPECT_EQ(ReplayForRecord(record), "");
}

// A record finds its replay only when timestamp, mode, score and name agree.
TEST_F(ReplayFormat, RecordFindsItsReplayByTimestampModeScoreAndName)
{
    Replay r = SmallReplay();
    std::string path = StoreReplay(r);
    ASSERT_FALSE(path.empty());
    Scores record = Scores::New();
    record.Timestamp = r.timestamp;
    record.GameMode = r.mode;
    record.Score = r.score;
    record.Name = r.name;
    EXPECT_EQ(ReplayForRecord(record), path);
    struct Case {
        const char* what;
        void (*change)(Scores&);
    };
    const Case cases[] = {
        {"timestamp", [](Scores& s) { s.Timestamp += 1; }},
        {"mode", [](Scores& s) { s.GameMode = 2; }},
        {"score", [](Scores& s) { s.Score += 1; }},
        {"name", [](Scores& s) { s.Name = "Ann"; }},
    };
    for (const Case& c : cases) {
        Scores other = record;
        c.change(other);
        EXPECT_EQ(ReplayForRecord(other), "") << c.what;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(ReplayForRecord(record), path) << "the index is read once";
    ForgetReplayIndex();
    EXPECT_EQ(ReplayForRecord(record), "");
}

// ---------------------------------------------------------------------------
// Recorded and replayed games, frame by frame

// Everything a frame leaves behind that could differ: the random state, the
// game, the board, the score and the particles.
uint64_t Fingerprint(const GameState& g)
{
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ULL; };
    for (int64_t v :
         {int64_t{CurrentRandomSeed()}, int64_t{CurrentScore}, int64_t{g.hx}, int64_t{g.hy}, int64_t{g.dx},
          int64_t{g.dy}, int64_t{g.phase}, int64_t{g.level}, int64_t{g.stepTimer}, int64_t{g.bx}, int64_t{g.by}})
        mix(v);
    for (int cell : Board) mix(cell);
    for (const icle& p : ParticleList) mix(static_cast<int64_t>(p.x * 16) + static_cast<int64_t>(p.gy * 1000) + p.r);
    mix(static_cast<int64_t>(ParticleList.size()));
    return h;
}

class RecordedGame : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ClearScheduledInput();
        WireUpcalls();
        ResetRunState();
        ResetSettingsDefaults();
        ResetBindingDefaults();
        ReplayReseeds = true;
        ReplayStored = [this](const std::string& path) { stored = path; };
    }
    void TearDown() override
    {
        ReplayStored = nullptr;
        ReplayReseeds = true;
        InGame = OutsideGame;
        HeadlessTest::TearDown();
    }

    // Holds the one direction key towards the nearest dot: vertical first.
    static void SteerToNearestDot(const GameState& g)
    {
        int best = 1 << 30, tx = g.hx, ty = g.hy;
        for (int x = 0; x < BoardColumns; ++x)
            for (int y = 0; y < BoardRows; ++y)
                if (Cell(x, y) == Dot && std::abs(x - g.hx) + std::abs(y - g.hy) < best)
                    best = std::abs(x - g.hx) + std::abs(y - g.hy), tx = x, ty = y;
        int want = ty < g.hy ? 38 : ty > g.hy ? 40 : tx < g.hx ? 37 : 39;
        for (int key : {37, 38, 39, 40}) InjectKey(key, key == want);
    }

    // A game on Medium steered towards the dots, with a pause (Continue) at
    // frame 60, until it crashes; a fingerprint after every frame.
    std::vector<uint64_t> PlayRecorded()
    {
        GameMode = 1;
        InGame = GameRunning;
        SeedRandom(TickMillis() + 99); // whatever the title left
        BeginRecording();
        GameState g = StartGame();
        std::vector<uint64_t> prints;
        for (int frame = 0; g.endReason == EndRunning && frame < 20000; ++frame) {
            if (frame > 0 && frame != 60) SteerToNearestDot(g);
            if (frame == 60) {
                // Escape opens the pause menu inside this frame; let go of it and choose Continue.
                for (int key : {37, 38, 39, 40}) InjectKey(key, false);
                InjectKey(KeyEscape, true);
                int32_t now = TickMillis();
                ScheduleInput(now + 100, [] { InjectKey(KeyEscape, false); });
                ScheduleInput(now + 400, [] { InjectKey(KeySpace, true); });
                ScheduleInput(now + 500, [] { InjectKey(KeySpace, false); });
            }
            GameFrame(g);
            prints.push_back(Fingerprint(g));
        }
        for (int key : {37, 38, 39, 40}) InjectKey(key, false);
        Scores record = FinishedGameRecord(CurrentScore, GameMode, 0);
        level = g.level;
        StoreRecording(record, g.level);
        return prints;
    }

    std::vector<uint64_t> PlayBack(const Replay& r)
    {
        std::vector<uint64_t> prints;
        SeedRandom(5); // the title's sequence is another one now
        BeginPlayback(r, false);
        GameState g = StartGame();
        while (g.endReason == EndRunning && !PlaybackOver()) {
            GameFrame(g);
            prints.push_back(Fingerprint(g));
        }
        EndPlayback(g.endReason != EndRunning);
        return prints;
    }

    std::string stored;
    int level = 0;
};

TEST_F(RecordedGame, ReplayedGameMatchesEveryFrameAndWithoutTheRecordedSeedsItDrifts)
{
    std::vector<uint64_t> recorded = PlayRecorded();
    ASSERT_FALSE(stored.empty());
    Replay r;
    std::string reason;
    ASSERT_TRUE(ReadReplay(stored, r, reason)) << reason;
    EXPECT_EQ(r.frames, static_cast<int64_t>(recorded.size()));
    EXPECT_EQ(r.level, level);
    bool paused =
        std::any_of(r.runs.begin(), r.runs.end(), [](const ReplayRun& run) { return run.event && run.pause == 1; });
    EXPECT_TRUE(paused) << "the pause menu's Continue is in the file";
    EXPECT_GT(r.score, 0) << "the snake ate something";

    std::vector<uint64_t> replayed = PlayBack(r);
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(replayed[i], recorded[i]) << "frame " << i + 1;

    // Without the recorded random states the game drifts: from the first
    // frame without any, from the pause on without the one the pause left.
    auto firstDifference = [&recorded](const std::vector<uint64_t>& other) {
        size_t same = 0;
        while (same < other.size() && same < recorded.size() && other[same] == recorded[same]) ++same;
        return same;
    };
    ReplayReseeds = false;
    EXPECT_EQ(firstDifference(PlayBack(r)), 0u);
    ReplayReseeds = true;
    Replay noPauseSeed = r;
    for (ReplayRun& run : noPauseSeed.runs)
        if (run.event) run.seed = 0;
    EXPECT_EQ(firstDifference(PlayBack(noPauseSeed)), 60u) << "the frame of the pause menu";

    std::string line;
    EXPECT_EQ(VerifyReplay(stored, line), 0) << line;
    EXPECT_EQ(line, "score " + std::to_string(r.score) + " level " + std::to_string(r.level) + " frames " +
                        std::to_string(r.frames) + ": matches");
    // The same through the command line, in a process of its own.
    auto [code, out] = RunProgramWith("--verify " + (folder / stored).string());
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, line + "\n");

    // Watching draws and plays it all, and leaves no trace: no record, no file.
    auto listing = [this] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            files.push_back(e.path().string() + " " + (e.is_regular_file() ? ReadBytes(e.path().string()) : ""));
        return files;
    };
    std::vector<std::string> before = listing();
    size_t records = LocalScores.size();
    SettingsOpen = PanelOpen; // the panel was open when the replay was asked for
    ReplayOutcome watched = PlayReplay(r, true);
    EXPECT_EQ(SettingsOpen, PanelClosed) << "closed, so it cannot cover the banner";
    EXPECT_TRUE(watched.finished);
    EXPECT_EQ(watched.score, r.score);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(LocalScores.size(), records);

    // A score that was not reached is reported with the one recorded.
    Replay forged = r;
    forged.score += 7;
    ASSERT_TRUE(WriteReplay(forged, "forged.rpl"));
    EXPECT_EQ(VerifyReplay("forged.rpl", line), 1);
    EXPECT_NE(line.find(": differs (recorded " + std::to_string(forged.score) + ")"), std::string::npos) << line;
}

} // namespace

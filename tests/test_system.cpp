// Platform rules that do not need a window: the random sequence, text and
// number conversion, streams with their byte rules, folders, the virtual clock
// and the headless program run that EndProgram hands back to the caller.
#include "platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>

namespace {

// The generator is the minimal-standard Lehmer one, which the C++ library
// also offers as std::minstd_rand: an independent oracle for the sequence.
double UnitFrom(std::minstd_rand& oracle)
{
    auto a = static_cast<int32_t>(oracle());
    auto b = static_cast<int32_t>(oracle());
    return ((a & 536870908) + (b & 536870904) / 134217728.0) / 536870912.0;
}

TEST(Random, FollowsTheLehmerSequenceBitForBit)
{
    struct Case {
        int32_t seed;
        uint32_t state;
    };
    // Seeds 0 and 2^31-1 are not valid states and restart at 4660.
    for (Case c : {Case{4660, 4660}, Case{0, 4660}, Case{2147483647, 4660}, Case{1, 1}, Case{-5, 2147483643},
                   Case{123456789, 123456789}}) {
        SeedRandom(c.seed);
        std::minstd_rand oracle(c.state);
        for (int i = 0; i < 2000; ++i) {
            double u = UnitFrom(oracle);
            ASSERT_EQ(RandomFloat(0, 1), u) << "seed " << c.seed << " draw " << i;
        }
        std::minstd_rand oracle2(c.state);
        SeedRandom(c.seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(RandomInt(-3, 17), -3 + static_cast<int>(UnitFrom(oracle2) * 21)) << "seed " << c.seed;
    }
}

TEST(Random, IntegerRangesIncludeBothEnds)
{
    SeedRandom(99);
    std::array<int, 6> seen{};
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(RandomInt(5, 5), 5);
        int v = RandomInt(5, 1); // reversed bounds still cover 1..5
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        ++seen[static_cast<size_t>(v)];
        double f = RandomFloat(2, 3);
        ASSERT_GE(f, 2);
        ASSERT_LT(f, 3);
    }
    for (int v = 1; v <= 5; ++v) EXPECT_GT(seen[static_cast<size_t>(v)], 700) << v;
}

// The state read back resumes the sequence exactly: what replays rely on.
TEST(Random, CurrentSeedResumesTheSequence)
{
    SeedRandom(271);
    RandomInt(0, 100);
    int32_t state = CurrentRandomSeed();
    std::vector<double> first, again;
    for (int i = 0; i < 20; ++i) first.push_back(RandomFloat(0, 1));
    SeedRandom(999);
    SeedRandom(state);
    for (int i = 0; i < 20; ++i) again.push_back(RandomFloat(0, 1));
    EXPECT_EQ(first, again);
}

TEST(Text, ConvertsTextToIntegers)
{
    struct Case {
        const char* text;
        int value;
    };
    for (Case c : {Case{" -12abc", -12}, Case{"$ff", 255}, Case{"%101", 5}, Case{"abc", 0}, Case{"", 0}, Case{"+7", 7},
                   Case{"\t 42 remark", 42}, Case{"-$10", -16}, Case{"1024 remark", 1024}, Case{"-640", -640},
                   Case{"$FFFFFFFF", -1}, Case{"--3", 0}, Case{"%102", 2}})
        EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, CutsSearchesAndTrims)
{
    EXPECT_EQ(Trim(" \t\x01 a b \r\n"), "a b");
    EXPECT_EQ(Upper("abz{AZ\xe9"), "ABZ{AZ\xe9");
    EXPECT_EQ(Lower("ABZ[az"), "abz[az");
    EXPECT_EQ(FindText("a|b|c", "|"), 2);
    EXPECT_EQ(FindText("a|b|c", "|", 3), 4);
    EXPECT_EQ(FindText("a|b|c", "x"), 0);
    EXPECT_EQ(FindText("abc", "c", 9), 0);
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abcdef", 4, -1), "def");
    EXPECT_EQ(Mid("abcdef", 5, 99), "ef");
    EXPECT_EQ(Mid("abcdef", 0, 2), "a");
    EXPECT_EQ(Mid("abc", 7, 2), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Right("abc", 9), "abc");
    EXPECT_EQ(ReplaceAll("a::b::", "::", "-"), "a-b-");
    EXPECT_NEAR(SinDeg(90), 1.0, 1e-12);
    EXPECT_NEAR(CosDeg(180), -1.0, 1e-12);
}

class Files : public TempFolderTest {};

TEST_F(Files, ReadLineDropsCarriageReturnsAndStopsAtLineFeedOrZero)
{
    WriteBytes("lines.txt", std::string("ab\r\nc", 5));
    TStream s = OpenRead("lines.txt");
    ASSERT_TRUE(s);
    EXPECT_FALSE(Eof(s));
    EXPECT_EQ(ReadLine(s), "ab");
    EXPECT_EQ(ReadLine(s), "c");
    EXPECT_TRUE(Eof(s));
    EXPECT_EQ(ReadLine(s), "");
    CloseStream(s);

    WriteBytes("odd.txt", std::string("x\ry\0z\n\n\xff", 9));
    s = OpenRead("odd.txt");
    EXPECT_EQ(ReadLine(s), "xy");
    EXPECT_EQ(ReadLine(s), "z");
    EXPECT_EQ(ReadLine(s), "");
    EXPECT_EQ(ReadLine(s), "\xff");
    EXPECT_TRUE(Eof(s));
}

TEST_F(Files, WriteLineEndsLinesWithCarriageReturnLineFeed)
{
    TStream s = OpenWrite("out.txt");
    ASSERT_TRUE(s);
    WriteLine(s, "Key = 1");
    WriteLine(s, std::string("\xa3", 1));
    WriteLine(s, "");
    EXPECT_TRUE(CloseStream(s));
    EXPECT_EQ(ReadBytes("out.txt"), std::string("Key = 1\r\n\xa3\r\n\r\n"));
}

TEST_F(Files, FoldersAndMissingFilesFailQuietly)
{
    EXPECT_EQ(PathKind("nothing"), 0);
    EXPECT_FALSE(OpenRead("nothing"));
    EXPECT_TRUE(Eof(nullptr));
    EXPECT_EQ(ReadLine(nullptr), "");
    WriteLine(nullptr, "x");
    EXPECT_TRUE(MakeFolder("sub"));
    EXPECT_EQ(PathKind("sub"), 2);
    EXPECT_FALSE(OpenWrite("sub")); // a folder is not a file to write
    EXPECT_FALSE(DeleteFile("sub"));
    std::string here = CurrentFolder();
    EXPECT_TRUE(ChangeFolder("sub"));
    EXPECT_EQ(CurrentFolder(), here + "/sub");
    EXPECT_FALSE(ChangeFolder("missing"));
    EXPECT_EQ(CurrentFolder(), here + "/sub");
    EXPECT_TRUE(ChangeFolder(".."));
    WriteBytes("a.txt", "new");
    WriteBytes("b.txt", "old");
    EXPECT_TRUE(RenameFile("a.txt", "b.txt"));
    EXPECT_EQ(ReadBytes("b.txt"), "new");
    EXPECT_EQ(PathKind("a.txt"), 0);
    EXPECT_TRUE(DeleteFile("b.txt"));
    EXPECT_TRUE(DeleteFile("b.txt")); // already gone counts as deleted
}

TEST_F(Files, SizesAndFolderListings)
{
    WriteBytes("b.txt", "12345");
    WriteBytes("a.txt", "");
    std::filesystem::create_directory("sub");
    EXPECT_EQ(FileSize("b.txt"), 5);
    EXPECT_EQ(FileSize("a.txt"), 0);
    EXPECT_EQ(FileSize("sub"), -1);
    EXPECT_EQ(FileSize("missing"), -1);
    EXPECT_EQ(ListFolder("."), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
    EXPECT_EQ(ListFolder("sub"), std::vector<std::string>{});
    EXPECT_EQ(ListFolder("missing"), std::vector<std::string>{});
    EXPECT_EQ(ListFolder("b.txt"), std::vector<std::string>{});
}

// Only a regular file within its limit is read: a device or a pipe would
// never end (or never open), and a file past the limit is no real file.
TEST_F(Files, OnlyRegularFilesWithinTheirLimitAreOpenedForReading)
{
    WriteBytes("small.txt", "one\r\ntwo\r\n");
    WriteBytes("large.txt", std::string(4096, 'x'));
    mkfifo("pipe", 0644);
    std::filesystem::create_symlink("/dev/zero", "zero");
    std::filesystem::create_symlink("/dev/urandom", "random");
    MakeFolder("folder");
    struct Case {
        const char* path;
        int64_t limit;
        bool opens;
    };
    for (const Case& c : {Case{"small.txt", -1, true}, Case{"small.txt", 10, true}, Case{"small.txt", 9, false},
                          Case{"large.txt", 4096, true}, Case{"large.txt", 4095, false}, Case{"pipe", -1, false},
                          Case{"zero", -1, false}, Case{"random", 1 << 20, false}, Case{"folder", -1, false}}) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        TStream s = OpenRead(c.path, c.limit);
        EXPECT_EQ(s != nullptr, c.opens);
        if (s) CloseStream(s);
    }
    // A pipe nobody reads is not waited for by a writer either.
    EXPECT_FALSE(OpenWrite("pipe"));
}

// A file that grows while it is read still ends at the reader's limit.
TEST_F(Files, ReadingStopsAtTheLimitEvenWhenTheFileGrows)
{
    WriteBytes("growing.txt", "ab\ncd\n");
    TStream s = OpenRead("growing.txt", 6);
    ASSERT_TRUE(s);
    std::ofstream("growing.txt", std::ios::app) << std::string(1000, 'z') << "\n";
    EXPECT_EQ(ReadLine(s), "ab");
    EXPECT_EQ(ReadLine(s), "cd");
    EXPECT_TRUE(Eof(s));
    EXPECT_EQ(ReadLine(s), "");
}

TEST_F(Files, SavingFallsBackToAUniqueTemporaryFileWhenTheUsualOneCannotBeMade)
{
    struct Case {
        const char* what;
        std::function<void()> prepare; // something at the temporary name, or nothing
        int route;
    };
    const std::vector<Case> cases = {
        {"nothing in the way", [] {}, SavedBeside},
        {"a folder at the temporary name", [] { MakeFolder("data.new"); }, SavedBesideUnique},
        // Whatever else a crashed run left there is removed, never written through.
        {"a pipe at the temporary name", [] { mkfifo("data.new", 0644); }, SavedBeside},
        {"a link to a full disk at the temporary name",
         [] { std::filesystem::create_symlink("/dev/full", "data.new"); }, SavedBeside},
        {"a link to a file elsewhere at the temporary name",
         [] {
             WriteBytes("elsewhere.txt", "keep\r\n");
             std::filesystem::create_symlink("elsewhere.txt", "data.new");
         },
         SavedBeside},
        {"unique temporaries a crashed save left",
         [] { WriteBytes("data.txt.Ab12Cd", "stale"), WriteBytes("data.txt.zzzzzz", "stale"); }, SavedBeside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("data.txt", "old\r\n");
        chmod("data.txt", 0640);
        c.prepare();
        EXPECT_EQ(SaveFileLines("data.txt", "data.new", {"new", "lines"}), c.route);
        EXPECT_EQ(ReadBytes("data.txt"), "new\r\nlines\r\n");
        struct stat st {};
        ASSERT_EQ(stat("data.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "the saved file keeps the old one's mode";
        int others = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().rfind("data.txt.", 0) == 0) ++others;
        EXPECT_EQ(others, 0) << "no temporary file left behind";
        EXPECT_FALSE(std::filesystem::is_symlink("data.txt"));
        if (PathKind("elsewhere.txt") != 0) {
            EXPECT_EQ(ReadBytes("elsewhere.txt"), "keep\r\n");
        }
        std::filesystem::remove_all("data.new");
    }
    MakeFolder("taken");
    EXPECT_EQ(SaveFileLines("taken", "taken.new", {"x"}), NotSaved); // a folder is never replaced
    EXPECT_EQ(PathKind("taken"), 2);
}

namespace {

// Runs body in a child process as user 65534 when the test runs as root, so
// that a folder's rights refuse new files; the child's exit status is the
// body's result.
bool AsUnprivileged(const std::function<bool()>& body)
{
    pid_t child = fork();
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A small file system of its own (root only), where space or inodes run out.
class FullDisk : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        chmod(folder.c_str(), 0755);
        MakeFolder("disk");
        if (mount("tmpfs", "disk", "tmpfs", 0, "size=64k,nr_inodes=16,mode=0777") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) umount2((folder / "disk").c_str(), MNT_DETACH);
        TempFolderTest::TearDown();
    }
    // Takes every free inode, or every free byte, of the small file system.
    static void UseUpInodes()
    {
        for (int i = 0; i < 64; ++i) {
            int fd = open(("disk/filler" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) break;
            close(fd);
        }
    }
    static void UseUpSpace()
    {
        int fd = open("disk/ballast", O_WRONLY | O_CREAT, 0644);
        std::string block(4096, 'b');
        while (write(fd, block.data(), block.size()) > 0) {}
        close(fd);
    }
    bool mounted = false;
};

} // namespace

TEST_F(FullDisk, ASaveThatCannotFinishLeavesTheOldFileWhole)
{
    const std::string old = "best 9000\r\nnext 100\r\n";
    const std::vector<std::string> longer(200, "a record that makes the file longer than before");
    struct Case {
        const char* what;
        std::function<void()> fill;
        bool folderReadOnly;
    };
    const std::vector<Case> cases = {
        {"no free inodes for either temporary", UseUpInodes, false},
        {"no free space for the temporary's bytes", UseUpSpace, false},
        {"a read-only folder on a full disk: the new length cannot be reserved", UseUpSpace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("disk/sub");
        for (const auto& entry : std::filesystem::directory_iterator("disk")) std::filesystem::remove(entry);
        MakeFolder("disk/sub");
        chmod("disk/sub", 0777);
        WriteBytes("disk/sub/scores.dat", old);
        chmod("disk/sub/scores.dat", 0666);
        c.fill();
        if (c.folderReadOnly) chmod("disk/sub", 0555);
        bool notSaved = AsUnprivileged(
            [&] { return SaveFileLines("disk/sub/scores.dat", "disk/sub/scores.tmp", longer) == NotSaved; });
        EXPECT_TRUE(notSaved);
        EXPECT_EQ(ReadBytes("disk/sub/scores.dat"), old);
        chmod("disk/sub", 0777);
    }
}

TEST_F(Files, AFolderThatRefusesNewFilesIsWrittenInPlace)
{
    chmod(folder.c_str(), 0755);
    MakeFolder("locked");
    WriteBytes("locked/scores.dat", "old\r\n");
    chmod("locked/scores.dat", 0666);
    chmod("locked", 0555);
    bool inPlace = AsUnprivileged([] {
        return SaveFileLines("locked/scores.dat", "locked/scores.tmp", {"new", "and longer"}) == SavedInPlace;
    });
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(ReadBytes("locked/scores.dat"), "new\r\nand longer\r\n");
    chmod("locked", 0755);
}

TEST_F(Files, OneProcessAtATimeHoldsTheDataFolderLock)
{
    EXPECT_EQ(LockDataFolder("game.lock"), FolderLocked);
    EXPECT_EQ(LockDataFolder("game.lock"), FolderLocked); // a new run of the same process takes it again
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another process: its own open of the file meets the lock.
        int fd = open("game.lock", O_RDWR);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was not held";
    int other = open("game.lock", O_RDWR);
    ASSERT_GE(other, 0);
    close(other); // closing another descriptor of the file keeps the lock (flock, not fcntl)
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A second copy of the game asking for the lock is told who has it.
        _exit(LockDataFolder("game.lock") == FolderLockedElsewhere ? 0 : 1);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(LockDataFolder("missing/game.lock"), FolderLockUnavailable);
    // A folder that takes no new files is locked all the same, through the
    // folder itself, and a second copy is told someone holds it.
    chmod(folder.c_str(), 0755);
    MakeFolder("closed");
    chmod("closed", 0555);
    bool lockedWithoutAFile = AsUnprivileged([] {
        if (LockDataFolder("closed/game.lock") != FolderLocked || PathKind("closed/game.lock") != 0) return false;
        pid_t second = fork();
        if (second == 0) _exit(LockDataFolder("closed/game.lock") == FolderLockedElsewhere ? 0 : 1);
        int result = 0;
        return waitpid(second, &result, 0) == second && WIFEXITED(result) && WEXITSTATUS(result) == 0;
    });
    EXPECT_TRUE(lockedWithoutAFile);
    chmod("closed", 0755);
    // A link at the lock's name, dangling or not, is replaced by a file of our own.
    for (const char* target : {"nowhere/at/all", "other.txt"}) {
        SCOPED_TRACE(target);
        WriteBytes("other.txt", "keep");
        std::filesystem::remove("linked.lock");
        std::filesystem::create_symlink(target, "linked.lock");
        EXPECT_EQ(LockDataFolder("linked.lock"), FolderLocked);
        EXPECT_FALSE(std::filesystem::is_symlink("linked.lock"));
        EXPECT_EQ(ReadBytes("other.txt"), "keep");
    }
}

TEST(Clock, DateAndTimeTextsHaveTheirFixedShapes)
{
    EXPECT_TRUE(
        std::regex_match(DateText(), std::regex(R"(\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4})")))
        << DateText();
    EXPECT_TRUE(std::regex_match(TimeText(), std::regex(R"(\d\d:\d\d:\d\d)"))) << TimeText();
}

class Headless : public HeadlessTest {};

TEST_F(Headless, VirtualClockMovesOnlyWhenTheProgramSleeps)
{
    int32_t t0 = TickMillis();
    EXPECT_EQ(TickMillis(), t0);
    SleepMillis(16);
    EXPECT_EQ(TickMillis(), t0 + 16);
    SleepMillis(-5);
    EXPECT_EQ(TickMillis(), t0 + 16);
}

// A miniature program: a frame loop that ends when Escape is pressed. The
// scripted key arrives at its moment on the virtual clock, and EndProgram
// hands control back here instead of ending the test process.
TEST_F(Headless, ScriptedSessionRunsToEndProgramAndReturns)
{
    int32_t start = TickMillis();
    ScheduleInput(start + 500, [] { InjectKey(KeyEscape, true); });
    ScheduleInput(start + 520, [] { InjectKey(KeyEscape, false); });
    int frames = 0;
    EXPECT_THROW(
        {
            for (;;) {
                Cls();
                if (KeyWasHit(KeyEscape)) EndProgram();
                Flip(-1);
                ++frames;
            }
        },
        ProgramEnded);
    EXPECT_GE(TickMillis() - start, 500);
    EXPECT_LE(TickMillis() - start, 520);
    EXPECT_NEAR(frames, 500 / 16, 2);
}

// Flip(-1) paces by the real period, 1000/60 ms, not a whole 16 ms: a second
// of flips at 60 Hz takes a second, however long each frame's own work was.
TEST_F(Headless, PacedFlipsKeepTheFractionalRefreshPeriod)
{
    for (int work : {0, 5, 16}) {
        ASSERT_TRUE(OpenGraphics(64, 48, 0, 60, 0));
        int32_t start = TickMillis();
        for (int i = 0; i < 60; ++i) {
            SleepMillis(work); // the frame's own work, on the virtual clock
            Cls();
            Flip(-1);
        }
        EXPECT_NEAR(TickMillis() - start, 1000, 1) << "work " << work << " ms per frame";
    }
    CloseGraphics();
}

TEST(Memory, FiguresAreRealHeapNumbers)
{
    int64_t before = MemoryInUse();
    EXPECT_GT(before, 0);
    auto block = std::make_unique<std::vector<char>>(8 << 20, 'x');
    EXPECT_GE(MemoryInUse(), before + (8 << 20));
    block.reset();
#ifdef KNOTRUNNER_ASAN
    EXPECT_EQ(ReclaimMemory(), 0) << "the sanitizer's allocator keeps its own memory";
#else
    // Small blocks come from the heap; freed together they leave its top free,
    // kept there by a trim threshold above their total, until reclaimed.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    std::vector<std::unique_ptr<char[]>> blocks(1024);
    for (auto& b : blocks) {
        b = std::make_unique<char[]>(8 << 10);
        b[0] = 1;
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) it->reset();
    const int64_t freed = ReclaimMemory();
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    EXPECT_GE(freed, 4 << 20);
    EXPECT_EQ(ReclaimMemory(), 0) << "nothing left to give back";
#endif
}

} // namespace

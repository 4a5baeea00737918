// "nuscores.dat" in a temporary folder: records saved and loaded, damaged
// lines and files, two copies of the game saving into one file, a game
// waiting for its name, the credentials' limit, the reload at start-up and
// the file's size limit.
#include "scores_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "scores/nameentry.h"
#include "scores/records.h"
#include "scores/scorefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <list>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

TEST_F(ScoreRecords, RecordsSurviveSavingAndLoading)
{
    Scores full = Record(std::numeric_limits<int64_t>::max(), 65118004205, "Ann Lee", 2);
    full.Badges = 5;
    full.Level = 3;
    full.GameFlags = 7;
    full.Quit = 1;
    for (size_t k = 1; k < BestSlots; ++k) full.Best[k] = static_cast<int32_t>(k * 11);
    LocalScores = {Record(-40, 70, "neg"), full, Record(0, 70, ""), Record(12, 70, "third"),
                   Record(5, 10, "\xE9t\xE9")};
    const std::list<Scores> before = [] {
        std::list<Scores> sorted = LocalScores;
        SortScores(sorted);
        return sorted;
    }();
    LoginName = "user";
    LoginPassword = "pw";
    ASSERT_TRUE(SaveScores());

    std::vector<std::string> lines = SplitLines(ReadBytes(ScoreFile));
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines) EXPECT_TRUE(IsUpperHex(line));
    EXPECT_EQ(Unscramble(lines[0], GameCode), "user|pw");
    EXPECT_EQ(Unscramble(lines[1], ""), RecordLine(full));
    const std::string start = "9223372036854775807|Ann Lee|5|65118004205|3|2|7|1" + ScoreSalt + "11|22|";
    EXPECT_EQ(RecordLine(full).substr(0, start.size()), start);
    EXPECT_EQ(PathKind(ScoreTempFile), 0);

    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), before.size());
    auto expected = before.begin();
    for (const Scores& r : LocalScores) {
        const Scores& e = *expected++;
        EXPECT_EQ(r.Name, e.Name);
        EXPECT_EQ(r.Score, e.Score);
        EXPECT_EQ(r.Timestamp, e.Timestamp);
        EXPECT_EQ(r.Best, e.Best) << r.Name;
        EXPECT_EQ(std::tie(r.Badges, r.Level, r.GameMode, r.GameFlags, r.Quit),
                  std::tie(e.Badges, e.Level, e.GameMode, e.GameFlags, e.Quit));
    }
    EXPECT_EQ(PlayerName, "Ann Lee") << "the newest record's name is offered";
    EXPECT_EQ(LoginName, "user");
    EXPECT_EQ(LoginPassword, "pw");
}

TEST_F(ScoreRecords, ADamagedLineIsDroppedAndTheOthersLoad)
{
    LocalScores = {Record(3, 30, "c"), Record(2, 20, "b"), Record(1, 10, "a")};
    LoginName = "n";
    ASSERT_TRUE(SaveScores());
    std::vector<std::string> lines = SplitLines(ReadBytes(ScoreFile));
    ASSERT_EQ(lines.size(), 4u);
    lines[2][5] = lines[2][5] == 'A' ? 'B' : 'A';
    // Too short to be scrambled, "|" is read as it stands: a record with no
    // name and a score of 0, which loads.
    lines.insert(lines.begin() + 3, "|");
    lines.insert(lines.begin() + 3, ""); // holds no "|": no record
    lines.insert(lines.begin() + 3, Scramble("no fields here", ""));
    lines[0] = lines[0].substr(2); // damaged credentials
    WriteBytes(ScoreFile, JoinLines(lines));

    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 3u);
    std::string names;
    for (const Scores& r : LocalScores) names += r.Name;
    EXPECT_EQ(names, "ca");
    EXPECT_EQ(LocalScores.back().Score, 0);
    EXPECT_EQ(LoginName, "XXX");
    EXPECT_EQ(LoginPassword, "XXX");
    EXPECT_EQ(PlayerName, "c");
}

TEST_F(ScoreRecords, CleanedCredentialsAreWrittenBack)
{
    WriteBytes(ScoreFile, Scramble("a:b|c/d", GameCode) + "\r\n");
    LoadScores();
    EXPECT_EQ(LoginName, "a:b");
    CleanCredentials();
    ASSERT_TRUE(SaveScores());
    EXPECT_EQ(Unscramble(SplitLines(ReadBytes(ScoreFile))[0], GameCode), "a_b|c_d");
}

TEST_F(ScoreRecords, AMissingFileLeavesEverythingAsItWas)
{
    LocalScores = {Record(1, 1, "kept")};
    PlayerName = "Zed";
    LoadScores();
    EXPECT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(PlayerName, "Zed");
    EXPECT_EQ(PathKind(ScoreFile), 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(ScoreRecords, AFileThatCannotBeReadOrWrittenKeepsTheListAndLogsOneLine)
{
    LocalScores = {Record(1, 1, "kept")};
    MakeFolder(ScoreFile);
    LoadScores();
    EXPECT_EQ(LocalScores.size(), 1u);
    EXPECT_FALSE(SaveScores());
    EXPECT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(PathKind(ScoreTempFile), 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Could not read nuscores.dat, the scores in memory were kept.",
                                                    "Could not write nuscores.dat, the scores were not saved."}));
}

// Something unremovable at the temporary name (a folder) does not cost the
// save: it lands through a temporary file of a unique name.
TEST_F(ScoreRecords, AFolderAtTheTemporaryNameStillLetsTheSaveLand)
{
    LocalScores = {Record(1, 1, "old")};
    ASSERT_TRUE(SaveScores());
    MakeFolder(ScoreTempFile); // the usual new file cannot be created
    LocalScores.push_front(Record(2, 2, "new"));
    EXPECT_TRUE(SaveScores());
    StartScores();
    LoadScores();
    std::vector<std::string> names;
    for (const Scores& r : LocalScores) names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(PathKind(ScoreTempFile), 2);
    EXPECT_EQ(LogLines().size(), 0u);
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind(ScoreFile + ".", 0) == 0) ++leftovers;
    EXPECT_EQ(leftovers, 0);
}

// The names of the file's records, in file order, read without touching
// the score file's own state.
std::vector<std::string> NamesOnDisk()
{
    std::vector<std::string> names;
    std::vector<std::string> lines = SplitLines(ReadBytes(ScoreFile));
    for (size_t i = 1; i < lines.size(); ++i) {
        Scores r;
        if (ParseRecordLine(Unscramble(lines[i], ""), r)) names.push_back(r.Name);
    }
    return names;
}

// Two copies of the game on one score file: each save takes in what the
// other saved meanwhile, so no finished game is dropped by another's save;
// a record this copy pruned on purpose stays out.
TEST_F(ScoreRecords, ASaveKeepsTheGamesAnotherCopySavedMeanwhile)
{
    struct Case {
        const char* what;
        bool pruneHere; // this copy pruned its old record before saving
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"both copies' games", false, {"mine", "theirs", "old"}},
                          Case{"with a record pruned here", true, {"mine", "theirs"}}}) {
        SCOPED_TRACE(c.what);
        StartScores();
        DeleteFile(ScoreFile);
        LocalScores = {Record(1, 100, "old")};
        ASSERT_TRUE(SaveScores());
        // The other copy: a real second process that loads, adds its game and saves.
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            StartScores();
            LoadScores();
            LocalScores.push_back(Record(5, 200, "theirs"));
            _exit(SaveScores() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (c.pruneHere) {
            NotePrunedRecord(LocalScores.front());
            LocalScores.clear();
        }
        RecordFinishedGame(Record(7, 300, "mine"));
        EXPECT_EQ(NamesOnDisk(), c.expected);
        // Saving again adds nothing twice.
        ASSERT_TRUE(SaveScores());
        EXPECT_EQ(NamesOnDisk(), c.expected);
    }
}

// A finished game waiting for its name is in every save until it is stored,
// under the name typed so far.
TEST_F(ScoreRecords, AGameWaitingForItsNameIsSavedWithTheNameTypedSoFar)
{
    LocalScores = {Record(1, 100, "old")};
    PlayerName = "Ki";
    HoldUnnamedGame(Record(9, 200, ""));
    ASSERT_TRUE(SaveScores());
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Ki", "old"}));
    EXPECT_EQ(LocalScores.size(), 1u) << "held, not yet in the list";
    Scores named = Record(9, 200, "Kim");
    RecordFinishedGame(named);
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Kim", "old"}));
}

// Credentials far longer than any login are cut on loading, and clean ones
// are left alone by the per-frame clean-up.
TEST_F(ScoreRecords, OverlongCredentialsAreCutAndCleanOnesAreNotCopied)
{
    // 10 MB each way: the scrambled line (twice as long) stays within the
    // file's limit.
    const std::string longName(10 * 1024 * 1024, 'n');
    WriteBytes(ScoreFile, Scramble(longName + "|" + std::string(300, 'p') + "/x", GameCode) + "\r\n");
    LoadScores();
    EXPECT_EQ(LoginName, std::string(CredentialLimit, 'n'));
    EXPECT_EQ(LoginPassword, std::string(CredentialLimit, 'p'));
    LoginName = "a:b";
    LoginPassword = "c/d";
    CleanCredentials();
    EXPECT_EQ(LoginName + "|" + LoginPassword, "a_b|c_d");
    // What one title frame costs with clean credentials at the longest a file
    // can give, and with the 20 MB ones the file held before they were cut.
    for (size_t size : {static_cast<size_t>(CredentialLimit), 2 * longName.size()}) {
        LoginName = std::string(size, 'n');
        LoginPassword = std::string(size, 'p');
        const char* before = LoginName.data();
        auto started = std::chrono::steady_clock::now();
        CleanCredentials();
        double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
        std::printf("CleanCredentials on clean %zu-character credentials: %.1f us\n", size, micros);
        EXPECT_EQ(LoginName.data(), before) << "clean credentials are not rebuilt";
    }
}

TEST_F(ScoreRecords, AFinishedGameIsOnTheDiskAtOnce)
{
    PlayerName = "Al|ce";
    Level = 0;
    Best[30] = 1;
    Badges = 4;
    RecordFinishedGame(FinishedGameRecord(120, 1, 1));
    Best.fill(0);
    Badges = 0;
    ASSERT_EQ(LocalScores.front().Name, "Al!ce");
    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 1u);
    const Scores& r = LocalScores.front();
    EXPECT_EQ(r.Name, "Al!ce");
    EXPECT_EQ(r.Score, 120);
    EXPECT_EQ(r.GameMode, 1);
    EXPECT_EQ(r.Quit, 1);
    EXPECT_EQ(r.Badges, 4);
    EXPECT_EQ(r.Best[30], 1);
    EXPECT_EQ(DateOfTimestamp(r.Timestamp), DateOfTimestamp(MakeTimestamp("")));
}

TEST_F(ScoreRecords, ReloadingSavesFirstSoNothingOfTheRunIsLost)
{
    LocalScores = {Record(1, 1, "on disk")};
    ASSERT_TRUE(SaveScores());
    StartScores();
    ReloadScores(); // start-up: reads only
    ASSERT_EQ(LocalScores.size(), 1u);
    LocalScores.push_front(Record(2, 2, "this run"));
    ReloadScores(); // a later graphics apply
    std::string names;
    for (const Scores& r : LocalScores) names += r.Name + ";";
    EXPECT_EQ(names, "this run;on disk;");
}

TEST_F(ScoreRecords, StartUpReloadDoesNotOverwriteTheFileWithAnEmptyList)
{
    LocalScores = {Record(1, 1, "on disk")};
    ASSERT_TRUE(SaveScores());
    const std::string saved = ReadBytes(ScoreFile);
    StartScores();
    ReloadScores();
    EXPECT_EQ(ReadBytes(ScoreFile), saved);
    EXPECT_EQ(LocalScores.size(), 1u);
}

// A file as large as its reader accepts, whose newest record carries a 12 MB
// name: the name is cut on loading, so the name entry offers a short one and
// the file the next save writes is small and reads back.
TEST_F(ScoreRecords, AnOversizedNameIsCutOnLoadingAndTheSavedFileReadsBack)
{
    const std::string giant(12 * 1024 * 1024, 'n');
    std::vector<std::string> lines = {Scramble("u|p", GameCode), Scramble(RecordLine(Record(9, 200, giant)), ""),
                                      Scramble(RecordLine(Record(4, 100, "Old")), "")};
    WriteBytes(ScoreFile, JoinLines(lines));
    ASSERT_LE(FileSize(ScoreFile), ScoreFileLimit);
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 2u);
    EXPECT_EQ(LocalScores.front().Name, std::string(MaxNameLength, 'n'));
    EXPECT_EQ(PlayerName, std::string(MaxNameLength, 'n'));

    PlayerName = giant; // however it got there, the entry takes no more
    RecordFinishedGame(FinishedGameRecord(7, 0, 0));
    EXPECT_EQ(LocalScores.front().Name, std::string(MaxNameLength, 'n'));
    EXPECT_LT(FileSize(ScoreFile), 4096);
    StartScores();
    LoadScores();
    std::vector<std::string> names;
    for (const Scores& r : LocalScores) names.push_back(r.Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{std::string(MaxNameLength, 'n'), std::string(MaxNameLength, 'n'), "Old"}));
}

// Past the reader's limit a save leaves records out: the oldest outside every
// table's 25 best first, then the oldest of the rest, never the game just
// stored.
TEST_F(ScoreRecords, AFileThatWouldOutgrowTheLimitLosesItsLeastValuableRecords)
{
    // Newest first; the older, the better the score, so the 25 oldest are
    // the table's best and the 5 newest are outside the ranking.
    std::list<Scores> all;
    for (int i = 0; i < 30; ++i) all.push_back(Record(100 + i, 1000 - i, "p" + std::to_string(i)));
    auto bytes = [](const Scores& r) { return static_cast<int64_t>(Scramble(RecordLine(r), "").size()) + 2; };
    struct Case {
        const char* what;
        std::vector<int> dropped; // by age: 0 is the newest
    };
    for (const Case& c : {Case{"none", {}}, Case{"unranked only", {4, 3, 2}},
                          Case{"then ranked, oldest first", {4, 3, 2, 1, 29, 28, 27}}}) {
        std::list<Scores> records = all;
        int64_t room = 0;
        int i = 0;
        for (const Scores& r : all)
            if (std::find(c.dropped.begin(), c.dropped.end(), i++) == c.dropped.end()) room += bytes(r);
        std::vector<Scores> dropped = PruneToFit(records, room, KeyOf(all.front()));
        std::vector<int> ages;
        for (const Scores& r : dropped) ages.push_back(static_cast<int>(1000 - r.Timestamp));
        EXPECT_EQ(ages, c.dropped) << c.what;
        EXPECT_EQ(records.size(), all.size() - c.dropped.size()) << c.what;
        EXPECT_EQ(KeyOf(records.front()), KeyOf(all.front())) << c.what;
    }
    std::list<Scores> records = all;
    PruneToFit(records, 0, KeyOf(all.front()));
    ASSERT_EQ(records.size(), 1u) << "with no room at all only the kept record stays";
    EXPECT_EQ(records.front().Name, "p0");
}

// 100,000 records in a table the title never shows: another copy's file
// holds the older 60,000, this copy the newer 60,000 (20,000 in both). The
// save keeps every record exactly once (the speed is the benchmark's
// business).
TEST_F(ScoreRecords, AHundredThousandRecordsMergeOnSaveWithEachKeptOnce)
{
    constexpr int Count = 100000, Shared = 20000, Half = (Count + Shared) / 2;
    auto made = [](int i) {
        Scores r = Record(i % 977, 65118004205 + i / 2, "P" + std::to_string(i % 300), i % 3);
        r.Level = 7;
        return r;
    };
    for (int i = 0; i < Half; ++i) LocalScores.push_back(made(i));
    ASSERT_TRUE(SaveScores());
    // This copy, which never read that file; it pruned one of the file's records.
    StartScores();
    for (int i = Count - Half; i < Count; ++i) LocalScores.push_back(made(i));
    NotePrunedRecord(made(3));
    ASSERT_TRUE(SaveScores());
    ASSERT_LE(FileSize(ScoreFile), ScoreFileLimit);

    StartScores();
    LoadScores();
    std::set<RecordKey> expected, seen;
    for (int i = 0; i < Count; ++i)
        if (i != 3) expected.insert(KeyOf(made(i)));
    for (const Scores& r : LocalScores) seen.insert(KeyOf(r));
    EXPECT_EQ(LocalScores.size(), expected.size());
    EXPECT_TRUE(seen == expected);
}

} // namespace

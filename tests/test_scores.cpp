// Score records and the score file: scrambling, timestamps, credentials,
// reading and writing "nuscores.dat" in a temporary folder; the high-score
// panel drawn on the headless platform; the name entry driven by keys.
#include "framework_support.h"
#include "program_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/title.h"
#include "core/upcalls.h"
#include "scores/nameentry.h"
#include "scores/records.h"
#include "scores/replayfile.h"
#include "scores/scorefile.h"
#include "scores/scorepanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <list>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Builds a record from Scores::New() with only these four fields set. Every other field keeps
// New's value.
Scores Record(int64_t score, int64_t timestamp, const std::string& name, int mode = 0)
{
    Scores r = Scores::New();
    r.Score = score;
    r.Timestamp = timestamp;
    r.Name = name;
    r.GameMode = mode;
    return r;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line, the last one included, ends in CR LF, as the tests append to score lines they
    // write by hand.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// An empty string also counts as upper hex.
bool IsUpperHex(const std::string& text) { return text.find_first_not_of("0123456789ABCDEF") == std::string::npos; }

class ScoreRecords : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetFrameworkState();
        // The log goes to Debug.txt so that tests can read what the score code logged.
        OpenLog("Debug.txt");
    }
    void TearDown() override
    {
        CloseLog();
        StartScores();
        TempFolderTest::TearDown();
    }
    static std::vector<std::string> LogLines()
    {
        // The log is closed before reading so that its lines are on disk, then reopened for the
        // rest of the test.
        CloseLog();
        std::vector<std::string> lines = SplitLines(ReadBytes("Debug.txt"));
        OpenLog("Debug.txt");
        return lines;
    }
};

// ---------------------------------------------------------------------------
// Scrambling

TEST_F(ScoreRecords, ScrambleGivesHexOfTwiceLengthPlusTwelveAndRoundTrips)
{
    std::string allCodes;
    // Every byte from 1 to 255 and then a zero byte, so the text carries an embedded NUL.
    for (int c = 1; c < 256; ++c) allCodes.push_back(static_cast<char>(c));
    allCodes.push_back('\0');
    const std::vector<std::string> texts = {"a",      "abc",     "12|Ann|0|65118004205|0|1|0|0" + ScoreSalt + "0|0|0",
                                            allCodes, ScoreSalt, std::string(300, 'x')};
    for (const std::string& key : {std::string(), GameCode, std::string("k"), DefaultKey})
        for (const std::string& text : texts) {
            std::string s = Scramble(text, key);
            // Each byte becomes two hex digits. The 12 extra bytes match the two six-digit check
            // numbers RotateAndSign appends, one per check, so "a" gives 2 * 13 = 26 characters.
            EXPECT_EQ(s.size(), 2 * (text.size() + 12)) << key;
            EXPECT_TRUE(IsUpperHex(s)) << s;
            EXPECT_EQ(Unscramble(s, key), text) << key;
        }
}

TEST_F(ScoreRecords, UnscrambleFailsOnAnotherKeyAChangedCharacterOrLowerCase)
{
    const std::string text = "7|Bob|0|65118004205|0|2|0|1" + ScoreSalt + "0|0|5";
    const std::string s = Scramble(text, "");
    // "XXX" is what Unscramble gives for any text it rejects, here one scrambled under another
    // key.
    EXPECT_EQ(Unscramble(s, GameCode), "XXX");
    EXPECT_EQ(Unscramble(Scramble(text, GameCode), ""), "XXX");
    for (size_t at : {size_t{0}, size_t{7}, s.size() / 2, s.size() - 1}) {
        std::string changed = s;
        // Swapping '0' and '1' keeps the text valid hex but changes one digit. This is done at the
        // first, eighth, middle and last characters.
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_EQ(Unscramble(changed, ""), "XXX") << at;
    }
    EXPECT_EQ(Unscramble(Lower(s), ""), "XXX");
    // Dropping the last two hex digits removes a whole byte, which fails. A single extra digit is
    // ignored instead.
    EXPECT_EQ(Unscramble(s.substr(0, s.size() - 2), ""), "XXX");
    EXPECT_EQ(Unscramble(s + "7", ""), text) << "a trailing odd character is ignored";
}

TEST_F(ScoreRecords, TextsTooShortForTheirChecksFailWithoutDividingByZero)
{
    // Strings of 0 to 26 zeros, up to 13 bytes, all too short or wrong for the checks, and none
    // may crash.
    for (size_t n = 0; n <= 26; ++n) EXPECT_EQ(Unscramble(std::string(n, '0'), GameCode), "XXX") << n;
    // The empty text's scramble passes the first check and leaves nothing to
    // un-rotate at the second.
    EXPECT_EQ(Scramble("", "").size(), 24u);
    EXPECT_EQ(Unscramble(Scramble("", ""), ""), "XXX");
}

TEST_F(ScoreRecords, EmptyKeyMeansTheDefaultKeyBuiltFromTheTitles)
{
    ASSERT_EQ(DefaultKey.size(), 2 * (std::string("Lumbrix -  Knotrunner").size() + std::string("Knotrun!!!").size()));
    for (char c : DefaultKey) {
        // Every character of the default key lies in the range 31 to 106.
        EXPECT_GE(static_cast<unsigned char>(c), 31);
        EXPECT_LE(static_cast<unsigned char>(c), 106);
    }
    EXPECT_EQ(Scramble("Ann|0", ""), Scramble("Ann|0", DefaultKey));
    EXPECT_NE(Scramble("Ann|0", ""), Scramble("Ann|0", GameCode));
}

TEST_F(ScoreRecords, OneStageRotatesByTheCheckNumberAndAppendsIt)
{
    EXPECT_EQ(CheckNumber("abc"), 1770);
    // CheckNumber("abc") is 1770, and 1770 mod 3 = 0, so "abc" stays as it is and gains the
    // zero-padded 001770. For "abcd" the appended 2970 mod 4 = 2 rotates it to "cdab".
    EXPECT_EQ(RotateAndSign("abc"), "abc001770");
    EXPECT_EQ(RotateAndSign("abcd"), "cdab002970");
    EXPECT_EQ(ScoreSalt.size(), 13u);
    // This is the byte StorableName removes from any copy of the salt in a name; see the name test
    // below.
    EXPECT_EQ(static_cast<unsigned char>(ScoreSalt[4]), 163);
}

// ---------------------------------------------------------------------------
// Timestamps, badges, numbers

TEST_F(ScoreRecords, TimestampsEncodeTwelveMonthsOfThirtyOneDays)
{
    // The encoding is ((year * 12 + month) * 31 + day) * 86400 plus the seconds of the day, with
    // month and day unshifted. For example, 2025 * 12 * 31 * 86400 = 65085120000; adding 12 months
    // (32140800), 8 days (691200) and 14:30:05 (52205) gives 65118004205.
    EXPECT_EQ(EncodeTimestamp(2025, 12, 8, 14, 30, 5), 65118004205);
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    };
    for (Case c :
         {Case{2025, 12, 31, 23, 59, 59, "31-12-2025", "23:59:59"}, Case{2025, 1, 1, 0, 0, 0, "01-01-2025", "00:00:00"},
          Case{2025, 12, 8, 14, 30, 5, "08-12-2025", "14:30:05"},
          Case{999, 2, 28, 9, 5, 1, "28-02-0999", "09:05:01"}}) {
        int64_t ts = EncodeTimestamp(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(DateOfTimestamp(ts), c.date);
        EXPECT_EQ(TimeOfTimestamp(ts), c.time);
    }
    EXPECT_EQ(EncodeTimestamp(2025, 12, 31, 23, 59, 59),
              int64_t{2025} * 12 * 31 * 86400 + 12 * 31 * 86400 + 31 * 86400 + 86399);
}

TEST_F(ScoreRecords, MakeTimestampTakesTheGivenDayAtTheCurrentTime)
{
    // Month names match in any case, and the time of day comes from the clock, so only the range
    // of that day is checked.
    for (const char* date : {"08 Dec 2025", "08 DEC 2025", "08 dec 2025"}) {
        int64_t ts = MakeTimestamp(date);
        EXPECT_EQ(DateOfTimestamp(ts), "08-12-2025") << date;
        EXPECT_GE(ts, EncodeTimestamp(2025, 12, 8, 0, 0, 0));
        EXPECT_LE(ts, EncodeTimestamp(2025, 12, 8, 23, 59, 59));
    }
    // With month 0 the result is that day at the current time, so it lies less than 86400 seconds
    // past midnight.
    int64_t unknownMonth = MakeTimestamp("31 Foo 2025") - EncodeTimestamp(2025, 0, 31, 0, 0, 0);
    EXPECT_TRUE(unknownMonth >= 0 && unknownMonth < 86400) << "an unknown month is 0";
    std::string today = DateText(); // "07 Mar 2026"
    // The day digits and the year are compared, characters 0-1 and 6 on of DD-MM-YYYY against 0-1
    // and 7 on of the text date. The month is not compared because one form spells it as a name.
    EXPECT_EQ(DateOfTimestamp(MakeTimestamp("")).substr(0, 2), today.substr(0, 2));
    EXPECT_EQ(DateOfTimestamp(MakeTimestamp("")).substr(6), today.substr(7));
}

TEST_F(ScoreRecords, HasBadgeReadsBitKMinusOne)
{
    // 5 is binary 101, so bits 0 and 2 are set, which are badges 1 and 3.
    EXPECT_EQ(HasBadge(5, 1), 1);
    EXPECT_EQ(HasBadge(5, 2), 0);
    EXPECT_EQ(HasBadge(5, 3), 1);
    EXPECT_EQ(HasBadge(1 << 15, 16), 1);
    // Badge 40 reads past the 32 bits, so it is 0 even when every bit is set.
    EXPECT_EQ(HasBadge(-1, 40), 0);
}

TEST_F(ScoreRecords, NumbersFollowTheTextRulesIn64Bits)
{
    struct Case {
        const char* text;
        int64_t value;
    };
    for (Case c :
         {Case{" -12abc", -12}, Case{"$ff", 255}, Case{"%101", 5}, Case{"abc", 0}, Case{"65118004205", 65118004205},
          Case{"-9223372036854775808", std::numeric_limits<int64_t>::min()}, Case{"-+-", 0}})
        EXPECT_EQ(TextToInt64(c.text), c.value) << c.text;
    EXPECT_EQ(AbsTextToInt("-7"), 7);
    // The absolute value of the int32 minimum has no int32 form and wraps back to the minimum.
    EXPECT_EQ(AbsTextToInt("-2147483648"), std::numeric_limits<int32_t>::min()) << "wraps, never undefined";
}

TEST_F(ScoreRecords, NewestFirstAndEqualTimestampsKeepTheirOrder)
{
    // Compare is negative when this record is newer, that is, has the larger timestamp.
    EXPECT_LT(Record(0, 9, "").Compare(Record(0, 5, "")), 0);
    EXPECT_GT(Record(0, 5, "").Compare(Record(0, 9, "")), 0);
    EXPECT_EQ(Record(0, 5, "").Compare(Record(0, 5, "")), 0);
    const int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    // The two extremes still compare the right way, so the comparison does not overflow by
    // subtracting.
    EXPECT_GT(Record(0, low, "").Compare(Record(0, high, "")), 0);
    std::list<Scores> list = {Record(1, 5, "a"), Record(2, 9, "b"), Record(3, 5, "c"), Record(4, 9, "d")};
    SortScores(list);
    std::string order;
    for (const Scores& r : list) order += r.Name;
    // b and d share timestamp 9 and keep their order, as do a and c at 5, so the sort is stable.
    EXPECT_EQ(order, "bdac");
}

// ---------------------------------------------------------------------------
// Names and credentials

TEST_F(ScoreRecords, NamesThatWouldShiftTheFieldsAreMadeStorable)
{
    struct Case {
        std::string typed, stored;
    };
    // The salt with its byte 4 removed: StorableName breaks every copy of the salt in a name this
    // way.
    const std::string brokenSalt = ScoreSalt.substr(0, 4) + ScoreSalt.substr(5);
    for (const Case& c :
         {Case{"Ann", "Ann"}, Case{"a|b||c", "a!b!!c"}, Case{"x" + ScoreSalt + "y", "x" + brokenSalt + "y"},
          Case{ScoreSalt + ScoreSalt, brokenSalt + brokenSalt}, Case{"  Bo  b ", "Bo  b"}, Case{"", ""}}) {
        std::string stored = StorableName(c.typed);
        EXPECT_EQ(stored, c.stored) << c.typed;
        // FindText gives 0 for text that does not occur, so a sum of 0 means the stored name holds
        // neither a "|" nor the salt.
        EXPECT_EQ(FindText(stored, "|") + FindText(stored, ScoreSalt), 0);
    }
}

TEST_F(ScoreRecords, CredentialsLoseTheSeventeenCharactersOnly)
{
    LoginName = "a*b\"c'd-e+f&g?h{i}j[k]l~m#n\\o/p:q;r| s";
    LoginPassword = "a:b|c/d";
    CleanCredentials();
    // Each of the seventeen characters becomes "_", while "|" and the space are left alone.
    EXPECT_EQ(LoginName, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r| s");
    EXPECT_EQ(LoginPassword, "a_b|c_d");
}

// ---------------------------------------------------------------------------
// The score file

TEST_F(ScoreRecords, RecordsSurviveSavingAndLoading)
{
    // This record sets the largest score and every field, to check that each one round-trips.
    Scores full = Record(std::numeric_limits<int64_t>::max(), 65118004205, "Ann Lee", 2);
    full.Badges = 5;
    full.Level = 3;
    full.GameFlags = 7;
    full.Quit = 1;
    // Best[0] is left at New's value. The slots from 1 on get 11, 22 and so on.
    for (size_t k = 1; k < BestSlots; ++k) full.Best[k] = static_cast<int32_t>(k * 11);
    LocalScores = {Record(-40, 70, "neg"), full, Record(0, 70, ""), Record(12, 70, "third"),
                   Record(5, 10, "\xE9t\xE9")};
    // The file is expected to hold the records in sorted order, newest first, so the comparison
    // list is a sorted copy.
    const std::list<Scores> before = [] {
        std::list<Scores> sorted = LocalScores;
        SortScores(sorted);
        return sorted;
    }();
    LoginName = "user";
    LoginPassword = "pw";
    ASSERT_TRUE(SaveScores());

    std::vector<std::string> lines = SplitLines(ReadBytes(ScoreFile));
    // The file holds one credentials line, scrambled with GameCode, then one line per record,
    // scrambled with the empty key.
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines) EXPECT_TRUE(IsUpperHex(line));
    EXPECT_EQ(Unscramble(lines[0], GameCode), "user|pw");
    EXPECT_EQ(Unscramble(lines[1], ""), RecordLine(full));
    // The fields run score|name|badges|timestamp|level|mode|flags|quit, then the salt, then the
    // Best values from slot 1 on.
    const std::string start = "9223372036854775807|Ann Lee|5|65118004205|3|2|7|1" + ScoreSalt + "11|22|";
    EXPECT_EQ(RecordLine(full).substr(0, start.size()), start);
    // PathKind 0 means nothing is at the path, so no temporary file is left behind after a save.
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
    // Loading offers the newest record's name as the player's name.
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
    // "c" and "a" survive, and the "|" record adds an empty name, loading last with its score of
    // 0.
    EXPECT_EQ(names, "ca");
    EXPECT_EQ(LocalScores.back().Score, 0);
    // Credentials that fail to unscramble load as "XXX".
    EXPECT_EQ(LoginName, "XXX");
    EXPECT_EQ(LoginPassword, "XXX");
    EXPECT_EQ(PlayerName, "c");
}

TEST_F(ScoreRecords, CleanedCredentialsAreWrittenBack)
{
    // A file holding only a credentials line, with characters that CleanCredentials replaces.
    WriteBytes(ScoreFile, Scramble("a:b|c/d", GameCode) + "\r\n");
    LoadScores();
    // Loading does not clean the credentials. Only the explicit call that follows does.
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
    // Loading does not create the missing file, and it logs nothing.
    EXPECT_EQ(PathKind(ScoreFile), 0);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(ScoreRecords, AFileThatCannotBeReadOrWrittenKeepsTheListAndLogsOneLine)
{
    LocalScores = {Record(1, 1, "kept")};
    // A folder at the score file's path makes both reading and writing fail.
    MakeFolder(ScoreFile);
    LoadScores();
    EXPECT_EQ(LocalScores.size(), 1u);
    EXPECT_FALSE(SaveScores());
    EXPECT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(PathKind(ScoreTempFile), 0);
    // Exactly one line for the failed read and one for the failed write.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Could not read nuscores.dat, the scores in memory were kept.",
                                                    "Could not write nuscores.dat, the scores were not saved."}));
}

// Something unremovable at the temporary name (a folder) no longer costs the
// save: it lands through a temporary file of a unique name instead.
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
    // PathKind 2 is a folder: the one made above is still there.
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
            // _exit ends the child without running the test framework's teardown or exit handlers.
            _exit(SaveScores() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (c.pruneHere) {
            // After NotePrunedRecord, the merge on save leaves "old" out even though the file
            // still holds it.
            NotePrunedRecord(LocalScores.front());
            LocalScores.clear();
        }
        // RecordFinishedGame saves at once, so the disk already shows the merge. The order is
        // newest first by timestamps 300, 200 and 100.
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
    // The held game appears in the file under PlayerName, as the newest record.
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Ki", "old"}));
    EXPECT_EQ(LocalScores.size(), 1u) << "held, not yet in the list";
    Scores named = Record(9, 200, "Kim");
    RecordFinishedGame(named);
    // Storing it replaces the held record rather than adding a second one with the same score and
    // timestamp.
    EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Kim", "old"}));
}

// Credentials far longer than any login are cut on loading, and clean ones
// are left alone by the per-frame clean-up.
TEST_F(ScoreRecords, OverlongCredentialsAreCutAndCleanOnesAreNotCopied)
{
    // 10 MB each way: the scrambled line (twice as long) stays within the
    // file's limit.
    const std::string longName(10 * 1024 * 1024, 'n');
    // The password is 300 'p's followed by "/x". Cut to CredentialLimit, it ends in 'p's, so the
    // "/" is gone before cleaning could replace it.
    WriteBytes(ScoreFile, Scramble(longName + "|" + std::string(300, 'p') + "/x", GameCode) + "\r\n");
    LoadScores();
    EXPECT_EQ(LoginName, std::string(CredentialLimit, 'n'));
    EXPECT_EQ(LoginPassword, std::string(CredentialLimit, 'p'));
    // Credentials that do need cleaning are still cleaned after that load.
    LoginName = "a:b";
    LoginPassword = "c/d";
    CleanCredentials();
    EXPECT_EQ(LoginName + "|" + LoginPassword, "a_b|c_d");
    // What one title frame costs with clean credentials at the longest a file
    // can give, and with the 20 MB ones the file held before they were cut.
    for (size_t size : {static_cast<size_t>(CredentialLimit), 2 * longName.size()}) {
        LoginName = std::string(size, 'n');
        LoginPassword = std::string(size, 'p');
        // An unchanged buffer address shows that clean credentials are left in place. The printed
        // timing is for information only and is not checked.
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
    // FinishedGameRecord takes the badges and Best slots from these globals when it builds the
    // record. Clearing them afterwards does not change what was stored.
    Best[30] = 1;
    Badges = 4;
    // A score of 120 in mode 1 with quit set, as the checks after the reload confirm.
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
    // Only the date is compared, since the record takes the current time of day.
    EXPECT_EQ(DateOfTimestamp(r.Timestamp), DateOfTimestamp(MakeTimestamp("")));
}

TEST_F(ScoreRecords, ReloadingSavesFirstSoNothingOfTheRunIsLost)
{
    LocalScores = {Record(1, 1, "on disk")};
    ASSERT_TRUE(SaveScores());
    StartScores();
    // The list is empty here, so nothing is saved first.
    ReloadScores(); // start-up: reads only
    ASSERT_EQ(LocalScores.size(), 1u);
    LocalScores.push_front(Record(2, 2, "this run"));
    // The list now holds a record the file lacks. The reload saves before it reads, so that record
    // survives it.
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
    // The bytes are unchanged, so the empty list was not written over the file.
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
    // The file still fits the reader's limit, so it loads.
    ASSERT_LE(FileSize(ScoreFile), ScoreFileLimit);
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 2u);
    EXPECT_EQ(LocalScores.front().Name, std::string(MaxNameLength, 'n'));
    // The offered name is the cut one too.
    EXPECT_EQ(PlayerName, std::string(MaxNameLength, 'n'));

    PlayerName = giant; // however it got there, the entry takes no more
    RecordFinishedGame(FinishedGameRecord(7, 0, 0));
    // RecordFinishedGame cuts the overlong PlayerName to MaxNameLength before storing it.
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
    // Record i scores 100 + i at timestamp 1000 - i, so the age 1000 - timestamp is i. The ranked
    // 25 are ages 5 to 29, and ages 0 to 4 lie outside the ranking.
    for (int i = 0; i < 30; ++i) all.push_back(Record(100 + i, 1000 - i, "p" + std::to_string(i)));
    // A line's size on disk is its scrambled text plus CR LF.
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
        // room is exactly the size of the records meant to stay. PruneToFit returns the records it
        // dropped, in the order it dropped them.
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
    // Half is 60000. The first save writes records 0 to 59999, and the second copy holds 40000 to
    // 99999, so records 40000 to 59999 are in both.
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
    // Record 3 is only in the file, so noting it as pruned must keep it out of the merged result.
    NotePrunedRecord(made(3));
    ASSERT_TRUE(SaveScores());
    ASSERT_LE(FileSize(ScoreFile), ScoreFileLimit);

    StartScores();
    LoadScores();
    std::set<RecordKey> expected, seen;
    for (int i = 0; i < Count; ++i)
        if (i != 3) expected.insert(KeyOf(made(i)));
    for (const Scores& r : LocalScores) seen.insert(KeyOf(r));
    // Equal sizes together with equal key sets show that no record is missing and none is kept
    // twice.
    EXPECT_EQ(LocalScores.size(), expected.size());
    EXPECT_TRUE(seen == expected);
}

// ---------------------------------------------------------------------------
// The high-score panel

class ScorePanel : public HeadlessTest {
protected:
    // Loads the icon strip into IconsGlow and puts the pointer at the origin on a cleared frame,
    // so every test starts from the same blank surface.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        SetAutoMidHandle(true);
        IconsGlow = LoadAnimImage(std::string(KNOTRUNNER_DATA_DIR) + "/Common/icons.png", 16, 16, 0, 64,
                                  MaskedImage | FilteredImage);
        ASSERT_TRUE(IconsGlow);
        PointAt(0, 0);
        ClearFrame(1);
    }
    void TearDown() override
    {
        // Releases any pressed button and resets the score state so nothing carries into the next
        // test.
        InjectMouseButton(1, false);
        IconsGlow = nullptr;
        SetAutoMidHandle(false);
        StartScores();
        HeadlessTest::TearDown();
    }
    static int64_t Draw(int visible, int mode = 0)
    {
        // Visible 0 ranks the table without pruning it or scrolling its chart. The result is the
        // table's best score, or 0 for an empty table.
        return DrawScoreTable(LocalScores, PanelX, PanelW, mode, 0, 0, visible);
    }
    static void PointAt(int x, int y)
    {
        CursorX = x;
        CursorY = y;
    }
    // Pixel of the 800 x 600 window under a point of the 1280 x 960 surface.
    static std::array<int, 3> PixelAt(int x, int y)
    {
        // The surface of 1280 by 960 maps onto the window of 800 by 600 at 5/8, with integer
        // division flooring, so 1279 reads column 799.
        TPixmap p = GrabPixmap(x * 5 / 8, y * 5 / 8, 1, 1);
        return {p.rgba[0], p.rgba[1], p.rgba[2]};
    }
    static std::string Names(const std::list<Scores>& list)
    {
        std::string names;
        for (const Scores& r : list) names += r.Name + ";";
        return names;
    }
    static constexpr int PanelW = 415;
    // This places the panel's right edge 5 units inside the 1280-wide surface.
    static constexpr int PanelX = 1280 - (PanelW + 5);
    static constexpr int Bottom = 950;
};

TEST_F(ScorePanel, RanksByScoreWithTheNewerOfEqualScoresFirst)
{
    // The 99 belongs to mode 1 and is ignored. Between the two 30s, the newer timestamp (2, "b")
    // ranks above 1 ("c").
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b"), Record(30, 1, "c"), Record(99, 0, "other table", 1)};
    EXPECT_EQ(Draw(0), 30);
    ASSERT_NE(Ranking[3], nullptr);
    EXPECT_EQ(Ranking[1]->Name + Ranking[2]->Name + Ranking[3]->Name, "bca");
    EXPECT_EQ(Ranking[4], nullptr);

    LocalScores.clear();
    // Of the scores 1 to 30, the 25 ranked run from 30 down to 6.
    for (int s = 1; s <= 30; ++s) LocalScores.push_back(Record(s, 100 - s, std::to_string(s)));
    EXPECT_EQ(Draw(0), 30);
    EXPECT_EQ(Ranking[1]->Score, 30);
    EXPECT_EQ(Ranking[25]->Score, 6);

    LocalScores.clear();
    EXPECT_EQ(Draw(1), 0) << "an empty table";
    EXPECT_EQ(Ranking[1], nullptr);
}

TEST_F(ScorePanel, AShownTableKeepsItsFiftyNewestAndItsTopTwentyFive)
{
    struct Case {
        bool newerHigher;
        int visible;
        size_t kept;
    };
    // When newer records score higher, the 50 newest include the top 25 and the 10 oldest go. When
    // older records score higher, the 50 newest plus the top 25 (i = 36 to 60) cover all 60. A
    // hidden table is never pruned.
    for (Case c : {Case{true, 1, 50}, Case{false, 1, 60}, Case{true, 0, 60}, Case{false, 0, 60}}) {
        LocalScores.clear();
        for (int i = 1; i <= 60; ++i) { // i-th newest
            LocalScores.push_back(Record(c.newerHigher ? 1000 - i : i, 1000 - i, std::to_string(i)));
            // Six mode-2 records, one after every tenth table record.
            if (i % 10 == 0) LocalScores.push_back(Record(5, 1000 - i, "other", 2));
        }
        Draw(c.visible);
        std::list<Scores> other, table;
        for (const Scores& r : LocalScores) (r.GameMode == 2 ? other : table).push_back(r);
        EXPECT_EQ(table.size(), c.kept) << c.newerHigher << c.visible;
        EXPECT_EQ(other.size(), 6u) << "other tables are never pruned";
        EXPECT_EQ(table.back().Name, std::to_string(c.kept));
    }
}

TEST_F(ScorePanel, ChartPointsRiseWithTheScoreFromTheBaselineToTheTop)
{
    // The rise is score * height / top, floored: 99 * 150 / 100 gives 148. Results beyond plus or
    // minus 1000000 are clamped, and max over max gives the full 150.
    EXPECT_EQ(ChartRise(100, 100, 150), 150);
    EXPECT_EQ(ChartRise(0, 100, 150), 0);
    EXPECT_EQ(ChartRise(99, 100, 150), 148);
    EXPECT_EQ(ChartRise(-10, 1, 150), -1500);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::max(), 1, 150), 1000000);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::min(), 1, 255), -1000000);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 150), 150);

    // Newest on the right: a score of 0 on the baseline, yellow; the best
    // score 18 units to its left at the chart's top, green.
    LocalScores = {Record(0, 2, "zero"), Record(100, 1, "top")};
    Draw(1);
    int cx = ScreenWidth - 24;
    // Sampled just beside each point's centre, clear of the line joining them.
    std::array<int, 3> zero = PixelAt(cx + 2, Bottom - 1),
                       top = PixelAt(cx - ChartSpacing + 1, Bottom - ChartHeight - 1);
    EXPECT_GT(zero[0], 200);
    EXPECT_GT(zero[1], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(top[1], 200);
}

TEST_F(ScorePanel, HoveringTheChartEndsScrollsWithinItsLimits)
{
    LocalScores = {Record(1, 1, "a")};
    struct Case {
        int x, start, after;
    };
    const int left = ScreenWidth - (PanelW + 32) + 10, right = ScreenWidth - 20;
    // Each draw over the left end adds 8, up to 1000, and each draw over the right end takes 8
    // off, down to 0. A pointer in the panel's middle leaves ChartScroll alone.
    for (Case c : {Case{left, 0, 8}, Case{left, 992, 1000}, Case{left, 1000, 1000}, Case{right, 1000, 992},
                   Case{right, 8, 0}, Case{right, 0, 0}, Case{PanelX + 200, 500, 500}}) {
        ChartScroll = c.start;
        PointAt(c.x, Bottom - 75);
        Draw(1);
        EXPECT_EQ(ChartScroll, c.after) << c.x << " from " << c.start;
    }
    ChartScroll = 40;
    PointAt(left, Bottom - 75);
    Draw(0);
    EXPECT_EQ(ChartScroll, 40) << "a hidden chart does not scroll";
}

TEST_F(ScorePanel, HoverShowsDetailsAndAClickKeepsThemSelected)
{
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b"), Record(20, 1, "c")};
    // The first row starts at Bottom - 579, so one RowPitch lower is the second row.
    const int row2 = Bottom - 579 + RowPitch;
    PointAt(PanelX + 100, row2 + 5);
    Draw(1);
    EXPECT_EQ(HoverEntry, Ranking[2]);
    EXPECT_EQ(SelectedIndex, 0);
    InjectMouseButton(1, true);
    Draw(1);
    // A click on ranked row 2 stores that row as SelectedRowBase + 2. A chart column click, below,
    // stores 1 instead.
    EXPECT_EQ(SelectedIndex, SelectedRowBase + 2);
    InjectMouseButton(1, false);
    PointAt(10, 10);
    Draw(1);
    ASSERT_NE(HoverEntry, nullptr);
    // With the pointer away from the panel, the selected row "c" still gives the details.
    EXPECT_EQ(HoverEntry->Name, "c");

    // The newest chart column; the pointer wins over the selection.
    PointAt(ScreenWidth - 24, Bottom - 20);
    InjectMouseButton(1, true);
    Draw(1);
    EXPECT_EQ(SelectedIndex, 1);
    // The newest record, "a", sits in the rightmost column.
    EXPECT_EQ(HoverEntry, &LocalScores.front());

    ResetScorePanel();
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(ChartScroll, 0);
}

TEST_F(ScorePanel, AHiddenTableDrawsNothing)
{
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b")};
    TPixmap before = GrabPixmap(0, 0, 800, 600);
    PointAt(PanelX + 100, Bottom - 579 + 5);
    InjectMouseButton(1, true);
    const Scores* hovered = HoverEntry;
    BackdropTarget = {0, 0.2, 1};
    // Hidden: no pixel, hover, selection or backdrop change, even with the button pressed over the
    // first row.
    DrawHiscoreTab(PanelX, PanelW, 0);
    EXPECT_EQ(GrabPixmap(0, 0, 800, 600).rgba, before.rgba);
    EXPECT_EQ(HoverEntry, hovered);
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(BackdropTarget.g, 0.2);
    DrawHiscoreTab(PanelX, PanelW, 1);
    // Drawing the shown tab sets the backdrop target's green to 0 and red to 0.2.
    EXPECT_EQ(BackdropTarget.g, 0);
    EXPECT_EQ(BackdropTarget.r, 0.2);
    EXPECT_NE(GrabPixmap(0, 0, 800, 600).rgba, before.rgba);
}

TEST_F(ScorePanel, TheTabShowsTheTableOfTheChosenDifficulty)
{
    LocalScores = {Record(10, 3, "easy"), Record(30, 2, "medium", 1)};
    GameMode = 1;
    DrawHiscoreTab(PanelX, PanelW, 1);
    // GameMode is reset straight away so later code sees mode 0 again.
    GameMode = 0;
    ASSERT_NE(Ranking[1], nullptr);
    EXPECT_EQ(Ranking[1]->Name, "medium");
    EXPECT_EQ(Ranking[2], nullptr);
}

// The key that watches a replay is one no player's binding holds, so steering
// with a rebound key never starts a replay; with all of them bound, none.
TEST_F(ScorePanel, TheWatchKeyIsOneNoBindingHolds)
{
    ResetBindingDefaults(); // player 1 holds Z X C V
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bound; // slot, key
        int key;
    };
    // Bindings are laid out ActionsPerPlayer slots per player.
    const int up2 = ActionsPerPlayer + ActionUp, down3 = 2 * ActionsPerPlayer + ActionDown;
    const Case cases[] = {
        {"defaults", {}, int{'R'}},
        {"W as player 2's Up", {{up2, KeyW}}, 'R'},
        {"R as player 2's Up", {{up2, 'R'}}, 'P'},
        {"R and P taken", {{up2, 'R'}, {down3, 'P'}}, 'B'},
    };
    for (const Case& c : cases) {
        ResetBindingDefaults();
        for (auto [slot, key] : c.bound) KeyBinding[static_cast<size_t>(slot)] = key;
        EXPECT_EQ(WatchKey(), c.key) << c.what;
    }
    int slot = 40;
    // Taking these seven keys, from slot 40 on, leaves no key the watch key can be.
    for (int key : {int{'R'}, int{'P'}, int{'B'}, KeyF1 + 4, KeyF1 + 5, KeyF1 + 6, KeyF1 + 7})
        KeyBinding[static_cast<size_t>(slot++)] = key;
    EXPECT_EQ(WatchKey(), 0) << "all taken: the mouse only";
    ResetBindingDefaults();
}

// ---------------------------------------------------------------------------
// The name entry

class NameEntry : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        // Clears the upcall table so no hook from an earlier test runs during the entry.
        Up = UpcallTable{};
    }
    void TearDown() override
    {
        ClearScheduledInput();
        InjectMouseButton(1, false);
        StartScores();
        HeadlessTest::TearDown();
    }
    static void Press(int32_t at, int key, int hold = 50)
    {
        // The key goes down at the given tick and comes up hold milliseconds later.
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + hold, [key] { InjectKey(key, false); });
    }
};

TEST_F(NameEntry, EscapeHeldOnOpeningWaitsAndBackspaceOnOneLetterLeavesNoName)
{
    PlayerName = "A";
    const int32_t t0 = TickMillis();
    // Escape is already down when the entry opens and is released at 200 without ending it.
    InjectKey(KeyEscape, true);
    ScheduleInput(t0 + 200, [] { InjectKey(KeyEscape, false); });
    Press(t0 + 400, KeyBackspace);
    // The first Backspace removes the only letter, and this second one finds nothing left to
    // remove.
    Press(t0 + 600, KeyBackspace); // an empty name stays empty
    // Enter is held until t0 + 1100, and the entry returns only after the release.
    Press(t0 + 800, KeyEnter, 300);
    EnterName();
    EXPECT_EQ(PlayerName, "");
    EXPECT_GE(TickMillis(), t0 + 1100) << "returns once Enter is released";

    // A game stored under the empty name still loads, with its score.
    RecordFinishedGame(FinishedGameRecord(7, 0, 0));
    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Name, "");
    EXPECT_EQ(LocalScores.front().Score, 7);
}

TEST_F(NameEntry, TypedCharactersFromCode32AreAddedAndAClickEnds)
{
    PlayerName = "Bo";
    const int32_t t0 = TickMillis();
    // A button still held when the entry opens does not end it.
    InjectMouseButton(1, true); // still held from the game
    ScheduleInput(t0 + 150, [] { InjectMouseButton(1, false); });
    // Code 7 lies below 32 and is dropped. The space, 0xE9 and "|" are added as typed.
    for (int c : {int{'b'}, 7, int{' '}, 0xE9, int{'|'}}) ScheduleInput(t0 + 300, [c] { InjectChar(c); });
    Press(t0 + 500, KeyEscape, 100);
    EnterName();
    // The typed name keeps its "|". Only the stored record, below, has it replaced by "!".
    EXPECT_EQ(PlayerName, "Bob \xE9|");
    // Escape goes down at 500 and up at 600, and the entry returns only after the release.
    EXPECT_GE(TickMillis(), t0 + 600);
    RecordFinishedGame(FinishedGameRecord(1, 0, 0));
    EXPECT_EQ(LocalScores.front().Name, "Bob \xE9!");
}

// Characters typed faster than frames come all arrive, in order, before the
// Enter typed after them ends the entry; a character above code 255 arrives
// as "?", and the name stops growing at its longest.
TEST_F(NameEntry, EveryCharacterTypedBeforeEnterArrivesUpToTheLongestName)
{
    PlayerName = "Bo";
    const int32_t t0 = TickMillis();
    std::vector<int> typed = {'x', 0x263A};
    for (int i = 0; i < 40; ++i) typed.push_back('a' + i % 26);
    // Every character and the Enter press arrive within one scheduled step, before any frame runs
    // in between.
    ScheduleInput(t0 + 300, [typed] {
        for (int c : typed) InjectChar(c);
        InjectKey(KeyEnter, true);
    });
    ScheduleInput(t0 + 350, [] { InjectKey(KeyEnter, false); });
    EnterName();
    std::string expected = "Box?";
    // "Box?" is followed by the alphabet, repeating, until the name reaches MaxNameLength. The
    // rest of the 40 letters are dropped.
    for (int i = 0; expected.size() < static_cast<size_t>(MaxNameLength); ++i)
        expected.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(PlayerName, expected);
}

// ---------------------------------------------------------------------------
// The whole program

struct Killed {};

class ScoresAcrossRuns : public ProgramTest {
protected:
    void TearDown() override
    {
        StartScores();
        ProgramTest::TearDown();
    }
    // The records in the data folder's score file, read as the program would.
    std::vector<std::string> NamesInFile()
    {
        // The score file lives in the data folder's "Files/271". Loading replaces LocalScores with
        // the file's records before switching back to the test's folder.
        ChangeFolder((folder / "Files/271").string());
        StartScores();
        LoadScores();
        ChangeFolder(folder.string());
        std::vector<std::string> names;
        for (const Scores& r : LocalScores) names.push_back(r.Name);
        return names;
    }
};

TEST_F(ScoresAcrossRuns, ATypedNameIsSavedAfterTheGameAndSurvivesAKillAndARestart)
{
    // Times are ticks of the running program.
    Press(20000, KeyZ);         // start
    Press(21000, KeyLeft, 100); // into the wall after 17 steps
    for (char c : std::string("Kim")) ScheduleInput(27000, [c] { InjectChar(c); });
    Press(28000, KeyEnter);
    // The exception leaves RunProgram as an abrupt end would, with no closing screen shown and no
    // further save.
    ScheduleInput(32000, [] { throw Killed{}; }); // no closing screen
    EXPECT_THROW(RunProgram(options), Killed);
    // The typed "Kim" is added to the offered name "Player", and the record is already on disk.
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{"PlayerKim"});

    ClearScheduledInput();
    // The second run quits from the title, so it only loads and saves the one record.
    QuitOnTitle();
    RunToEnd();
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Name, "PlayerKim");
    EXPECT_EQ(LocalScores.front().GameMode, 0);
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{"PlayerKim"});
}

// A game ended while its name is typed, by leaving at once (a signal, a lost
// display) or by closing the window: its record is saved under the name
// typed so far, and its replay with it.
TEST_F(ScoresAcrossRuns, AGameLeftDuringItsNameEntryKeepsItsReplay)
{
    struct Case {
        const char* what;
        bool closesWindow;
        const char* name; // the name offered is the one stored last
    };
    // The second case runs after the first, so it is offered "PlayerKi" and adds another "Ki".
    for (const Case& c : {Case{"leaving at once", false, "PlayerKi"}, Case{"closing the window", true, "PlayerKiKi"}}) {
        SCOPED_TRACE(c.what);
        ClearScheduledInput();
        Press(20000, KeyZ);
        Press(21000, KeyLeft, 100); // into the wall after 17 steps
        for (char ch : std::string("Ki")) ScheduleInput(27000, [ch] { InjectChar(ch); });
        if (c.closesWindow) {
            ScheduleInput(27500, [] { InjectCloseRequest(); });
            // Space answers the closing page the window close leads to, letting the run end.
            Press(30000, KeySpace); // the closing page's press
            RunToEnd();
        } else {
            ScheduleInput(27500, [] {
                // LeaveSaving saves as a signal handler would, just before the process would end.
                LeaveSaving("termination signal", 0);
                throw Killed{}; // where the process would end
            });
            EXPECT_THROW(RunProgram(options), Killed);
            // The working folder is set back because the thrown exception skips whatever the run
            // would have done on the way out.
            std::filesystem::current_path(folder);
        }
        ChangeFolder((folder / "Files/271").string());
        StartScores();
        LoadScores();
        // The replay index is forgotten so that the lookup below reads what is on disk.
        ForgetReplayIndex();
        ASSERT_FALSE(LocalScores.empty());
        EXPECT_EQ(LocalScores.front().Name, c.name);
        EXPECT_NE(ReplayForRecord(LocalScores.front()), "");
        ChangeFolder(folder.string());
    }
}

} // namespace

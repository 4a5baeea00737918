// The cipher of the score file's lines: scrambling and unscrambling under
// every key, the checks that refuse a changed or short text, the default key
// built from the titles and one stage of the scrambler on its own.
#include "scores_support.h"

#include "scores/records.h"
#include "scores/scramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(ScoreRecords, ScrambleGivesHexOfTwiceLengthPlusTwelveAndRoundTrips)
{
    std::string allCodes;
    for (int c = 1; c < 256; ++c) allCodes.push_back(static_cast<char>(c));
    allCodes.push_back('\0');
    const std::vector<std::string> texts = {"a",      "abc",     "12|Ann|0|65118004205|0|1|0|0" + ScoreSalt + "0|0|0",
                                            allCodes, ScoreSalt, std::string(300, 'x')};
    for (const std::string& key : {std::string(), GameCode, std::string("k"), DefaultKey})
        for (const std::string& text : texts) {
            std::string s = Scramble(text, key);
            EXPECT_EQ(s.size(), 2 * (text.size() + 12)) << key;
            EXPECT_TRUE(IsUpperHex(s)) << s;
            EXPECT_EQ(Unscramble(s, key), text) << key;
        }
}

TEST_F(ScoreRecords, UnscrambleFailsOnAnotherKeyAChangedCharacterOrLowerCase)
{
    const std::string text = "7|Bob|0|65118004205|0|2|0|1" + ScoreSalt + "0|0|5";
    const std::string s = Scramble(text, "");
    EXPECT_EQ(Unscramble(s, GameCode), "XXX");
    EXPECT_EQ(Unscramble(Scramble(text, GameCode), ""), "XXX");
    for (size_t at : {size_t{0}, size_t{7}, s.size() / 2, s.size() - 1}) {
        std::string changed = s;
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_EQ(Unscramble(changed, ""), "XXX") << at;
    }
    EXPECT_EQ(Unscramble(Lower(s), ""), "XXX");
    EXPECT_EQ(Unscramble(s.substr(0, s.size() - 2), ""), "XXX");
    EXPECT_EQ(Unscramble(s + "7", ""), text) << "a trailing odd character is ignored";
}

TEST_F(ScoreRecords, TextsTooShortForTheirChecksFailWithoutDividingByZero)
{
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
        EXPECT_GE(static_cast<unsigned char>(c), 31);
        EXPECT_LE(static_cast<unsigned char>(c), 106);
    }
    EXPECT_EQ(Scramble("Ann|0", ""), Scramble("Ann|0", DefaultKey));
    EXPECT_NE(Scramble("Ann|0", ""), Scramble("Ann|0", GameCode));
}

TEST_F(ScoreRecords, OneStageRotatesByTheCheckNumberAndAppendsIt)
{
    EXPECT_EQ(CheckNumber("abc"), 1770);
    EXPECT_EQ(RotateAndSign("abc"), "abc001770");
    EXPECT_EQ(RotateAndSign("abcd"), "cdab002970");
    EXPECT_EQ(ScoreSalt.size(), 13u);
    EXPECT_EQ(static_cast<unsigned char>(ScoreSalt[4]), 163);
}

} // namespace

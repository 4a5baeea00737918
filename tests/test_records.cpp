// The score record: its badges, the newest-first order of the list and the
// names made storable in the file's fields.
#include "scores_support.h"

#include "scores/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <list>
#include <string>

namespace {

TEST_F(ScoreRecords, HasBadgeReadsBitKMinusOne)
{
    // 5 is binary 101, so badges 1 and 3 (bits 0 and 2) are set and badge 2 is not.
    EXPECT_EQ(HasBadge(5, 1), 1);
    EXPECT_EQ(HasBadge(5, 2), 0);
    EXPECT_EQ(HasBadge(5, 3), 1);
    EXPECT_EQ(HasBadge(1 << 15, 16), 1);
    // Badge 40 lies past the mask's bits, so even an all-ones mask of -1 reads 0 there.
    EXPECT_EQ(HasBadge(-1, 40), 0);
}

TEST_F(ScoreRecords, NewestFirstAndEqualTimestampsKeepTheirOrder)
{
    EXPECT_LT(Record(0, 9, "").Compare(Record(0, 5, "")), 0);
    EXPECT_GT(Record(0, 5, "").Compare(Record(0, 9, "")), 0);
    EXPECT_EQ(Record(0, 5, "").Compare(Record(0, 5, "")), 0);
    const int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
    // The order must hold at the int64 extremes, where subtracting the timestamps would overflow.
    EXPECT_GT(Record(0, low, "").Compare(Record(0, high, "")), 0);
    std::list<Scores> list = {Record(1, 5, "a"), Record(2, 9, "b"), Record(3, 5, "c"), Record(4, 9, "d")};
    SortScores(list);
    std::string order;
    for (const Scores& r : list) order += r.Name;
    // Stamps 9 come before stamps 5, and equal stamps keep their list order: b before d, a before
    // c.
    EXPECT_EQ(order, "bdac");
}

TEST_F(ScoreRecords, NamesThatWouldShiftTheFieldsAreMadeStorable)
{
    struct Case {
        std::string typed, stored;
    };
    // The salt with its fifth character dropped, which is how an embedded salt is stored.
    const std::string brokenSalt = ScoreSalt.substr(0, 4) + ScoreSalt.substr(5);
    for (const Case& c :
         {Case{"Ann", "Ann"}, Case{"a|b||c", "a!b!!c"}, Case{"x" + ScoreSalt + "y", "x" + brokenSalt + "y"},
          Case{ScoreSalt + ScoreSalt, brokenSalt + brokenSalt}, Case{"  Bo  b ", "Bo  b"}, Case{"", ""}}) {
        std::string stored = StorableName(c.typed);
        EXPECT_EQ(stored, c.stored) << c.typed;
        // No stored name may hold a field separator or the salt.
        EXPECT_EQ(FindText(stored, "|") + FindText(stored, ScoreSalt), 0);
    }
}

} // namespace

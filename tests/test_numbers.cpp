// Numbers read from the score file's texts, in the platform's text rules.
#include "scores_support.h"

#include "scores/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST_F(ScoreRecords, NumbersFollowTheTextRulesIn64Bits)
{
    struct Case {
        const char* text;
        int64_t value;
    };
    // Leading spaces are skipped and reading stops at the first non-digit; "$" reads hex and "%"
    // binary, text without digits gives 0, and values beyond 32 bits, down to the 64-bit minimum,
    // are kept.
    for (Case c :
         {Case{" -12abc", -12}, Case{"$ff", 255}, Case{"%101", 5}, Case{"abc", 0}, Case{"65118004205", 65118004205},
          Case{"-9223372036854775808", std::numeric_limits<int64_t>::min()}, Case{"-+-", 0}})
        EXPECT_EQ(TextToInt64(c.text), c.value) << c.text;
    EXPECT_EQ(AbsTextToInt("-7"), 7);
    // No positive 32-bit value equals 2147483648, so the absolute value comes back as the minimum
    // itself.
    EXPECT_EQ(AbsTextToInt("-2147483648"), std::numeric_limits<int32_t>::min()) << "wraps, never undefined";
}

} // namespace

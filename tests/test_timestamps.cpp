// The calendar records are stamped in: twelve months of 31 days in seconds,
// read back as date and time texts, and today's date at the current time.
#include "scores_support.h"

#include "scores/timestamps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each field counts whole units as given, with none subtracted: ((year*12 + month)*31 + day)*86400
// + seconds of the day. For example, 2025-12-08 14:30:05 is 65117952000 + 52205 = 65118004205.
TEST_F(ScoreRecords, TimestampsEncodeTwelveMonthsOfThirtyOneDays)
{
    EXPECT_EQ(EncodeTimestamp(2025, 12, 8, 14, 30, 5), 65118004205);
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    };
    // Dates read back as DD-MM-YYYY with zero padding, so year 999 shows as 0999.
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
    // The month name matches in any case; the time of day comes from the clock, so only the bounds
    // of the day are checked.
    for (const char* date : {"08 Dec 2025", "08 DEC 2025", "08 dec 2025"}) {
        int64_t ts = MakeTimestamp(date);
        EXPECT_EQ(DateOfTimestamp(ts), "08-12-2025") << date;
        EXPECT_GE(ts, EncodeTimestamp(2025, 12, 8, 0, 0, 0));
        EXPECT_LE(ts, EncodeTimestamp(2025, 12, 8, 23, 59, 59));
    }
    int64_t unknownMonth = MakeTimestamp("31 Foo 2025") - EncodeTimestamp(2025, 0, 31, 0, 0, 0);
    EXPECT_TRUE(unknownMonth >= 0 && unknownMonth < 86400) << "an unknown month is 0";
    std::string today = DateText(); // "07 Mar 2026"
    // An empty text gives today; only the day and the year are compared, since DateText names the
    // month in words.
    EXPECT_EQ(DateOfTimestamp(MakeTimestamp("")).substr(0, 2), today.substr(0, 2));
    EXPECT_EQ(DateOfTimestamp(MakeTimestamp("")).substr(6), today.substr(7));
}

} // namespace

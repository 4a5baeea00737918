// timestamps.cpp - the records' calendar: encoding, reading a date, showing one.
#include "timestamps.h"

#include "platform.h"

#include <array>

// Counts every month as 31 days and every year as 12 such months, so each field can be recovered
// by division; 1 Jan 2000, midnight, is (2000 × 372 + 31 + 1) × 86400.
int64_t EncodeTimestamp(int year, int month, int day, int hour, int minute, int second)
{
    constexpr int64_t Day = 86400;
    return int64_t{year} * 12 * 31 * Day + int64_t{month} * 31 * Day + day * Day + int64_t{hour} * 3600 + minute * 60 +
           second;
}

namespace {

int AbsNumberAt(const std::string& text, int pos, int length)
{
    int v = TextToInt(Mid(text, pos, length));
    return v < 0 ? -v : v; // at most four digits: no overflow
}

// An unrecognised name gives month 0; the caller upper-cases its text first so these names match.
int MonthOf(const std::string& name)
{
    static const std::array<const char*, 12> Months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (size_t m = 0; m < Months.size(); ++m)
        if (name == Months[m]) return static_cast<int>(m) + 1;
    return 0;
}

std::string TwoDigits(int64_t v) { return Right("00" + std::to_string(v), 2); }

} // namespace

// The date is read as "DD MON YYYY" and the time as "HH:MM:SS"; the time always comes from the
// clock, even when a date is given.
int64_t MakeTimestamp(const std::string& dateText)
{
    std::string d = Upper(dateText.empty() ? DateText() : dateText);
    std::string t = TimeText();
    return EncodeTimestamp(AbsNumberAt(d, 8, 4), MonthOf(Mid(d, 4, 3)), AbsNumberAt(d, 1, 2), AbsNumberAt(t, 1, 2),
                           AbsNumberAt(t, 4, 2), AbsNumberAt(t, 7, 2));
}

// Reverses the encoding: for the example, days = 744032, so day 1, m = 24001, month 1, year 2000.
std::string DateOfTimestamp(int64_t timestamp)
{
    int64_t days = timestamp / 86400;
    int64_t day = ((days - 1) % 31) + 1;
    int64_t m = (days - 1) / 31;
    int64_t month = ((m - 1) % 12) + 1;
    int64_t year = (m - 1) / 12;
    return TwoDigits(day) + "-" + TwoDigits(month) + "-" + Right("0000" + std::to_string(year), 4);
}

std::string TimeOfTimestamp(int64_t timestamp)
{
    return TwoDigits(timestamp / 3600 % 24) + ":" + TwoDigits(timestamp / 60 % 60) + ":" + TwoDigits(timestamp % 60);
}

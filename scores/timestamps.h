// timestamps.h - the calendar the score records are stamped in.
//
// A record's time is seconds on a calendar of 12 months of 31 days, so that
// newer is larger and a date reads back without a real calendar. Called by
// the records, the score file and the high-score panel. Nothing here fails:
// a date text that cannot be read counts its unreadable parts as 0.
#pragma once

#include <cstdint>
#include <string>

// A calendar of 12 months of 31 days counted in seconds: newer is larger.
int64_t EncodeTimestamp(int year, int month, int day, int hour, int minute, int second);
// Now, or the day of a date text like "08 Dec 2025" at the current time.
int64_t MakeTimestamp(const std::string& dateText);
std::string DateOfTimestamp(int64_t timestamp); // "DD-MM-YYYY"
std::string TimeOfTimestamp(int64_t timestamp); // "HH:MM:SS"

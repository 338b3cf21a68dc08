#pragma once

// The p-System's packed date word of a directory entry: month in bits 0-3, day in bits
// 4-8, year in bits 9-15. How the seven bits of the year are read: p-system-volume-notes.md,
// "Dates".

#include <cstdint>
#include <optional>

namespace volume {

struct P_Date {
    int Year = 0;   // the full year, 1940 to 2039
    int Month = 0;  // 1 to 12
    int Day = 0;    // 1 to the month's last day
};

// The year the seven bits stand for: 40 to 99 and 100 to 127 are 1900 + year, 0 to 39 are
// 2000 + year, as files written by modern tools store 2010 as 10.
int Full_Year(unsigned stored_year);

// The date of a word, or none: a zero word is no date, and a month or day that no
// calendar holds (month 0 or 13, day 0, 30 February) is no date either.
std::optional<P_Date> Decode_Date(uint16_t word);

}  // namespace volume

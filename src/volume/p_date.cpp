#include "volume/p_date.h"

namespace volume {

namespace {

bool Is_Leap_Year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Days_In_Month(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Is_Leap_Year(year) ? 29 : Days[month - 1];
}

}  // namespace

int Full_Year(unsigned stored_year) {
    if (stored_year < 40)
        return 2000 + static_cast<int>(stored_year);
    return 1900 + static_cast<int>(stored_year);
}

std::optional<P_Date> Decode_Date(uint16_t word) {
    if (word == 0)
        return std::nullopt;
    P_Date date;
    date.Month = word & 0x0F;
    date.Day = (word >> 4) & 0x1F;
    date.Year = Full_Year(word >> 9);
    if (date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > Days_In_Month(date.Year, date.Month))
        return std::nullopt;
    return date;
}

}  // namespace volume

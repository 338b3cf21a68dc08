// The date word of a directory entry, and the years its seven bits stand for.
#include "volume/p_date.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t Word(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>(month | day << 4 | year << 9);
}

TEST(Full_Year, Pivots_At_Forty) {
    struct Row {
        unsigned Stored;
        int Year;
    };
    for (const Row& row : {Row{0, 2000}, Row{10, 2010}, Row{11, 2011}, Row{39, 2039}, Row{40, 1940},
                           Row{84, 1984}, Row{99, 1999}, Row{100, 2000}, Row{127, 2027}}) {
        EXPECT_EQ(volume::Full_Year(row.Stored), row.Year) << row.Stored;
    }
}

TEST(Decode_Date, Takes_Only_Days_A_Calendar_Holds) {
    struct Row {
        uint16_t Word;
        bool Valid;
        int Year, Month, Day;
    };
    const Row rows[] = {
        {Word(84, 12, 13), true, 1984, 12, 13},
        {Word(11, 3, 31), true, 2011, 3, 31},
        {Word(96, 2, 29), true, 1996, 2, 29},
        {Word(0, 2, 29), true, 2000, 2, 29},  // 2000 is a leap year
        {Word(100, 1, 1), true, 2000, 1, 1},
        {0, false, 0, 0, 0},
        {Word(84, 0, 13), false, 0, 0, 0},
        {Word(84, 13, 1), false, 0, 0, 0},
        {Word(84, 15, 1), false, 0, 0, 0},
        {Word(84, 5, 0), false, 0, 0, 0},
        {Word(84, 4, 31), false, 0, 0, 0},
        {Word(85, 2, 29), false, 0, 0, 0},
        {Word(84, 2, 30), false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const auto date = volume::Decode_Date(row.Word);
        ASSERT_EQ(date.has_value(), row.Valid) << std::hex << row.Word;
        if (date) {
            EXPECT_EQ(date->Year, row.Year);
            EXPECT_EQ(date->Month, row.Month);
            EXPECT_EQ(date->Day, row.Day);
        }
    }
}

}  // namespace

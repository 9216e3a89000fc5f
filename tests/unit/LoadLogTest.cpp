#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/LoadLog.h"

namespace {

LoadLogTime makeTime(int year, int month, int day, int weekday, int hour, int minute, int second) {
    return {year, month, day, weekday, hour, minute, second};
}

std::string lineFor(unsigned long reason, const LoadLogTime& time) {
    char line[kLoadLogLineSize];
    const std::size_t length = formatLoadLogLine(line, sizeof line, reason, time);
    EXPECT_EQ(length, std::strlen(line));
    return line;
}

TEST(LoadLogTest, NamesEveryLoaderReasonAndAnyOtherCodeAsUnknown) {
    const struct {
        unsigned long reason;
        const char* name;
    } cases[] = {
        {0, "DLL_PROCESS_DETACH"}, {1, "DLL_PROCESS_ATTACH"},   {2, "DLL_THREAD_ATTACH"},
        {3, "DLL_THREAD_DETACH"},  {4, "DLL_PROCESS_VERIFIER"}, {5, "UNKNOWN"},
        {0xFFFFFFFFul, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(loadReasonName(c.reason), c.name) << c.reason;
    }
}

// The day of the month has a leading zero where asctime in some C libraries
// has a blank; the time text is 24 characters and CR LF.
TEST(LoadLogTest, FormatsTheLineWithTheFixedWidthTimeText) {
    const struct {
        unsigned long reason;
        LoadLogTime time;
        const char* line;
    } cases[] = {
        {1, makeTime(2024, 3, 5, 2, 7, 8, 9),
         "DLL_PROCESS_ATTACH DllMain: Tue Mar 05 07:08:09 2024\r\n"},
        {0, makeTime(1999, 12, 31, 5, 23, 59, 59),
         "DLL_PROCESS_DETACH DllMain: Fri Dec 31 23:59:59 1999\r\n"},
        {2, makeTime(2023, 1, 1, 0, 0, 0, 0),
         "DLL_THREAD_ATTACH DllMain: Sun Jan 01 00:00:00 2023\r\n"},
        {3, makeTime(2025, 6, 14, 6, 12, 30, 0),
         "DLL_THREAD_DETACH DllMain: Sat Jun 14 12:30:00 2025\r\n"},
        {9, makeTime(2025, 9, 9, 1, 1, 2, 3), "UNKNOWN DllMain: Mon Sep 09 01:02:03 2025\r\n"},
    };
    for (const auto& c : cases) {
        const std::string line = lineFor(c.reason, c.time);
        EXPECT_EQ(line, c.line);
        const std::string timeText = line.substr(line.find(": ") + 2);
        EXPECT_EQ(timeText.size(), 26u) << timeText;
    }
}

TEST(LoadLogTest, EveryWeekdayAndMonthHasItsThreeLetters) {
    const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        const int weekday = month % 7;
        const std::string line = lineFor(1, makeTime(2020, month, 10, weekday, 10, 10, 10));
        EXPECT_EQ(line.substr(28, 7), std::string(weekdays[weekday]) + " " + months[month - 1]);
    }
}

// The system clock never gives such fields, but the tables must not be read outside.
TEST(LoadLogTest, FieldsOutOfRangeStayInsideTheTablesAndTheBuffer) {
    EXPECT_EQ(lineFor(1, makeTime(2024, 13, 5, 7, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\r\n");
    EXPECT_EQ(lineFor(1, makeTime(2024, 0, 5, -1, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\r\n");

    EXPECT_EQ(lineFor(2, makeTime(10000, 1, 100, 0, 100, 7, 60)),
              "DLL_THREAD_ATTACH DllMain: Sun Jan 100 100:07:60 10000\r\n");
    EXPECT_EQ(formatLoadLogLine(nullptr, 0, 1, makeTime(2024, 3, 5, 2, 7, 8, 9)), 54u);

    char small[12];
    std::memset(small, 'x', sizeof small);
    const std::size_t length = formatLoadLogLine(small, 8, 1, makeTime(2024, 3, 5, 2, 7, 8, 9));
    EXPECT_EQ(length, 54u);
    EXPECT_STREQ(small, "DLL_PRO");
    EXPECT_EQ(small[8], 'x');
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "host/LoadLog.h"

namespace {

std::tm makeTime(int year, int month, int day, int weekday, int hour, int minute, int second) {
    std::tm time = {};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_wday = weekday;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

std::string lineFor(unsigned long reason, const std::tm& time) {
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
// has a blank; the time text is 24 characters and a newline.
TEST(LoadLogTest, FormatsTheLineWithTheFixedWidthTimeText) {
    const struct {
        unsigned long reason;
        std::tm time;
        const char* line;
    } cases[] = {
        {1, makeTime(2024, 3, 5, 2, 7, 8, 9),
         "DLL_PROCESS_ATTACH DllMain: Tue Mar 05 07:08:09 2024\n"},
        {0, makeTime(1999, 12, 31, 5, 23, 59, 59),
         "DLL_PROCESS_DETACH DllMain: Fri Dec 31 23:59:59 1999\n"},
        {2, makeTime(2023, 1, 1, 0, 0, 0, 0),
         "DLL_THREAD_ATTACH DllMain: Sun Jan 01 00:00:00 2023\n"},
        {3, makeTime(2025, 6, 14, 6, 12, 30, 0),
         "DLL_THREAD_DETACH DllMain: Sat Jun 14 12:30:00 2025\n"},
        {9, makeTime(2025, 9, 9, 1, 1, 2, 3), "UNKNOWN DllMain: Mon Sep 09 01:02:03 2025\n"},
    };
    for (const auto& c : cases) {
        const std::string line = lineFor(c.reason, c.time);
        EXPECT_EQ(line, c.line);
        const std::string timeText = line.substr(line.find(": ") + 2);
        EXPECT_EQ(timeText.size(), 25u) << timeText;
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

// localtime never gives such fields, but the tables must not be read outside.
TEST(LoadLogTest, FieldsOutOfRangeStayInsideTheTablesAndTheBuffer) {
    EXPECT_EQ(lineFor(1, makeTime(2024, 13, 5, 7, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\n");
    EXPECT_EQ(lineFor(1, makeTime(2024, 0, 5, -1, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\n");

    char small[12];
    std::memset(small, 'x', sizeof small);
    const std::size_t length = formatLoadLogLine(small, 8, 1, makeTime(2024, 3, 5, 2, 7, 8, 9));
    EXPECT_EQ(length, 53u);
    EXPECT_STREQ(small, "DLL_PRO");
    EXPECT_EQ(small[8], 'x');
}

}  // namespace

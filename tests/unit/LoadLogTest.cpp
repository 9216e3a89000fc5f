/*
 * Pins down the exact bytes of the log line that formatLoadLogLine builds from a load reason and a
 * broken-down time. Tests that need the whole text go through lineFor, which supplies a buffer of
 * kLoadLogLineSize, checks the returned length against the text and hands the text back as a
 * string. The last test also calls the formatter directly, with no buffer and with one too short,
 * where the returned length and the stored text differ.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/LoadLog.h"

namespace {

// The weekday sits between day and hour, and since all seven are plain ints, a swapped pair still
// compiles. Months count from 1 and weekdays from 0 for Sunday, so 3 and 2 come out as "Tue Mar".
LoadLogTime makeTime(int year, int month, int day, int weekday, int hour, int minute, int second) {
    return {year, month, day, weekday, hour, minute, second};
}

std::string lineFor(unsigned long reason, const LoadLogTime& time) {
    char line[kLoadLogLineSize];
    const std::size_t length = formatLoadLogLine(line, sizeof line, reason, time);
    // The length leaves out the terminating zero. Equality also shows that nothing was cut off,
    // because a cut line still returns its full length.
    EXPECT_EQ(length, std::strlen(line));
    return line;
}

TEST(LoadLogTest, NamesEveryLoaderReasonAndAnyOtherCodeAsUnknown) {
    // 5 is the first code past the named ones and 0xFFFFFFFF the largest of 32 bits, so a lookup
    // without an upper bound would fail here.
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
        // The first ": " is the one after DllMain, as the colons inside the time are followed by
        // digits. What remains is 24 characters of time plus CR LF, hence 26.
        const std::string timeText = line.substr(line.find(": ") + 2);
        EXPECT_EQ(timeText.size(), 26u) << timeText;
    }
}

// A day of every month of 2021, together on every weekday, with the line
// each must give (the time text as the C library's asctime writes it, with
// a zero in place of a leading blank).
TEST(LoadLogTest, EveryWeekdayAndMonthOfRealDates) {
    // The reason and the time of day stay the same, so a failing row points at its month or
    // weekday name.
    const struct {
        LoadLogTime time;
        const char* line;
    } cases[] = {
        {makeTime(2021, 1, 4, 1, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Mon Jan 04 13:45:07 2021\r\n"},
        {makeTime(2021, 2, 9, 2, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Tue Feb 09 13:45:07 2021\r\n"},
        {makeTime(2021, 3, 17, 3, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Wed Mar 17 13:45:07 2021\r\n"},
        {makeTime(2021, 4, 22, 4, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Thu Apr 22 13:45:07 2021\r\n"},
        {makeTime(2021, 5, 28, 5, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Fri May 28 13:45:07 2021\r\n"},
        {makeTime(2021, 6, 5, 6, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Sat Jun 05 13:45:07 2021\r\n"},
        {makeTime(2021, 7, 11, 0, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Sun Jul 11 13:45:07 2021\r\n"},
        {makeTime(2021, 8, 2, 1, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Mon Aug 02 13:45:07 2021\r\n"},
        {makeTime(2021, 9, 14, 2, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Tue Sep 14 13:45:07 2021\r\n"},
        {makeTime(2021, 10, 20, 3, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Wed Oct 20 13:45:07 2021\r\n"},
        {makeTime(2021, 11, 25, 4, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Thu Nov 25 13:45:07 2021\r\n"},
        {makeTime(2021, 12, 31, 5, 13, 45, 7),
         "DLL_PROCESS_ATTACH DllMain: Fri Dec 31 13:45:07 2021\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineFor(1, c.time), c.line);
    }
}

// The system clock never gives such fields, but the tables must not be read outside.
TEST(LoadLogTest, FieldsOutOfRangeStayInsideTheTablesAndTheBuffer) {
    // 13 and 7 lie just past the last month and weekday; the next call takes 0 and -1, just below
    // the first ones.
    EXPECT_EQ(lineFor(1, makeTime(2024, 13, 5, 7, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\r\n");
    EXPECT_EQ(lineFor(1, makeTime(2024, 0, 5, -1, 1, 2, 3)),
              "DLL_PROCESS_ATTACH DllMain: ??? ??? 05 01:02:03 2024\r\n");

    // Numbers wider than their field are written in full, not cut, so this line grows to 56
    // characters and must still fit kLoadLogLineSize.
    EXPECT_EQ(lineFor(2, makeTime(10000, 1, 100, 0, 100, 7, 60)),
              "DLL_THREAD_ATTACH DllMain: Sun Jan 100 100:07:60 10000\r\n");
    // With no buffer the call just measures: 18 for the reason name, 10 for " DllMain: ", 24 for
    // the time and 2 for CR LF make 54.
    EXPECT_EQ(formatLoadLogLine(nullptr, 0, 1, makeTime(2024, 3, 5, 2, 7, 8, 9)), 54u);

    // The array is larger than the size passed below, so a write past that size lands in known 'x'
    // bytes.
    char small[12];
    std::memset(small, 'x', sizeof small);
    const std::size_t length = formatLoadLogLine(small, 8, 1, makeTime(2024, 3, 5, 2, 7, 8, 9));
    EXPECT_EQ(length, 54u);
    // Of the 8 bytes allowed, 7 hold text and the last one the terminating zero.
    EXPECT_STREQ(small, "DLL_PRO");
    EXPECT_EQ(small[8], 'x');
}

}  // namespace

/*
 * Checks the date texts the models build, with the virtual clock pinned to noon on Wednesday 14
 * January 2015 and the device set to British English in London, which is on UTC in January, so the
 * +0000 dates below are local times. prettyFormatDate picks today, yesterday, a weekday name or a
 * day and month. relativeFormat picks the largest whole unit back in time. DateCalculator counts
 * calendar days, and the tests set them against elapsed days.
 */
#include "Zorvik/Models/PrettyDate.h"
#include "Zorvik/Models/DateCalculator.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "platform/foundation/DeviceEnvironment.h"
#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::foundation::Date;

// Parses a server date string and dereferences the result, so each text below must be one that
// api::fromServerDateString accepts.
Date serverDate(const char* text)
{
    return *api::fromServerDateString(text);
}

class PrettyDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wednesday 14 January 2015, 12:00 in London.
        platform::foundation::mainQueue().useVirtualClock(serverDate("2015-01-14T12:00:00.000+0000"));
    }

    // Sets the locale and time zone for each test's lifetime; a test may stack another
    // ScopedDeviceEnvironment over it, as the German test does.
    platform::foundation::ScopedDeviceEnvironment device { "en_GB", "Europe/London" };
};

TEST_F(PrettyDateTest, FriendlyDates)
{
    struct Case {
        const char* date;
        const char* text;
    };
    // A weekday name covers less than a week back. 7 January 13:00 is 6 days 23 hours before now
    // and gives Wednesday, while 12:00 that day, exactly 7 days back, falls to the day-and-month
    // form. A later date this week also gets its name.
    const Case cases[] = {
        { "2015-01-14T23:59:00.000+0000", "today" },
        { "2015-01-14T00:00:00.000+0000", "today" },
        { "2015-01-13T23:59:59.000+0000", "yesterday" },
        { "2015-01-13T00:00:00.000+0000", "yesterday" },
        { "2015-01-12T23:59:00.000+0000", "Monday" },
        { "2015-01-07T13:00:00.000+0000", "Wednesday" },
        { "2015-01-07T12:00:00.000+0000", "07 January" },
        { "2014-03-04T09:00:00.000+0000", "04 March" },
        { "2015-01-16T09:00:00.000+0000", "Friday" },
    };
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(date);
        EXPECT_EQ(prettyFormatDate(serverDate(date)), text);
    }
}

TEST_F(PrettyDateTest, NamesFollowTheDeviceLocale)
{
    platform::foundation::ScopedDeviceEnvironment german("de_DE", "Europe/London");
    EXPECT_EQ(prettyFormatDate(serverDate("2015-01-12T09:00:00.000+0000")), "Montag");
    EXPECT_EQ(prettyFormatDate(serverDate("2014-03-04T09:00:00.000+0000")), "04 März");
}

TEST_F(PrettyDateTest, RelativeTextTakesTheLargestWholeUnit)
{
    struct Case {
        const char* date;
        const char* text;
    };
    // Ages are measured back from noon on 14 January 2015. 2013-11-14 is 14 months back and gives
    // 1 year, and 2015-01-06 is 8 days back and gives 1 week. A date 5 hours back gives no text,
    // and so does a future date.
    const Case cases[] = {
        { "2013-11-14T12:00:00.000+0000", "1 year" },
        { "2012-12-01T12:00:00.000+0000", "2 years" },
        { "2014-10-14T12:00:00.000+0100", "3 months" },
        { "2015-01-06T12:00:00.000+0000", "1 week" },
        { "2015-01-11T12:00:00.000+0000", "3 days" },
        { "2015-01-13T12:00:00.000+0000", "1 day" },
        { "2015-01-14T07:00:00.000+0000", "" },
        { "2015-01-20T12:00:00.000+0000", "" },
    };
    for (const auto& [date, text] : cases) {
        SCOPED_TRACE(date);
        EXPECT_EQ(relativeFormat(serverDate(date)), text);
    }
}

TEST_F(PrettyDateTest, PluralFromTwo)
{
    // Only counts of two or more get the plural s, so zero stays singular.
    EXPECT_EQ(formatPlural("day", 0), "0 day");
    EXPECT_EQ(formatPlural("day", 1), "1 day");
    EXPECT_EQ(formatPlural("week", 2), "2 weeks");
    EXPECT_EQ(formatPlural("year", 11), "11 years");
}

TEST_F(PrettyDateTest, CalendarDaysAgainstElapsedDays)
{
    struct Case {
        const char* from;
        const char* to;
        std::int64_t calendarDays;
        std::int64_t elapsedDays;
    };
    // 23:59 to 00:01 the next day crosses one midnight but only two minutes pass, so the calendar
    // count is 1 and the elapsed count 0; swapped, the calendar count turns to -1 while elapsed
    // stays 0.
    const Case cases[] = {
        { "2015-01-13T23:59:00.000+0000", "2015-01-14T00:01:00.000+0000", 1, 0 },
        { "2015-01-14T00:01:00.000+0000", "2015-01-13T23:59:00.000+0000", -1, 0 },
        { "2015-01-14T00:00:00.000+0000", "2015-01-14T23:59:00.000+0000", 0, 0 },
        // 23 and 25 hours across the changes of 29 March and 25 October 2026 still make one day.
        { "2026-03-28T12:00:00.000+0000", "2026-03-29T12:00:00.000+0100", 1, 1 },
        { "2026-10-24T23:30:00.000+0100", "2026-10-26T00:10:00.000+0000", 2, 1 },
    };
    for (const auto& [from, to, calendarDays, elapsedDays] : cases) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        EXPECT_EQ(
            DateCalculator::daysBetweenCalendarDatesFrom(serverDate(from), serverDate(to)), calendarDays);
        EXPECT_EQ(
            DateCalculator::getDifferenceBetweenDatesIncludingTimeFrom(serverDate(from), serverDate(to)),
            elapsedDays);
    }
}

}
}

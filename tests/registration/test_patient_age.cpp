/*
 * Tests PatientAge, the form functions UmurTahun, UmurBulan and UmurHari, ageGroup and
 * fillAgeLabels against fixed dates. One table of birth texts and reference times pins years,
 * months, days and group, and checks that PatientAge and the form functions agree. A second table
 * lists birth texts that give no age and empty texts. A third pins the group at each boundary from
 * years, months and days alone, and the last tests drive fillAgeLabels through a fixed clock.
 */
#include "platform/sys/Environment.h"
#include "registration/PatientAge.h"
#include "registration_fixture.h"

#include <gtest/gtest.h>

using namespace registration;

namespace {

// References default to 10:00, so a birth at 08:30 that day is age zero and one at 11:00 lies in
// the future.
QDateTime at(int y, int m, int d, int hour = 10) {
    return QDateTime(QDate(y, m, d), QTime(hour, 0));
}

struct AgeCase {
    const char* name;
    QString birth;
    QDateTime reference;
    int years, months, days;
    QString group;
};

// gtest prints a failing parameter with PrintTo, so only the case name appears.
void PrintTo(const AgeCase& c, std::ostream* os) {
    *os << c.name;
}

class AgeCases : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeCases, YearsMonthsDaysAndGroup) {
    const AgeCase& c = GetParam();
    const PatientAge age = PatientAge::at(c.reference, c.birth);
    ASSERT_TRUE(age.known());
    EXPECT_EQ(age.years(), c.years);
    EXPECT_EQ(age.months(), c.months);
    EXPECT_EQ(age.days(), c.days);
    EXPECT_EQ(age.group(), c.group);
    // The form's functions give the same texts.
    const QDateTime birth = birthFromText(c.birth);
    EXPECT_EQ(UmurTahun(c.reference, birth), QString::number(c.years));
    EXPECT_EQ(UmurBulan(c.reference, birth), QString::number(c.months));
    EXPECT_EQ(UmurHari(c.reference, birth), QString::number(c.days));
}

// When the reference day falls before the birth day, the expected days add the birth month's
// length and drop a month: 2023-03-15 to 2024-03-10 is 10 − 15 + 31 = 26 days and 11 months, and
// 2020-02-29 to 2024-02-28 is 28 − 29 + 29 = 28 days, 3 years 11 months.
INSTANTIATE_TEST_SUITE_P(
    Age, AgeCases,
    ::testing::Values(
        AgeCase{"bornToday", QStringLiteral("2024-09-20"), at(2024, 9, 20), 0, 0, 0, QStringLiteral("1")},
        AgeCase{"bornEarlierToday", QStringLiteral("2024-09-20 08:30:00"), at(2024, 9, 20), 0, 0, 0,
                QStringLiteral("1")},
        AgeCase{"sevenDays", QStringLiteral("2024-09-13"), at(2024, 9, 20), 0, 0, 7, QStringLiteral("1")},
        AgeCase{"eightDays", QStringLiteral("2024-09-12"), at(2024, 9, 20), 0, 0, 8, QStringLiteral("2")},
        AgeCase{"dayShortOfMonth", QStringLiteral("2024-01-15"), at(2024, 2, 14), 0, 0, 30,
                QStringLiteral("2")},
        AgeCase{"yearNotCompleted", QStringLiteral("2023-03-15"), at(2024, 3, 10), 0, 11, 26,
                QStringLiteral("3")},
        AgeCase{"leapBirthBeforeBirthday", QStringLiteral("2020-02-29"), at(2024, 2, 28), 3, 11, 28,
                QStringLiteral("4")},
        AgeCase{"leapBirthOnLeapDay", QStringLiteral("2020-02-29"), at(2024, 2, 29), 4, 0, 0,
                QStringLiteral("4")},
        AgeCase{"leapBirthDayAfter", QStringLiteral("2020-02-29"), at(2024, 3, 1), 4, 0, 1,
                QStringLiteral("4")},
        AgeCase{"leapBirthCommonYear", QStringLiteral("2020-02-29"), at(2025, 3, 1), 5, 0, 1,
                QStringLiteral("5")},
        AgeCase{"endOfJanuaryToMarch", QStringLiteral("2024-01-31"), at(2024, 3, 1), 0, 1, 1,
                QStringLiteral("3")},
        AgeCase{"endOfJanuaryToEndOfFebruary", QStringLiteral("2023-01-31"), at(2023, 2, 28), 0, 0, 28,
                QStringLiteral("2")},
        AgeCase{"newYearEveDayShort", QStringLiteral("2023-12-31"), at(2024, 1, 30), 0, 0, 30,
                QStringLiteral("2")},
        AgeCase{"newYearEveMonth", QStringLiteral("2023-12-31"), at(2024, 1, 31), 0, 1, 0,
                QStringLiteral("3")},
        AgeCase{"birthdayToday", QStringLiteral("1980-09-20"), at(2024, 9, 20), 44, 0, 0,
                QStringLiteral("8")},
        AgeCase{"birthdayTomorrow", QStringLiteral("1979-09-21"), at(2024, 9, 20), 44, 11, 29,
                QStringLiteral("8")},
        AgeCase{"fortyFiveToday", QStringLiteral("1979-09-20"), at(2024, 9, 20), 45, 0, 0,
                QStringLiteral("9")},
        AgeCase{"elderly", QStringLiteral("1950-01-01"), at(2024, 9, 20), 74, 8, 19, QStringLiteral("12")}));

class NoAgeCases : public ::testing::TestWithParam<const char*> {};

TEST_P(NoAgeCases, GiveEmptyTexts) {
    const QString birth = QString::fromLatin1(GetParam());
    const QDateTime reference = at(2024, 9, 20);
    const PatientAge age = PatientAge::at(reference, birth);
    EXPECT_FALSE(age.known());
    EXPECT_EQ(age.yearsText(), QString());
    EXPECT_EQ(age.monthsText(), QString());
    EXPECT_EQ(age.daysText(), QString());
    EXPECT_EQ(age.group(), QString());
    EXPECT_EQ(UmurTahun(reference, birthFromText(birth)), QString());
    EXPECT_EQ(UmurBulan(reference, birthFromText(birth)), QString());
    EXPECT_EQ(UmurHari(reference, birthFromText(birth)), QString());
}

// Besides the commented cases, an empty text, an impossible 30 February and day-first order give
// no age either.
INSTANTIATE_TEST_SUITE_P(Age, NoAgeCases,
                         ::testing::Values("2024-09-21",          // tomorrow
                                           "2030-01-01",          // far future
                                           "2024-09-20 11:00:00", // later today than the clock
                                           "0000-00-00",          // no birth date recorded
                                           "", "2023-02-30", "20-09-2024"));

struct GroupCase {
    int years, months, days;
    const char* group;
};

class GroupBoundaries : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupBoundaries, Group) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(ageGroup(c.years, c.months, c.days), QString::fromLatin1(c.group))
        << c.years << "y " << c.months << "m " << c.days << "d";
}

// The pinned boundaries are up to 7 days for 1, 8 days to under a month for 2, and under a year
// for 3. Years 1–4, 5–9, 10–14, 15–19, 20–44, 45–54, 55–59 and 60–69 give 4 through 11, and 70 or
// more gives 12.
INSTANTIATE_TEST_SUITE_P(
    Age, GroupBoundaries,
    ::testing::Values(GroupCase{0, 0, 0, "1"}, GroupCase{0, 0, 7, "1"}, GroupCase{0, 0, 8, "2"},
                      GroupCase{0, 0, 30, "2"}, GroupCase{0, 1, 0, "3"}, GroupCase{0, 11, 30, "3"},
                      GroupCase{1, 0, 0, "4"}, GroupCase{4, 11, 30, "4"}, GroupCase{5, 0, 0, "5"},
                      GroupCase{9, 11, 30, "5"}, GroupCase{10, 0, 0, "6"}, GroupCase{14, 11, 30, "6"},
                      GroupCase{15, 0, 0, "7"}, GroupCase{19, 11, 30, "7"}, GroupCase{20, 0, 0, "8"},
                      GroupCase{44, 11, 30, "8"}, GroupCase{45, 0, 0, "9"}, GroupCase{54, 11, 30, "9"},
                      GroupCase{55, 0, 0, "10"}, GroupCase{59, 11, 30, "10"}, GroupCase{60, 0, 0, "11"},
                      GroupCase{69, 11, 30, "11"}, GroupCase{70, 0, 0, "12"}, GroupCase{120, 5, 3, "12"}));

platform::Clock fixedClock(const QDateTime& now) {
    platform::Clock clock;
    // The lambda holds its own copy of now, so the clock returns that instant on every call.
    clock.now = [now] { return now; };
    return clock;
}

TEST(AgeGroupStep, FillsLabelsFromTheWorkstationClock) {
    AgeLabels labels;
    const QDateTime birth = birthFromText(QStringLiteral("2023-03-15"));
    // An empty return means success: 2023-03-15 at 2024-03-10 is 0 years, 11 months, 26 days,
    // group 3.
    EXPECT_EQ(fillAgeLabels(fixedClock(at(2024, 3, 10)), birth, labels), QString());
    EXPECT_EQ(labels.lbl_tahungrouppage, QStringLiteral("0"));
    EXPECT_EQ(labels.lbl_bulangrouppage, QStringLiteral("11"));
    EXPECT_EQ(labels.lbl_harigrouppage, QStringLiteral("26"));
    EXPECT_EQ(labels.lbl_groupage_id, QStringLiteral("3"));

    // A later clock, a later age.
    EXPECT_EQ(fillAgeLabels(fixedClock(at(2029, 3, 15)), birth, labels), QString());
    EXPECT_EQ(labels.lbl_tahungrouppage, QStringLiteral("6"));
    EXPECT_EQ(labels.lbl_groupage_id, QStringLiteral("5"));
}

TEST(AgeGroupStep, WithoutAnAgeReportsAndLeavesNoStaleGroup) {
    const platform::Clock clock = fixedClock(at(2024, 9, 20));
    for (const QString& text : {QStringLiteral("2024-09-21"), QStringLiteral("0000-00-00")}) {
        // The labels start with a previous patient's values so the test can see that each one is
        // cleared.
        AgeLabels labels{QStringLiteral("40"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8")};
        // A future birth and a zero date both fail with the default prefix 'error is: ' followed
        // by the same message.
        EXPECT_EQ(fillAgeLabels(clock, birthFromText(text), labels),
                  QStringLiteral("error is: '' is not a valid integer value"))
            << text.toStdString();
        EXPECT_EQ(labels.lbl_tahungrouppage, QString());
        EXPECT_EQ(labels.lbl_bulangrouppage, QString());
        EXPECT_EQ(labels.lbl_harigrouppage, QString());
        // The previous patient's group must not reach this patient's visit.
        EXPECT_EQ(labels.lbl_groupage_id, QString());
    }
    AgeLabels labels;
    // A null birth also fails, and the last argument replaces the default prefix.
    EXPECT_EQ(fillAgeLabels(clock, QDateTime(), labels, QStringLiteral("error umur: ")),
              QStringLiteral("error umur: '' is not a valid integer value"));
}

} // namespace

/*
 * Computes a patient's age at a moment as completed years, months past the years and days past the
 * months, gives the forms' texts and an age group, and parses the database's birth text. Each
 * entry first checks the pair through hasAge. Only then are the three counts taken, from the
 * calendar dates alone. fillAgeLabels converts its texts back to numbers for the group, so a
 * missing age ends the step through the conversion error.
 */
#include "registration/PatientAge.h"
#include "platform/db/DatabaseError.h"
#include "platform/sys/Environment.h"

#include <QDate>

namespace registration {

namespace {

bool hasAge(const QDateTime& reference, const QDateTime& birth) {
    // Compared as full date-times: a birth at 10:00 against a reference at 09:00 on the same day
    // gives no age, though the dates are equal.
    return birth.isValid() && reference.isValid() && birth <= reference;
}

// Months between the two months of the year, 0..11, ignoring the days.
int monthDifference(const QDate& reference, const QDate& birth) {
    const int m = reference.month() - birth.month();
    return m >= 0 ? m : m + 12;
}

// Drops a year when the birth month is still ahead, or when it is the same month and the birth day
// is still ahead: birth 2000-05-20 at 2024-05-10 gives 24 - 1 = 23.
int yearsBetween(const QDate& r, const QDate& b) {
    int y = r.year() - b.year();
    if (r.month() < b.month())
        --y;
    if (r.day() < b.day() && monthDifference(r, b) == 0)
        --y;
    return y;
}

// An earlier day costs a month, and the -1 this gives in the birth month wraps to 11, matching the
// year yearsBetween dropped: birth 2000-05-20 at 2024-05-10 gives 11.
int monthsBetween(const QDate& r, const QDate& b) {
    int m = monthDifference(r, b);
    if (r.day() < b.day())
        --m;
    return m < 0 ? 11 : m;
}

// The days borrowed from the birth month, not from the month before the
// reference date.
int daysBetween(const QDate& r, const QDate& b) {
    if (r.day() >= b.day())
        return r.day() - b.day();
    // Example: birth 2000-02-20 (a 29-day February) with a reference day of 10 gives 29 - 20 + 10
    // = 19.
    return QDate(b.year(), b.month(), 1).daysInMonth() - b.day() + r.day();
}

} // namespace

QString UmurTahun(const QDateTime& reference, const QDateTime& birth) {
    if (!hasAge(reference, birth))
        return QString();
    return QString::number(yearsBetween(reference.date(), birth.date()));
}

QString UmurBulan(const QDateTime& reference, const QDateTime& birth) {
    if (!hasAge(reference, birth))
        return QString();
    return QString::number(monthsBetween(reference.date(), birth.date()));
}

QString UmurHari(const QDateTime& reference, const QDateTime& birth) {
    if (!hasAge(reference, birth))
        return QString();
    return QString::number(daysBetween(reference.date(), birth.date()));
}

QString ageGroup(int years, int months, int days) {
    // Under a year: a month or more is group 3, otherwise 0..7 days is group 1 and 8 or more is
    // group 2.
    if (years <= 0) {
        if (months >= 1)
            return QStringLiteral("3");
        return days <= 7 ? QStringLiteral("1") : QStringLiteral("2");
    }
    struct Band {
        int upTo;
        const char* group;
    };
    static constexpr Band bands[] = {{4, "4"},  {9, "5"},  {14, "6"},  {19, "7"},
                                     {44, "8"}, {54, "9"}, {59, "10"}, {69, "11"}};
    // Bands rise, so the first bound at or above the years wins: 30 years gives "8", and above 69
    // falls through to "12".
    for (const Band& band : bands)
        if (years <= band.upTo)
            return QString::fromLatin1(band.group);
    return QStringLiteral("12");
}

QDateTime birthFromText(const QString& text) {
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QDateTime();
    // The time is read after the separator at the eleventh character; an unreadable time keeps the
    // date at midnight rather than losing the birth.
    if (text.size() > 10) {
        const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            return QDateTime(date, time);
    }
    return QDateTime(date, QTime(0, 0));
}

PatientAge PatientAge::at(const QDateTime& reference, const QDateTime& birth) {
    PatientAge age;
    if (!hasAge(reference, birth))
        return age;
    age.m_known = true;
    age.m_years = yearsBetween(reference.date(), birth.date());
    age.m_months = monthsBetween(reference.date(), birth.date());
    age.m_days = daysBetween(reference.date(), birth.date());
    return age;
}

PatientAge PatientAge::at(const QDateTime& reference, const QString& birthText) {
    return at(reference, birthFromText(birthText));
}

QString PatientAge::yearsText() const {
    return m_known ? QString::number(m_years) : QString();
}

QString PatientAge::monthsText() const {
    return m_known ? QString::number(m_months) : QString();
}

QString PatientAge::daysText() const {
    return m_known ? QString::number(m_days) : QString();
}

QString PatientAge::group() const {
    return m_known ? ageGroup(m_years, m_months, m_days) : QString();
}

QString fillAgeLabels(const platform::Clock& clock, const QDateTime& birth, AgeLabels& labels,
                      const QString& errorPrefix) {
    labels.lbl_tahungrouppage = UmurTahun(clock.now(), birth);
    labels.lbl_bulangrouppage = UmurBulan(clock.now(), birth);
    labels.lbl_harigrouppage = UmurHari(clock.now(), birth);
    // An empty text, no age, makes the conversion throw before ageGroup runs.
    try {
        const int y = platform::toInt(labels.lbl_tahungrouppage);
        const int m = platform::toInt(labels.lbl_bulangrouppage);
        const int d = platform::toInt(labels.lbl_harigrouppage);
        labels.lbl_groupage_id = ageGroup(y, m, d);
    } catch (const platform::ConversionError& e) {
        // No age: the visit gets no group rather than the previous patient's.
        labels.lbl_groupage_id.clear();
        return errorPrefix + e.text();
    }
    return QString();
}

} // namespace registration

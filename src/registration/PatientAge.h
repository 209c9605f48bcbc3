#pragma once

#include <QDateTime>
#include <QString>

namespace platform {
struct Clock;
}

namespace registration {

// The age functions of the registration forms. Each compares the birth with
// the reference as full date-times and returns an empty text when the birth
// is later (or unknown: an invalid birth); otherwise a plain decimal text.
QString UmurTahun(const QDateTime& reference, const QDateTime& birth); // completed years
QString UmurBulan(const QDateTime& reference, const QDateTime& birth); // months past the years, 0..11
QString UmurHari(const QDateTime& reference, const QDateTime& birth);  // days past the months, 0..30

// Age group "1".."12" of an age: newborns by days, infants by months, then
// bands of years.
QString ageGroup(int years, int months, int days);

// Birth date as the database sends it: "yyyy-mm-dd", optionally followed by a
// time. "0000-00-00", an empty text or anything that is no date gives an
// invalid date-time: no birth date.
QDateTime birthFromText(const QString& text);

// A patient's age at one moment, in completed years, months and days.
class PatientAge {
public:
    // No age: the birth is unknown or later than the reference.
    PatientAge() = default;
    static PatientAge at(const QDateTime& reference, const QDateTime& birth);
    static PatientAge at(const QDateTime& reference, const QString& birthText);

    bool known() const { return m_known; }
    int years() const { return m_years; }
    int months() const { return m_months; }
    int days() const { return m_days; }

    // The texts the forms hold; empty when there is no age.
    QString yearsText() const;
    QString monthsText() const;
    QString daysText() const;
    QString group() const;

private:
    bool m_known = false;
    int m_years = 0;
    int m_months = 0;
    int m_days = 0;
};

// The hidden labels the age-group step fills.
struct AgeLabels {
    QString lbl_tahungrouppage;
    QString lbl_bulangrouppage;
    QString lbl_harigrouppage;
    QString lbl_groupage_id;
};

// The age-group step of the registration chain: fills the labels from the
// birth and the workstation's clock. Without an age (birth later than now or
// unknown) the three age labels and the group become empty, and the step
// returns the message to show: errorPrefix followed by the conversion error
// of the empty text. Returns an empty text when there is nothing to show.
QString fillAgeLabels(const platform::Clock& clock, const QDateTime& birth, AgeLabels& labels,
                      const QString& errorPrefix = QStringLiteral("error is: "));

} // namespace registration

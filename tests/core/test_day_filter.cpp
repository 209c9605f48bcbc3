/*
 * Tests that core::withDayPrefix adds an index-friendly twin to each day filter in a SQL template,
 * and that core::serviceLogDayCondition and core::serviceLogHasDayColumn build and detect the
 * service log's day condition. The first tests render text through a Connection that never
 * connects, so they need no server. DayTwinsTest fills a TestDatabase with rows on, around and
 * almost on one day. For each production statement it strips the added conditions with
 * withoutTwins, then checks that both versions select the same rows, or leave the same rows after
 * a write that is undone each time.
 */
#include "core/CallStatements.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "registration/MirroredInserts.h"
#include "registration/QueueNumbering.h"
#include "registration/UnattendedVisit.h"
#include "registration/VisitWrites.h"
#include "support/HealthCentre.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The expectations show the rule: a SUBSTRING(...,1,10) filter on TanggalFingger gains a LIKE
// prefix. The same filter on another column, or a "%1%%" LIKE on tanggal or waktu_datang, gains a
// half-open range from the day to the next day. Every other filter is unchanged.
TEST(DayFilter, EveryDayFilterGetsTheEquivalentIndexCondition) {
    struct Case {
        QString templ;
        QString date;
        // The trailing %% in a template comes out of sqlText as a single %, as the LIKE cases
        // show.
        QString expected; // after sqlText with the date as %1
    };
    const Case cases[] = {
        {"select 1 from t where kode=\"%1\"", "2026-12-12", "select 1 from t where kode=\"2026-12-12\""},
        {"where substring(TanggalFingger,1,10)=\"%1\" and x=1", "2026-12-12",
         "where substring(TanggalFingger,1,10)=\"2026-12-12\" and TanggalFingger like \"2026-12-12%\" and "
         "x=1"},
        {"where substring(finger_unit.TanggalFingger,1,10) = \"%1\"", "2026-12-12",
         "where substring(finger_unit.TanggalFingger,1,10) = \"2026-12-12\" and finger_unit.TanggalFingger "
         "like "
         "\"2026-12-12%\""},
        {"WHERE SUBSTRING(TanggalFingger,1,10)=\"%1\" or substring(tanggalfingger,1,10)=\"%1\"", "2026-12-12",
         "WHERE SUBSTRING(TanggalFingger,1,10)=\"2026-12-12\" and TanggalFingger like \"2026-12-12%\" or "
         "substring(tanggalfingger,1,10)=\"2026-12-12\" and tanggalfingger like \"2026-12-12%\""},
        // A date that is not one still matches only itself.
        {"where substring(TanggalFingger,1,10)=\"%1\"", "20%_\"x",
         "where substring(TanggalFingger,1,10)=\"20%_\\\"x\" and TanggalFingger like \"20\\\\%\\\\_\\\"x%\""},
        // DATE and DATETIME columns get the day's range, across month, year and leap day.
        {"where kode=\"a\" and tanggal like \"%1%%\" and nama=\"b\"", "2024-12-31",
         "where kode=\"a\" and tanggal like \"2024-12-31%\" and tanggal >= \"2024-12-31\" and tanggal < "
         "\"2025-01-01\" and nama=\"b\""},
        {"where histories.waktu_datang LIKE \"%1%%\" limit 1", "2024-02-28",
         "where histories.waktu_datang LIKE \"2024-02-28%\" and histories.waktu_datang >= \"2024-02-28\" and "
         "histories.waktu_datang < \"2024-02-29\" limit 1"},
        {"WHERE Unit=\"x\" AND SUBSTRING(Tanggal,1,10)=\"%1\" order by kode", "2024-09-30",
         "WHERE Unit=\"x\" AND SUBSTRING(Tanggal,1,10)=\"2024-09-30\" and Tanggal >= \"2024-09-30\" and "
         "Tanggal "
         "< \"2024-10-01\" order by kode"},
        // No range for a text that is no date: the filter alone decides (it matches no DATE value).
        {"where tanggal like \"%1%%\"", "2024-09-2_", "where tanggal like \"2024-09-2_%\""},
        {"where tanggal like \"%1%%\"", "2024-9-20", "where tanggal like \"2024-9-20%\""},
        // Other LIKE filters are left alone.
        {"where loket like \"%1%%\" or nama like \"%%%1%%\" or TanggalFingger like \"%1%%\"", "2024-09-20",
         "where loket like \"2024-09-20%\" or nama like \"%2024-09-20%\" or TanggalFingger like "
         "\"2024-09-20%\""},
    };
    // Both withDayPrefix and sqlText are expected to produce text from a Connection that is never
    // connected.
    platform::Connection closed;
    for (const Case& c : cases) {
        // The trace names the failing template, since every case runs in one test.
        SCOPED_TRACE(c.templ.toStdString());
        // withDayPrefix sees the date only to decide on a range, while %1 stays a placeholder that
        // sqlText fills afterwards. So quotes, % and _ in the date get escaped in the added LIKE:
        // the odd-date case expects \" and \\% in it.
        EXPECT_EQ(platform::sqlText(closed, core::withDayPrefix(closed, c.templ, c.date), {c.date}),
                  c.expected);
    }
}

// The service log's day is a range of its DATETIME column, followed by the
// upgrade's day column only where the site has it.
TEST(DayFilter, ServiceLogDayIsTheRangeAndTheDayColumnWhereThereIsOne) {
    platform::Connection closed;
    const auto condition = [&closed](bool dayColumn) {
        // No placeholders remain in the condition, so sqlText gets an empty list and only renders
        // it.
        return platform::sqlText(
            closed, core::serviceLogDayCondition(closed, QStringLiteral("e"), "2024-02-29", dayColumn), {});
    };
    // The range's upper end is the next day, computed across the end of February in a leap year.
    EXPECT_EQ(condition(false),
              QStringLiteral(" and e.tanggal >= \"2024-02-29\" and e.tanggal < \"2024-03-01\""));
    EXPECT_EQ(condition(true),
              QStringLiteral(" and e.tanggal >= \"2024-02-29\" and e.tanggal < \"2024-03-01\" and "
                             "e.hari = \"2024-02-29\""));
    // A day that does not exist yields an empty condition whatever the day-column flag, so a
    // caller appends nothing.
    for (const bool dayColumn : {false, true})
        EXPECT_EQ(core::serviceLogDayCondition(closed, QStringLiteral("e"), QStringLiteral("2024-02-30"),
                                               dayColumn),
                  QString());
}

// The day column counts where db/upgrade.sql added it; not on a site's tables
// without it, nor where a site has a column of that name of its own.
TEST(DayFilter, TheLogsDayColumnIsTheUpgradesOnly) {
    testing_support::TestDatabase upgraded;
    EXPECT_TRUE(core::serviceLogHasDayColumn(upgraded.admin()));
    // This database is built without the site upgrade, so it lacks the upgrade's day column.
    testing_support::TestDatabase plain(testing_support::withoutSiteUpgrade());
    EXPECT_FALSE(core::serviceLogHasDayColumn(plain.admin()));
    // A column with the same name and type, added by hand, must still not count. The check
    // therefore tells the upgrade's column apart from a look-alike.
    plain.exec(QStringLiteral("alter table finger_laporan add column hari varchar(10) not null default ''"));
    EXPECT_FALSE(core::serviceLogHasDayColumn(plain.admin()));
}

// ---------------------------------------------------------------------------
// The added conditions select exactly the rows the statements selected without them.

const QString kDay = QStringLiteral("2024-12-31");

// The statement as it read before the index conditions were added.
QString withoutTwins(QString sql) {
    // Matches an added range: " and col >= "dddd-dd-dd" and col < "dddd-dd-dd"". The \1
    // back-reference requires the same column on both sides.
    static const QRegularExpression range(
        QStringLiteral("\\s+and\\s+([\\w.]+)\\s+>=\\s+\"\\d{4}-\\d\\d-\\d\\d\"\\s+and\\s+\\1\\s+<\\s+"
                       "\"\\d{4}-\\d\\d-\\d\\d\""),
        QRegularExpression::CaseInsensitiveOption);
    // Matches an added LIKE on any column ending in tanggalfingger, with or without a table
    // prefix, in any case.
    static const QRegularExpression prefix(
        QStringLiteral("\\s+and\\s+[\\w.]*tanggalfingger\\s+like\\s+\"[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    // Removes a visits.tanggal equality only where a left join follows right after it, so other
    // visits.tanggal filters stay.
    static const QRegularExpression visitDay(
        QStringLiteral("\\s+and\\s+visits\\.tanggal=\"[^\"]*\"(?=\\s+left\\s+join)"),
        QRegularExpression::CaseInsensitiveOption);
    // sql is a by-value copy, so removing in place leaves the caller's statement untouched.
    return sql.remove(range).remove(prefix).remove(visitDay);
}

// Rows on the day, the days around it and a year before; texts that differ
// only in case or in trailing characters; times at both ends of the day.
class DayTwinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ids 97, 98, 99 and 12 are the unit ids that listStatement is given in the test
        // below.
        db.exec(
            QStringLiteral("INSERT INTO units (id, unit) VALUES (97,'Obat'),(98,'Kasir'),(99,'Pendaftaran'),"
                           "(12,'Poli Umum')"));
        db.exec(QStringLiteral("INSERT INTO units_antrian (id, unit) VALUES (12,'Poli Umum')"));
        // The entries include the day itself and a time on it, and the same day with a trailing
        // space. They also include the previous day's last second, the next day, the day a year
        // before, and a text one character short and one character long. Only the day and the time
        // on it are truly on the day.
        const char* const days[] = {"2024-12-31", "2024-12-31 08:15:00", "2024-12-31 ", "2024-12-30 23:59:59",
                                    "2025-01-01", "2023-12-31",          "2024-12-3",   "2024-12-311"};
        const char* const units[] = {"Poli Umum",   "POLI UMUM", "Poli Umum ", "Poli Umumx",
                                     "Pendaftaran", "obat",      "Kasir"};
        int n = 0;
        // Eight days times seven units make 56 finger_unit rows, with n running from 1 to 56.
        for (const char* day : days)
            for (const char* unit : units) {
                ++n;
                // The three-part arg fills %1 to %3, then %4, %5 and %6 are filled one by one. For
                // n = 3 the row gets kode a005, NoUrut 3, NoPasien P3 and status belum. For n = 4
                // it gets A005, P0 and Sudah.
                db.exec(QStringLiteral(
                            "INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, "
                            "kode, kode_poli, NoUrut, NoIndex, NoPasien, status, kasir, obat) VALUES "
                            "('%1','%2','%2','Poli Umum','%3','%3',%4,'%3','P%5','%6','Belum','Belum')")
                            .arg(QString::fromLatin1(day), QString::fromLatin1(unit),
                                 n % 3 == 0 ? QStringLiteral("a005") : QStringLiteral("A005"))
                            .arg(n)
                            .arg(n % 4)
                            .arg(n % 2 == 0 ? QStringLiteral("Sudah") : QStringLiteral("belum")));
            }
        // The unit texts differ from the clinic's only in case or trailing characters, and some
        // rows fall on the neighbouring days.
        db.exec(QStringLiteral("INSERT INTO finger_loket (Tanggal, NoUrut, unit, kode) VALUES "
                               "('2024-12-31',1,'Poli Umum','A001'),"
                               "('2024-12-31',2,'POLI UMUM','A002'),('2024-12-31',3,'Poli Umum ','A003'),"
                               "('2024-12-31',4,'Poli Umumx','A009'),('2024-12-30',8,'Poli Umum','A008'),"
                               "('2025-01-01',7,'Poli Umum','A007'),('2023-12-31',9,'poli umum','A099')"));
        // These times sit at both ends of the day, just outside it on either side, and a year
        // before.
        const char* const times[] = {"2024-12-31 00:00:00", "2024-12-31 23:59:59", "2024-12-30 23:59:59",
                                     "2025-01-01 00:00:00", "2023-12-31 12:00:00"};
        int urut = 0;
        for (const char* time : times) {
            // Each time's history row gets its own urut (10, 20, up to 50), so the ordered
            // snapshot can tell rows apart.
            urut += 10;
            // Four kode variants times three nama variants give twelve log rows per time, sixty in
            // all.
            for (const char* kode : {"A005", "a005", "A005 ", "A0055"})
                for (const char* nama : {"poli umum", "Poli Umum", "poli umum "})
                    db.exec(QStringLiteral("INSERT INTO finger_laporan (nama, kode, tanggal) VALUES "
                                           "('%1','%2','%3')")
                                .arg(QString::fromLatin1(nama), QString::fromLatin1(kode),
                                     QString::fromLatin1(time)));
            db.exec(QStringLiteral("INSERT INTO histories (visit_id, waktu_datang, urut) VALUES (1,'%1',%2)")
                        .arg(QString::fromLatin1(time))
                        .arg(urut));
        }
        // The patient ids include a case variant and one with a trailing space, and the visit days
        // cover the day, its neighbours and the day a year before.
        db.exec(QStringLiteral("INSERT INTO visits (id, patient_id, tanggal) VALUES (1,'P1','2024-12-31'),"
                               "(2,'P1','2024-12-30'),(3,'P2','2025-01-01'),(4,'P3','2024-12-31'),"
                               "(5,'p3','2023-12-31'),(6,'P0 ','2024-12-31')"));
    }

    // What a statement selects, or the rows of `snapshot` after it ran (undone afterwards).
    QStringList effect(const QString& sql, const QString& snapshot) {
        platform::Connection& c = db.admin();
        // With no snapshot the statement is a query, and its own rows are compared.
        if (snapshot.isEmpty())
            return rowsOf(c.execute(sql));
        // The write and the snapshot run inside the same Transaction, so the snapshot sees the
        // write. The next case then starts from the rows SetUp made.
        platform::Transaction undo(c);
        c.execute(sql);
        return rowsOf(c.execute(snapshot));
    }

    // Each row becomes its values joined by '|', kept in the order the server returned them.
    // Statements without ORDER BY are therefore compared in that order too.
    static QStringList rowsOf(const platform::ResultSet& result) {
        QStringList out;
        for (const auto& row : result.rows)
            out << QStringList(row.begin(), row.end()).join(u'|');
        return out;
    }

    testing_support::TestDatabase db;
};

TEST_F(DayTwinsTest, StatementsSelectTheSameRowsAsWithoutTheAddedConditions) {
    platform::Connection& c = db.admin();
    // The same traits serve the call statements and every listStatement case.
    const core::EditionTraits& base = core::traitsOf(core::Deliverable::TandroReg_u3_2024);
    // CallStatements is built for a clinic call on kDay, and its query methods below give the log
    // and call statements under test.
    const core::CallStatements call(c, base, testing_support::clinicCallOf(kDay));

    const QString mirroredHistory = testing_support::mirroredHistoryStatement(
        c, QStringLiteral("P1"), QDate(2024, 12, 31), QStringLiteral("2024-12-31 10:00:00"));

    const QString histories = QStringLiteral("SELECT visit_id, waktu_datang, urut FROM histories ORDER BY "
                                             "waktu_datang, urut, visit_id");
    // finish IS NULL is part of the snapshot so that the effect of uLogFinish on finish shows in
    // the rows.
    const QString log = QStringLiteral("SELECT id, nama, kode, tanggal, finish IS NULL FROM finger_laporan "
                                       "ORDER BY id");
    struct Case {
        const char* name;
        QString sql;
        QString snapshot; // empty: compare the selected rows
    };
    // Each case pairs a statement with the query that shows its effect. Inserts and updates read
    // back the whole affected table, in a fixed order.
    const Case cases[] = {
        {"desk number", registration::deskNumberStatement(c, kDay), {}},
        {"clinic number", registration::clinicNumberStatement(c, QStringLiteral("Poli Umum"), kDay), {}},
        {"history insert",
         registration::historyInsertStatement(c, QStringLiteral("1"), QStringLiteral("2024-12-31 10:00:00"),
                                              QStringLiteral("1")),
         histories},
        {"unattended history, now",
         registration::unattendedHistoryStatement(c, QStringLiteral("1"), kDay, QString(),
                                                  QStringLiteral("1")),
         QStringLiteral("SELECT visit_id, urut FROM histories ORDER BY urut, visit_id")},
        {"unattended history, booked day",
         registration::unattendedHistoryStatement(c, QStringLiteral("1"), kDay, kDay, QStringLiteral("1")),
         histories},
        {"mirrored history", mirroredHistory, histories},
        {"log count", call.qLogCount(), {}},
        {"log delete", call.dLog(), log},
        {"log finish", call.uLogFinish(), log},
        {"call record of the clinic", call.iCallClinic(),
         QStringLiteral(
             "SELECT Tanggal, NoUrut, kode, unit FROM finger_loket ORDER BY Tanggal, NoUrut, kode")},
        {"clinic call", call.uClinic(true), QStringLiteral("SELECT id, status FROM finger_unit ORDER BY id")},
        {"next waiting", core::n2NextWaiting(c, QStringLiteral("Poli Umum"), kDay), {}},
        {"pharmacy list", core::listStatement(c, QStringLiteral("97"), kDay, false, base), {}},
        {"cashier list", core::listStatement(c, QStringLiteral("98"), kDay, false, base), {}},
        {"clinic list", core::listStatement(c, QStringLiteral("12"), kDay, false, base), {}},
        {"desk list", core::listStatement(c, QStringLiteral("99"), kDay, false, base), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // This yields the statement as it would read without the twins.
        const QString before = withoutTwins(k.sql);
        // If nothing was stripped, the comparison below would be trivial. ASSERT ends the whole
        // test, because later cases would prove nothing either.
        ASSERT_NE(before, k.sql) << "the statement has an index condition: " << k.sql.toStdString();
        const QStringList expected = effect(before, k.snapshot);
        EXPECT_EQ(effect(k.sql, k.snapshot), expected) << k.sql.toStdString();
        // A count of 0, or no rows at all, would match whatever the conditions did, so each case
        // must select something on the seeded data.
        EXPECT_FALSE(expected.isEmpty() || expected == QStringList{QStringLiteral("0")})
            << "the case selects something";
    }
}

} // namespace

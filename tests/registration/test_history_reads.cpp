#include "core/CallStatements.h"
#include "core/Edition.h"
#include "core/QueueLists.h"
#include "forms/U_daftarRincinapasien.h"
#include "platform/db/DatabaseError.h"
#include "registration/MirroredInserts.h"
#include "registration/QueueNumbering.h"
#include "registration/UnattendedVisit.h"
#include "registration/VisitWrites.h"
#include "registration_fixture.h"
#include "support/HealthCentre.h"

#include <gtest/gtest.h>

using registration_tests::connectTo;
using testing_support::rowsExamined;

namespace {

// The statements of a registration, a call and the lists, built for the
// server's day: patient P1 has a visit today, ticket A005 of Poli Umum was
// registered and called today.
struct DayStatement {
    const char* name;
    QString sql;
};

std::vector<DayStatement> dayStatements(platform::Connection& c, const QString& today,
                                        const QString& visitId) {
    const core::EditionTraits& base = core::traitsOf(core::Deliverable::TandroReg_u3_2024);
    const core::CallStatements call(c, base, testing_support::clinicCallOf(today));
    const QString arrival = today + QStringLiteral(" 10:00:00");

    return {
        {"desk number", registration::deskNumberStatement(c, today)},
        {"clinic number and last called code",
         registration::clinicNumberStatement(c, QStringLiteral("Poli Umum"), today)},
        {"history insert", registration::historyInsertStatement(c, visitId, arrival, QStringLiteral("1"))},
        {"unattended history insert",
         registration::unattendedHistoryStatement(c, visitId, today, QString(), QStringLiteral("1"))},
        {"mirrored history insert",
         testing_support::mirroredHistoryStatement(c, QStringLiteral("P1"),
                                                   QDate::fromString(today, Qt::ISODate), arrival)},
        {"call: log count", call.qLogCount()},
        {"call: log delete", call.dLog()},
        {"call: log finish", call.uLogFinish()},
        {"call: clinic row", call.uClinic(true)},
        {"call: call record", call.iCallClinic()},
        {"call: next waiting", core::n2NextWaiting(c, QStringLiteral("Poli Umum"), today)},
        {"list: pharmacy", core::listStatement(c, QStringLiteral("97"), today, false, base)},
        {"list: cashier", core::listStatement(c, QStringLiteral("98"), today, false, base)},
        {"list: clinic", core::listStatement(c, QStringLiteral("12"), today, false, base)},
        {"list: registration desk", core::listStatement(c, QStringLiteral("99"), today, false, base)},
        {"service-time report", forms::serviceReportStatement(c, today)},
        {"service-time report, by subqueries", forms::serviceReportBySubqueries(c, today)},
    };
}

// Rows the server examines for each statement, run in a transaction that is undone.
std::vector<qint64> rowsPerStatement(testing_support::TestDatabase& db) {
    platform::Connection& c = db.admin();
    const QString today = db.scalar(QStringLiteral("SELECT CURDATE()"));
    const QString visitId = db.scalar(QStringLiteral("SELECT MAX(id) FROM visits WHERE patient_id='P1'"));
    std::vector<qint64> out;
    for (const DayStatement& s : dayStatements(c, today, visitId)) {
        platform::Transaction undo(c);
        const qint64 before = rowsExamined(c);
        c.execute(s.sql);
        out.push_back(rowsExamined(c) - before);
    }
    return out;
}

// A statement of the day reads as many rows with two years of history as
// without: a health centre's today, alone and after 20,000 queue rows (and
// call records, log rows, visits and histories in proportion) on 700 earlier days.
TEST(HistoryReads, StatementsOfTheDayReadAsManyRowsWithHistoryAsWithout) {
    testing_support::TestDatabase fresh;
    testing_support::loadHealthCentre(fresh, 0);
    testing_support::TestDatabase old;
    testing_support::loadHealthCentre(old, 20000);
    const std::vector<qint64> without = rowsPerStatement(fresh);
    const std::vector<qint64> with = rowsPerStatement(old);
    const std::vector<DayStatement> names = dayStatements(fresh.admin(), QString(), QString());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        EXPECT_LE(with[i], without[i] * 3 / 2 + 10) << "without history: " << without[i];
    }
}

// The arrival-order read of a history insert share-locks the rows it reads
// until the registration commits: only the day's rows may be among them, so
// that another program can change an old history row meanwhile.
TEST(HistoryReads, HistoryInsertLeavesOtherDaysRowsFree) {
    testing_support::TestDatabase db;
    const QString today = db.scalar(QStringLiteral("SELECT CURDATE()"));
    db.exec(QStringLiteral("INSERT INTO workers (id, nama) VALUES (3,'Sri Wahyuni')"));
    db.exec(
        QStringLiteral("INSERT INTO visits (id, patient_id, tanggal, entry_id) VALUES (1,'P1',CURDATE(),3)"));
    db.exec(QStringLiteral(
        "INSERT INTO histories (id, visit_id, waktu_datang, urut) VALUES (1,1,NOW(),1),"
        "(2,9,CURDATE() - INTERVAL 2 YEAR,4),(3,9,CURDATE() - INTERVAL 1 DAY + INTERVAL 23 HOUR,7),"
        "(4,9,CURDATE() + INTERVAL 1 DAY,2)"));
    const QString arrival = today + QStringLiteral(" 10:00:00");

    auto desk = connectTo(db);
    auto other = connectTo(db);
    other->execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    const std::pair<const char*, QString> inserts[] = {
        {"desk",
         registration::historyInsertStatement(*desk, QStringLiteral("1"), arrival, QStringLiteral("1"))},
        {"unattended", registration::unattendedHistoryStatement(*desk, QStringLiteral("1"), today, QString(),
                                                                QStringLiteral("1"))},
        {"mirrored", testing_support::mirroredHistoryStatement(
                         *desk, QStringLiteral("P1"), QDate::fromString(today, Qt::ISODate), arrival)},
    };
    for (const auto& [name, sql] : inserts) {
        SCOPED_TRACE(name);
        platform::Transaction registrationOpen(*desk);
        desk->execute(sql);
        EXPECT_EQ(desk->execute(QStringLiteral("SELECT urut FROM histories WHERE id=LAST_INSERT_ID()"))
                      .firstValue(QStringLiteral("urut")),
                  QStringLiteral("2"));
        for (const char* id : {"2", "3", "4"})
            EXPECT_NO_THROW(
                other->execute(QStringLiteral("UPDATE histories SET petugas_medis='dr. Lama' WHERE id=%1")
                                   .arg(QLatin1String(id))))
                << "history row " << id;
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM histories")), QStringLiteral("4"));
}

} // namespace

#include "core/CallStatements.h"
#include "core/DeadlockRetry.h"
#include "core/Edition.h"
#include "core/call_fixture.h"
#include "core/deadlock_series.h"
#include "core/held_transaction.h"
#include "platform/ui/Dialogs.h"

using call_testing::HeldTransaction;
using core::CallBranch;

namespace {

// Calls on a server that writes its binary log as statements: there a call
// keeps the session's REPEATABLE READ, and the cashier's call record, copied
// from the day's cashier rows, takes shared locks on every one of them.
class CallDeadlock : protected call_testing::StatementLogServer, public call_testing::CallFixture {
protected:
    // The cashier counter 98 with A001 picked from its list; the session id of its connection.
    QString cashierWithA001Picked() {
        TFLayarClient& s =
            start(core::Deliverable::TandroReg_u3_2024, QStringLiteral("98"), QStringLiteral("98"),
                  QStringLiteral("Kasir"), QStringLiteral("Kasir"), QStringLiteral("1"));
        EXPECT_FALSE(core::readCommittedAllowed(app->connection()));
        // The clinic has called every patient: the cashier lists them.
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID='Kasir'"));
        pick(s, QStringLiteral("A001"));
        EXPECT_EQ(s.EDPilihNo, QStringLiteral("3"));
        dialogs.clear();
        return deskSession();
    }
    // Another cashier screen's call of a ticket on a session of its own: the
    // ticket's rows (or, first, the screen's display row) locked, then, once
    // the desk under test waits for one of them, the rest of its call: the
    // lock reads, its call record and mark. Before it, that session has written
    // more rows than a call does (log rows of yesterday), so that the server
    // picks the call under test as the deadlock's victim, as it picks
    // whichever did less.
    struct OtherCashier {
        QStringList held, afterTheWait;
    };
    enum class HeldFirst { TicketRows, DisplayRow };
    OtherCashier otherCashier(const QString& counter, const QString& code, const QString& no,
                              HeldFirst first) {
        core::CallValues v;
        v.code = code;
        v.no = no;
        v.unit = QStringLiteral("Kasir");
        v.counter = counter;
        v.date = today;
        v.point = QStringLiteral("Kasir");
        v.name = QStringLiteral("Budi");
        const core::CallStatements st(db.admin(), app->traits(), v);
        QStringList rows;
        for (int i = 0; i < 40; ++i)
            rows << QStringLiteral("('Kasir','P%1','x%1','%2 08:00:00')").arg(i).arg(yesterday);
        OtherCashier out;
        out.held << QStringLiteral("insert into finger_laporan(nama,idpasien,kode,tanggal) values ") +
                        rows.join(u',');
        // Its ticket's rows, found before its transaction as its screen finds them.
        const QStringList ticketRows = db.rows(st.qTicketRowIds(CallBranch::Cashier));
        if (first == HeldFirst::DisplayRow)
            out.held << st.uDisplay(core::BoardText::PointAndName);
        else
            out.held << st.qLockRows(ticketRows);
        if (first == HeldFirst::DisplayRow)
            out.afterTheWait << st.qLockRows(ticketRows);
        out.afterTheWait << st.qLockTicket(CallBranch::Cashier, ticketRows) << st.iCallCashier()
                         << st.uCashier();
        return out;
    }
    // The registration desk 99 with A001 loaded as its next ticket, and rows
    // of an earlier day; the session id of its connection.
    QString deskWithA001Next() {
        TFLayarClient& s = atDesk();
        EXPECT_FALSE(core::readCommittedAllowed(app->connection()));
        s.Button6Click();
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
        dialogs.clear();
        archiveRows();
        return deskSession();
    }
    // The session id of the app's connection.
    QString deskSession() {
        return app->connection()
            .execute(QStringLiteral("select connection_id() as id"))
            .firstValue(QStringLiteral("id"));
    }
    // Rows of an earlier day, which other sessions may rewrite: they also make
    // the server read a day's rows through its index rather than the whole table.
    void archiveRows() {
        for (int i = 0; i < 40; ++i)
            db.exec(QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, kode, NoUrut) values "
                                   "(curdate() - interval 2 day, 'Arsip', 'Z%1', %1)")
                        .arg(i));
    }
    // Locks today's clinic row of a code, found by the primary key, so that
    // only this row is locked.
    QString clinicRowLock(const char* code) {
        return QStringLiteral("select id from finger_unit where id=%1 for update")
            .arg(db.scalar(
                QStringLiteral("select id from finger_unit where UnitID='Poli Umum' and kode='%1' and "
                               "TanggalFingger='%2'")
                    .arg(QLatin1String(code), today)));
    }
    QString records() {
        return db
            .rows(
                QStringLiteral("select concat_ws('|', UnitID, kode) from finger_loket order by UnitID, kode"))
            .join(u',');
    }
};

// Two cashier counters call back to back: counter 95 holds A002's rows when
// counter 98 calls A001; 98 takes A001's rows and waits for A002's, then 95's
// reads of the day's cashier rows wait for A001's: a deadlock, and the server
// rolls back 98's call. Nothing of it was written, so it runs once more
// (after 95 committed): A001 is called once and the clerk sees no error.
TEST_F(CallDeadlock, ACallRolledBackAsADeadlocksVictimRunsOnceMoreAndIsWrittenOnce) {
    const QString session = cashierWithA001Picked();

    const OtherCashier other95 = otherCashier(QStringLiteral("95"), QStringLiteral("A002"),
                                              QStringLiteral("4"), HeldFirst::TicketRows);
    HeldTransaction other(db, other95.held, session, other95.afterTheWait);
    platform::runGuarded(dialogs, [&] { app->FLayarClient->BitUlangClick(); });
    EXPECT_EQ(other.finish().toStdString(), "");
    EXPECT_TRUE(other.sawTheDeskWait());

    EXPECT_EQ(dialogs.texts().join(u'|').toStdString(), "");
    EXPECT_EQ(records().toStdString(), "95|A002,98|A001");
    for (const char* code : {"A001", "A002"})
        EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QString::fromLatin1(code), today).toStdString(),
                  "Sudah|sudah|Belum|Poli Umum|")
            << code;
}

// Cashier counter 98 calls A001 while other sessions, one after the other,
// hold its display row and, once the call waits for it, ask for A001's rows,
// which the call has locked: each time a deadlock, and the server rolls back
// the call. Nothing of it was written, so it runs again, a few times at most:
// while the deadlocks stop before the last run, A001 is called once and the
// clerk sees no error; a deadlock at every run is shown after the last, and
// nothing of the call is written.
TEST_F(CallDeadlock, ACallRolledBackAsADeadlocksVictimRunsAgainAFewTimesAtMost) {
    const struct {
        int deadlocks;
        bool shown;
    } cases[] = {{2, false}, {3, false}, {core::kDeadlockRuns, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadlocks);
        fillQueue();
        const QString session = cashierWithA001Picked();
        const QString a001 = db.scalar(
            QStringLiteral(
                "select id from finger_unit where UnitID='Kasir' and kode='A001' and TanggalFingger='%1'")
                .arg(today));

        call_testing::DeadlockSeries others(
            db, c.deadlocks,
            {QStringLiteral("select id from arduino where id=4 for update"),
             QStringLiteral("select id from finger_unit where id=%1 for update").arg(a001), session,
             QStringLiteral("update arduino%")});
        platform::runGuarded(dialogs, [&] { app->FLayarClient->BitUlangClick(); });
        EXPECT_EQ(others.finish().join(u'|').toStdString(), "");
        EXPECT_EQ(others.sawTheDeskWait(), c.deadlocks);

        const QString called = QStringLiteral("Sudah|sudah|Belum|Poli Umum|");
        if (c.shown) {
            EXPECT_EQ(dialogs.texts().join(u'|').toStdString(),
                      "SQL Error: Deadlock found when trying to get lock; try restarting transaction");
            EXPECT_EQ(records().toStdString(), "");
            EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QStringLiteral("A001"), today).toStdString(),
                      "Sudah|Belum|Belum|Poli Umum|");
            EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan where kode='a001'")),
                      QStringLiteral("0"));
        } else {
            EXPECT_EQ(dialogs.texts().join(u'|').toStdString(), "");
            EXPECT_EQ(records().toStdString(), "98|A001");
            EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QStringLiteral("A001"), today).toStdString(),
                      "Sudah|sudah|Belum|Poli Umum|");
        }
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from workers where id >= 10000")),
                  QStringLiteral("0"));
    }
}

// After a call has committed, the mark of the called ticket's clinic row as
// called at registration runs on its own. Another session holds A002's clinic
// row and then asks for A001's, which the mark has taken on its way through
// the clinic's rows of the day: a deadlock, and the server rolls the mark
// back. The mark runs once more; the clerk, whose call was written, is not
// told it failed.
TEST_F(CallDeadlock, TheMarkAfterACommittedCallRunsOnceMoreAfterADeadlock) {
    // The other session rewrites the rows of an earlier day first, so that
    // the server picks the mark (which did less) as the victim.
    const QString session = deskWithA001Next();
    TFLayarClient& s = *app->FLayarClient;
    // Found by the primary key, so that only these rows are locked.
    const QString firstArchived =
        db.scalar(QStringLiteral("select min(id) from finger_unit where UnitID='Arsip'"));

    HeldTransaction other(
        db,
        {QStringLiteral("update finger_unit set NamaPasien='x' where id >= ") + firstArchived,
         clinicRowLock("A002")},
        session, {clinicRowLock("A001")});
    platform::runGuarded(dialogs, [&] { s.BitUlangClick(); });
    EXPECT_EQ(other.finish().toStdString(), "");
    EXPECT_TRUE(other.sawTheDeskWait());

    EXPECT_EQ(dialogs.texts().join(u'|').toStdString(), "");
    EXPECT_EQ(records().toStdString(), "99|A001");
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today).toStdString(),
              "Belum|Belum|Belum|sudah|");
    EXPECT_EQ(s.DisplayNomor->text().toStdString(), "A002");
}

// The mark after a committed call meets a deadlock at every run while other
// sessions, one after the other, hold A002's clinic row and then ask for
// A001's, which the mark has taken on its way: it runs again a few times at
// most; once the deadlocks stop it is written and the clerk sees nothing, and
// a deadlock at every run is shown after the last (the call stays written).
TEST_F(CallDeadlock, TheMarkAfterACommittedCallRunsAgainAFewTimesAtMost) {
    const struct {
        int deadlocks;
        bool shown;
    } cases[] = {{3, false}, {core::kDeadlockRuns, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadlocks);
        fillQueue();
        const QString session = deskWithA001Next();
        TFLayarClient& s = *app->FLayarClient;

        call_testing::DeadlockSeries others(
            db, c.deadlocks,
            {clinicRowLock("A002"), clinicRowLock("A001"), session, QStringLiteral("update finger_unit%")});
        platform::runGuarded(dialogs, [&] { s.BitUlangClick(); });
        EXPECT_EQ(others.finish().join(u'|').toStdString(), "");
        EXPECT_EQ(others.sawTheDeskWait(), c.deadlocks);

        EXPECT_EQ(records().toStdString(), "99|A001");
        EXPECT_EQ(dialogs.texts().join(u'|').toStdString(),
                  c.shown ? "SQL Error: Deadlock found when trying to get lock; try restarting transaction"
                          : "");
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today).toStdString(),
                  c.shown ? "Belum|Belum|Belum|Poli Umum|" : "Belum|Belum|Belum|sudah|");
    }
}

} // namespace

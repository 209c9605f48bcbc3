#include "core/DeadlockRetry.h"
#include "core/call_fixture.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace {

// One unit of work on a server that writes its binary log as statements,
// where an insert that copies rows (a call record) holds the table's
// auto-increment lock until it ends and reads the rows it copies with shared
// locks: an insert of the unit under test then waits for the auto-increment
// lock while the copying insert waits for a row the unit holds.
class DeadlockRetry : protected call_testing::StatementLogServer, public call_testing::CallFixture {
protected:
    std::unique_ptr<platform::Connection> session() {
        std::unique_ptr<platform::Connection> c = db.newConnection();
        c->connect();
        return c;
    }
    QString rowOfToday(const char* unit, const char* code) {
        return db.scalar(
            QStringLiteral(
                "select id from finger_unit where UnitID='%1' and kode='%2' and TanggalFingger='%3'")
                .arg(QLatin1String(unit), QLatin1String(code), today));
    }
    // Another session copies two rows into call records, read in the order of
    // their ids (the free row has the lower one), so that it holds the
    // auto-increment lock while it waits for `heldRow`;
    // having written more before, it is not the one the server rolls back.
    // It rolls back once its insert is through; runs until then.
    std::thread copyingInsert(const QString& freeRow, const QString& heldRow) {
        return std::thread([this, freeRow, heldRow] {
            try {
                auto c = session();
                c->execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=50"));
                c->execute(QStringLiteral("START TRANSACTION"));
                c->execute(QStringLiteral(
                    "insert into workers (id, nama, jabatan, aktif) select seq, 'x', 'Lain', 0 from "
                    "seq_10000_to_10039"));
                c->execute(
                    QStringLiteral("insert into finger_loket (Tanggal, NoUrut, UnitID, Status, kode) "
                                   "select TanggalFingger, NoUrut, '60', 'Belum', kode from finger_unit "
                                   "where id in (%1, %2)")
                        .arg(freeRow, heldRow));
                c->execute(QStringLiteral("ROLLBACK"));
            } catch (const std::exception& e) {
                m_otherError = QString::fromUtf8(e.what());
            }
        });
    }
    // Waits until that insert waits for a row.
    bool copyingInsertWaits() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (db.scalar(QStringLiteral("select count(*) from information_schema.processlist where "
                                         "command='Query' and time_ms > 50 and info like 'insert into "
                                         "finger_loket%select%'")) != QStringLiteral("0"))
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    // The unit under test: a row lock and a row of its own, then, at its first
    // run only, `meanwhile`, then its own call record. For every run that
    // failed: its error code, and whether its own row was still there for it
    // right after the error ("code:rows"), that is whether the server had
    // rolled back the whole transaction or only the statement.
    QStringList runUnit(platform::Connection& c, const QString& lockedRow,
                        const std::function<void()>& meanwhile) {
        QStringList failed;
        int runs = 0;
        try {
            core::runTransactionAgainAfterDeadlocks(c, [&] {
                try {
                    c.execute(
                        QStringLiteral("select id from finger_unit where id=%1 for update").arg(lockedRow));
                    c.execute(QStringLiteral(
                        "insert into workers (id, nama, jabatan, aktif) values (20000, 'unit', 'Lain', 1)"));
                    if (runs++ == 0)
                        meanwhile();
                    c.execute(QStringLiteral("insert into finger_loket (Tanggal, NoUrut, UnitID, Status, "
                                             "kode) values (curdate(), 1, "
                                             "'70', 'Belum', 'T001')"));
                } catch (const platform::DatabaseError& e) {
                    failed.append(QString::number(e.code()) + u':' + ownRow(c));
                    throw;
                }
            });
        } catch (const platform::DatabaseError&) {
        }
        return failed;
    }
    static QString ownRow(platform::Connection& c) {
        try {
            return c.execute(QStringLiteral("select count(*) as n from workers where id=20000"))
                .firstValue(QStringLiteral("n"));
        } catch (const platform::DatabaseError&) {
            return QStringLiteral("-");
        }
    }
    QString written() {
        return db.scalar(
            QStringLiteral("select concat((select count(*) from finger_loket where UnitID='70'), '|', "
                           "(select count(*) from workers where id=20000))"));
    }

    QString m_otherError;
};

constexpr unsigned kDeadlock = 1213;
constexpr unsigned kAutoIncrementReadFailed = 1467;

// The unit's insert is the deadlock's victim while it waits for the
// auto-increment lock: the server reports that it failed to read the
// auto-increment value, and has rolled back and ended the whole transaction.
// The unit runs again and is written once.
TEST_F(DeadlockRetry, AnInsertThatIsADeadlocksVictimAtTheAutoIncrementLockRunsAgain) {
    auto c = session();
    std::thread other;
    const QStringList failed = runUnit(*c, rowOfToday("Kasir", "A002"), [&] {
        other = copyingInsert(rowOfToday("Kasir", "A001"), rowOfToday("Kasir", "A002"));
        EXPECT_TRUE(copyingInsertWaits());
    });
    other.join();
    EXPECT_EQ(m_otherError.toStdString(), "");
    EXPECT_EQ(failed.join(u',').toStdString(), "1467:0");
    EXPECT_EQ(written().toStdString(), "1|1");
}

// The same insert whose wait for the auto-increment lock times out (a third
// session holds the row the copying insert waits for) reports the same error,
// but the server rolled back only that statement and the transaction is still
// open: that is not a deadlock, it is not run again, and nothing of it stays.
TEST_F(DeadlockRetry, AnInsertWhoseWaitForTheAutoIncrementLockTimesOutIsNotRunAgain) {
    auto third = session();
    third->execute(QStringLiteral("START TRANSACTION"));
    third->execute(
        QStringLiteral("select id from finger_unit where id=%1 for update").arg(rowOfToday("Kasir", "A002")));
    auto c = session();
    c->execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    std::thread other;
    const QStringList failed = runUnit(*c, rowOfToday("Kasir", "B001"), [&] {
        other = copyingInsert(rowOfToday("Kasir", "A001"), rowOfToday("Kasir", "A002"));
        EXPECT_TRUE(copyingInsertWaits());
    });
    third->execute(QStringLiteral("ROLLBACK"));
    other.join();
    EXPECT_EQ(m_otherError.toStdString(), "");
    EXPECT_EQ(failed.join(u',').toStdString(), "1467:1");
    EXPECT_EQ(written().toStdString(), "0|0");
}

// A unit whose session is lost midway is not run again: its link is gone, not
// its transaction rolled back by a deadlock.
TEST_F(DeadlockRetry, AUnitWhoseSessionIsLostIsNotRunAgain) {
    auto c = session();
    const QString id =
        c->execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
    const QStringList failed =
        runUnit(*c, rowOfToday("Kasir", "A001"), [&] { db.exec(QStringLiteral("kill connection ") + id); });
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(platform::isDeadlock(failed[0].section(u':', 0, 0).toUInt())) << failed[0].toStdString();
    EXPECT_EQ(written().toStdString(), "0|0");
}

// The rule for one statement on its own, by the error it meets each time: a
// deadlock's victim runs again, at most kDeadlockRuns times in all, with a
// pause before each run after the first; anything else is thrown at once.
TEST(DeadlockRetryRule, OnlyADeadlocksVictimRunsAgainAndAtMostAFewTimes) {
    const struct {
        std::vector<unsigned> errors; // one per failed run; then it passes
        int runs;
        bool thrown;
    } cases[] = {
        {{kDeadlock}, 2, false},
        {{kDeadlock, kAutoIncrementReadFailed, kDeadlock}, 4, false},
        {std::vector<unsigned>(core::kDeadlockRuns, kDeadlock), core::kDeadlockRuns, true},
        {std::vector<unsigned>(core::kDeadlockRuns + 3, kDeadlock), core::kDeadlockRuns, true},
        {{1205}, 1, true}, // lock wait time-out
        {{2013}, 1, true}, // link lost
        {{2006}, 1, true}, // server gone
        {{1062}, 1, true}, // duplicate key
        {{kDeadlock, 2013}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.errors));
        int runs = 0;
        std::vector<int> pauses;
        bool thrown = false;
        try {
            core::runStatementAgainAfterDeadlocks(
                [&] {
                    if (runs < int(c.errors.size())) {
                        const unsigned code = c.errors[std::size_t(runs++)];
                        throw platform::DatabaseError(QStringLiteral("error %1").arg(code), code);
                    }
                    ++runs;
                },
                [&](int run) { pauses.push_back(run); });
        } catch (const platform::DatabaseError& e) {
            thrown = true;
            EXPECT_EQ(e.code(), c.errors[std::size_t(runs - 1)]);
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(thrown, c.thrown);
        std::vector<int> expected;
        for (int run = 2; run <= c.runs; ++run)
            expected.push_back(run);
        EXPECT_EQ(pauses, expected);
    }
}

// The pauses are short: all of them together well under a second.
TEST(DeadlockRetryRule, ThePausesBeforeTheRunsAfterTheFirstAreShort) {
    QElapsedTimer clock;
    clock.start();
    for (int run = 2; run <= core::kDeadlockRuns; ++run)
        core::pauseBeforeRunningAgain(run);
    EXPECT_LT(clock.elapsed(), (core::kDeadlockFirstPauseMs << (core::kDeadlockRuns - 1)) + 200);
}

} // namespace

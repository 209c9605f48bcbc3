#include "platform/db/Connection.h"
#include "platform/db/NamedLock.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using platform::Connection;
using platform::DatabaseError;
using platform::Query;
using testing_support::RestartableServer;
using testing_support::TestDatabase;

namespace {

// A desk's connection to a server of the test's own, opened through its
// before-connect callback the way the settings form opens it.
class LostSession : public ::testing::Test {
protected:
    void SetUp() override {
        desk.beforeConnect = [this] {
            ++opens;
            desk.hostName = db.server().host;
            desk.port = db.server().port;
            desk.user = db.server().user;
            desk.password = db.server().password;
            desk.database = db.name();
        };
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (1,'Poli Umum',1)"));
    }

    // Runs a statement and returns the code of the error it raised (0: none).
    unsigned failureOf(const QString& sql) {
        try {
            desk.execute(sql);
        } catch (const DatabaseError& e) {
            lastError = e.text();
            return e.code();
        }
        return 0;
    }
    int units() { return db.scalar(QStringLiteral("select count(*) from units")).toInt(); }

    RestartableServer server;
    TestDatabase db{server.address()};
    Connection desk;
    int opens = 0;
    QString lastError;
};

TEST_F(LostSession, StatementAfterTheServerCameBackRunsOnANewSessionWithTheSessionSetup) {
    enum class End { Killed, ShutDown };
    for (const End end : {End::Killed, End::ShutDown}) {
        SCOPED_TRACE(end == End::Killed ? "killed" : "shut down");
        Query units(&desk);
        units.setSql(QStringLiteral("select unit from units order by id"));
        units.open();
        const int before = opens;
        const int oldSession = desk.session();

        end == End::Killed ? server.kill() : server.stop();
        // While the server is away every statement fails with its own error.
        const unsigned lost = failureOf(QStringLiteral("select 1"));
        EXPECT_TRUE(platform::isConnectionLoss(lost)) << lost << " " << lastError.toStdString();
        EXPECT_TRUE(lastError.startsWith(QStringLiteral("SQL Error: ")));
        EXPECT_FALSE(desk.connected());
        const unsigned refused = failureOf(QStringLiteral("select 1"));
        EXPECT_TRUE(refused == 2002 || refused == 2003) << refused << " " << lastError.toStdString();

        server.start();
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (2,'Poli Gigi',1)"));
        units.refresh();
        EXPECT_EQ(units.recordCount(), 2);
        EXPECT_EQ(opens, before + 2) << "one refused reopen, one that worked, both through the callback";
        const platform::ResultSet session = desk.execute(
            QStringLiteral("select @@session.sql_mode as mode, @@character_set_connection as cs"));
        EXPECT_EQ(desk.session(), oldSession + 1);
        EXPECT_EQ(session.firstValue(QStringLiteral("mode")), QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        EXPECT_EQ(session.firstValue(QStringLiteral("cs")), QStringLiteral("utf8mb4"));
        db.exec(QStringLiteral("delete from units where id=2"));
    }
}

TEST_F(LostSession, FailedWriteIsNotRunAgainOnTheNewSession) {
    desk.execute(QStringLiteral("select 1"));
    server.kill();
    server.start();
    EXPECT_TRUE(platform::isConnectionLoss(
        failureOf(QStringLiteral("insert into units (id, unit, aktif) values (3,'Poli KIA',1)"))));
    EXPECT_EQ(failureOf(QStringLiteral("select 1")), 0u);
    EXPECT_EQ(units(), 1);
}

TEST_F(LostSession, TransactionOfTheLostSessionNeverContinuesOnANewOne) {
    {
        platform::Transaction tx(desk);
        desk.execute(QStringLiteral("insert into units (id, unit, aktif) values (2,'Poli Gigi',1)"));
        server.kill();
        server.start();
        EXPECT_TRUE(platform::isConnectionLoss(
            failureOf(QStringLiteral("insert into units (id, unit, aktif) values (3,'Poli KIA',1)"))));
        // The rest of the transaction's work is refused, not run in autocommit.
        EXPECT_TRUE(platform::isConnectionLoss(
            failureOf(QStringLiteral("insert into units (id, unit, aktif) values (4,'Poli Lansia',1)"))));
        EXPECT_THROW(tx.commit(), DatabaseError);
    }
    EXPECT_EQ(units(), 1) << "nothing of the transaction was kept";
    EXPECT_EQ(failureOf(QStringLiteral("select 1")), 0u) << "the next statement after it works";
}

TEST_F(LostSession, NamedLockOfTheLostSessionIsGoneAndItsReleaseTouchesNothing) {
    Connection other;
    other.hostName = db.server().host;
    other.port = db.server().port;
    other.user = db.server().user;
    other.password = db.server().password;
    other.database = db.name();
    {
        platform::NamedLock lock(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        ASSERT_TRUE(lock.acquired());
        server.kill();
        server.start();
        EXPECT_TRUE(platform::isConnectionLoss(failureOf(QStringLiteral("select 1"))));
        EXPECT_TRUE(platform::isConnectionLoss(failureOf(QStringLiteral("select 1"))))
            << "no new session while the lock's work is unfinished";
        platform::NamedLock taken(other, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        EXPECT_TRUE(taken.acquired()) << "the server gave the lock back with the lost session";
        const int statements = desk.statementCount();
        lock.release();
        EXPECT_EQ(desk.statementCount(), statements);
    }
    EXPECT_EQ(failureOf(QStringLiteral("select 1")), 0u);
}

// A server that stops answering without closing the link: the statement that
// meets it fails with the lost-link error while the server is still frozen,
// and the next statement after the server goes on runs on a new session.
TEST_F(LostSession, FrozenServerFailsTheStatementAfterTheLinkTimeOutAndTheNextOneReconnects) {
    desk.linkTimeoutSeconds = 2; // the program's own is longer; the rule is the same
    desk.execute(QStringLiteral("select 1"));
    const int oldSession = desk.session();

    // Should the statement never give up, a watchdog lets the server go on so
    // that the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::atomic<bool> thawedByWatchdog{false};
    server.freeze();
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(120), [&] { return returned; })) {
            thawedByWatchdog = true;
            server.thaw();
        }
    });
    const unsigned lost = failureOf(QStringLiteral("select count(*) from units"));
    {
        std::lock_guard lock(m);
        returned = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_FALSE(thawedByWatchdog) << "the statement waited for the frozen server to go on";
    EXPECT_TRUE(platform::isConnectionLoss(lost)) << lost << " " << lastError.toStdString();
    EXPECT_TRUE(lastError.startsWith(QStringLiteral("SQL Error: ")));
    EXPECT_FALSE(desk.connected());

    if (!thawedByWatchdog)
        server.thaw();
    // A server just let go may answer slowly on a busy machine; the new
    // session is what matters here, not how fast it answers.
    desk.linkTimeoutSeconds = 60;
    EXPECT_EQ(failureOf(QStringLiteral("select 1")), 0u) << lastError.toStdString();
    EXPECT_EQ(desk.session(), oldSession + 1);
}

// Every session waits for another session's row no longer than the row-lock
// wait, which is shorter than the named-lock wait.
TEST_F(LostSession, SessionGivesUpALockedRowBeforeANamedLockWaitEnds) {
    const platform::ResultSet session =
        desk.execute(QStringLiteral("select @@session.innodb_lock_wait_timeout as wait"));
    EXPECT_EQ(session.firstValue(QStringLiteral("wait")).toInt(), platform::kRowLockWaitSeconds);
    EXPECT_LT(platform::kRowLockWaitSeconds, platform::kNamedLockWaitSeconds);
}

} // namespace

#include "platform/db/Connection.h"
#include "platform/db/NamedLock.h"
#include "platform/db/Query.h"
#include "support/LinkRelay.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
    // Points another connection at the test's database, on the given port.
    void aim(Connection& c, int port) const {
        c.hostName = db.server().host;
        c.port = port;
        c.user = db.server().user;
        c.password = db.server().password;
        c.database = db.name();
    }

    RestartableServer server;
    TestDatabase db{server.address()};
    Connection desk;
    int opens = 0;
    QString lastError;
};

// The server goes away within the desk's idle check, so that the next
// statement meets the loss itself.
TEST_F(LostSession, StatementAfterTheServerCameBackRunsOnANewSessionWithTheSessionSetup) {
    desk.idleCheckMs = 3600 * 1000;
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
    desk.idleCheckMs = 3600 * 1000; // the restart falls within the idle check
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

// While a lock or transaction is held the server ends a silent session after
// the held-session time-out; once the last hold ends, the server's own idle
// time-out is back, so that a desk idle between presses keeps its session.
TEST_F(LostSession, TheServerEndsASilentSessionSoonOnlyWhileItHoldsALockOrTransaction) {
    const QString timeouts = QStringLiteral(
        "select @@session.wait_timeout as w, @@session.net_read_timeout as r, @@session.net_write_timeout as "
        "s, "
        "@@global.wait_timeout as gw, @@global.net_read_timeout as gr, @@global.net_write_timeout as gs");
    const auto session = [&] {
        const platform::ResultSet t = desk.execute(timeouts);
        return QStringList{t.firstValue(QStringLiteral("w")), t.firstValue(QStringLiteral("r")),
                           t.firstValue(QStringLiteral("s"))};
    };
    const platform::ResultSet global = desk.execute(timeouts);
    const QStringList serverOwn{global.firstValue(QStringLiteral("gw")),
                                global.firstValue(QStringLiteral("gr")),
                                global.firstValue(QStringLiteral("gs"))};
    const QString held = QString::number(platform::kHeldSessionIdleSeconds);
    ASSERT_NE(serverOwn.first(), held);
    EXPECT_EQ(session(), serverOwn);
    {
        platform::NamedLock lock(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        ASSERT_TRUE(lock.acquired());
        EXPECT_EQ(session(), QStringList({held, held, held}));
        {
            platform::Transaction tx(desk);
            EXPECT_EQ(session(), QStringList({held, held, held}));
            tx.commit();
        }
        EXPECT_EQ(session(), QStringList({held, held, held})) << "the lock still holds the session";
    }
    EXPECT_EQ(session(), serverOwn);
    {
        platform::Transaction tx(desk);
        EXPECT_EQ(session(), QStringList({held, held, held}));
    }
    EXPECT_EQ(session(), serverOwn);
}

// A session whose own idle time-outs differ from the server's (a site's
// per-user or init_connect values) has its own back after every hold: a lock
// holding a transaction, a transaction holding a lock, and a lock that was
// not granted; while a hold lasts, the short ones apply (an own one that is
// shorter stays).
TEST_F(LostSession, AHoldPutsBackTheSessionsOwnTimeOutsNotTheServers) {
    const auto timeouts = [this](const char* scope) {
        const platform::ResultSet t = desk.execute(
            QStringLiteral(
                "select @@%1.wait_timeout as w, @@%1.net_read_timeout as r, @@%1.net_write_timeout as s")
                .arg(QLatin1String(scope)));
        return QStringList{t.firstValue(QStringLiteral("w")), t.firstValue(QStringLiteral("r")),
                           t.firstValue(QStringLiteral("s"))};
    };
    desk.execute(QStringLiteral("SET SESSION wait_timeout=777, net_read_timeout=12, net_write_timeout=73"));
    const QStringList own{QStringLiteral("777"), QStringLiteral("12"), QStringLiteral("73")};
    ASSERT_NE(timeouts("global"), own);
    // The session's own shorter read time-out stays while it holds.
    const QString h = QString::number(platform::kHeldSessionIdleSeconds);
    const QStringList held{h, QStringLiteral("12"), h};
    {
        platform::NamedLock lock(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        ASSERT_TRUE(lock.acquired());
        {
            platform::Transaction tx(desk);
            EXPECT_EQ(timeouts("session"), held);
            tx.commit();
        }
        EXPECT_EQ(timeouts("session"), held) << "the lock still holds the session";
    }
    EXPECT_EQ(timeouts("session"), own) << "after a lock holding a transaction";
    {
        platform::Transaction tx(desk);
        {
            platform::NamedLock lock(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
            ASSERT_TRUE(lock.acquired());
        }
        EXPECT_EQ(timeouts("session"), held) << "the transaction still holds the session";
    }
    EXPECT_EQ(timeouts("session"), own) << "after a transaction holding a lock";
    {
        Connection other;
        aim(other, db.server().port);
        platform::NamedLock taken(other, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        ASSERT_TRUE(taken.acquired());
        platform::NamedLock busy(desk, QStringLiteral("numbering"), QStringLiteral("A"), 0);
        EXPECT_FALSE(busy.acquired());
        EXPECT_EQ(timeouts("session"), own) << "after a lock that was not granted";
    }
}

// A transaction rolled back after a failed step, whose link goes silent (no
// close) as it sends the ROLLBACK: the server ends the session within the
// held-session time-out, and its row holds another session no longer.
TEST_F(LostSession, ATransactionWhoseLinkGoesSilentAsItRollsBackHoldsItsRowLessThanTwoMinutes) {
    testing_support::LinkRelay link(db.server().port);
    Connection silent;
    aim(silent, link.port());
    silent.linkTimeoutSeconds = 2;
    {
        platform::Transaction tx(silent);
        silent.execute(QStringLiteral("update units set unit='Poli Anak' where id=1"));
        link.marker = "ROLLBACK";
        link.at = testing_support::LinkRelay::At::SilentBefore;
    }
    EXPECT_EQ(link.atCount, 1);
    Connection other;
    aim(other, db.server().port);
    QElapsedTimer waited;
    waited.start();
    bool written = false;
    while (!written && waited.elapsed() < 120000)
        written = [&] {
            try {
                other.execute(QStringLiteral("update units set aktif=1 where id=1"));
                return true;
            } catch (const DatabaseError&) {
                return false;
            }
        }();
    ASSERT_TRUE(written) << "the row stayed locked for two minutes";
    EXPECT_LT(waited.elapsed(), (platform::kHeldSessionIdleSeconds + 10) * 1000);
    EXPECT_EQ(db.scalar(QStringLiteral("select unit from units where id=1")), QStringLiteral("Poli Umum"));
}

// A server without information_schema.GLOBAL_STATUS (MySQL 8.0 has none, 5.7
// hides it) still tells its uptime: a session is ended by its id there too.
TEST_F(LostSession, EndingASessionByItsIdWorksOnAServerWithoutGlobalStatusInInformationSchema) {
    testing_support::LinkRelay link(db.server().port);
    link.marker = "information_schema.GLOBAL_STATUS";
    link.refusal.text = "Unknown table 'GLOBAL_STATUS' in information_schema";
    link.at = testing_support::LinkRelay::At::Refuse;
    Connection checker;
    aim(checker, link.port());
    // The server's uptime counts whole seconds: in its first one a session
    // cannot be told from one of the run before.
    while (checker.execute(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Uptime'"))
               .firstValue(QStringLiteral("Value"))
               .toInt() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Connection alive;
    aim(alive, db.server().port);
    alive.execute(QStringLiteral("select 1"));

    EXPECT_TRUE(checker.endSession(alive.currentSession()));
    try {
        alive.execute(QStringLiteral("select 1"));
        ADD_FAILURE() << "the ended session still answers";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(platform::isConnectionLoss(e.code())) << e.text().toStdString();
    }
}

// A session ended by its id is gone before endSession returns; after a
// restart of the server the same id belongs to another session, which is
// left alone.
TEST_F(LostSession, EndingASessionByItsIdNeverEndsAnotherSessionOfTheSameIdAfterARestart) {
    const auto connectionTo = [this] {
        auto c = std::make_unique<Connection>();
        c->hostName = db.server().host;
        c->port = db.server().port;
        c->user = db.server().user;
        c->password = db.server().password;
        c->database = db.name();
        c->execute(QStringLiteral("select 1"));
        return c;
    };
    // The server's uptime counts whole seconds: in the first one after a start
    // a session's id cannot be told from one of the run before, and is left.
    while (desk.execute(QStringLiteral("select VARIABLE_VALUE as up from information_schema.GLOBAL_STATUS "
                                       "where VARIABLE_NAME='UPTIME'"))
               .firstValue(QStringLiteral("up"))
               .toInt() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        auto alive = connectionTo();
        EXPECT_TRUE(desk.endSession(alive->currentSession()));
        try {
            alive->execute(QStringLiteral("select 1"));
            ADD_FAILURE() << "the ended session still answers";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(platform::isConnectionLoss(e.code())) << e.text().toStdString();
        }
    }
    const platform::SessionRef old = desk.currentSession();
    // The restart comes more than a second after the session opened, as the
    // server's uptime counts whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.kill();
    server.start();
    std::vector<std::unique_ptr<Connection>> others;
    while (others.size() < 1000 &&
           (others.empty() || others.back()->currentSession().threadId < old.threadId))
        others.push_back(connectionTo());
    ASSERT_EQ(others.back()->currentSession().threadId, old.threadId);
    auto checker = connectionTo();
    EXPECT_TRUE(checker->endSession(old)) << "the server was restarted since";
    EXPECT_NO_THROW(others.back()->execute(QStringLiteral("select 1")));
}

// ---------------------------------------------------------------------------
// A session the server ended while the desk was idle

// Sleeps until the desk has been idle for longer than its idle check.
void idleBeyondTheCheck(const Connection& c, const QElapsedTimer& sinceLastStatement) {
    const qint64 left = c.idleCheckMs + 300 - sinceLastStatement.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

// Whether the server still lists a session.
bool listed(TestDatabase& db, const QString& id) {
    return db.scalar(
               QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id)) !=
           QStringLiteral("0");
}

// Ends a session by its id and waits until the server no longer lists it.
void killSession(TestDatabase& db, const QString& id) {
    db.exec(QStringLiteral("KILL ") + id);
    for (int i = 0; i < 200 && listed(db, id); ++i)
        QThread::msleep(20);
}

// The server ends the session while the desk is idle: killed by an
// administrator, past its idle time-out, or with the whole server restarted.
// The next statement runs at once on a new session with the session setup,
// and is sent once; nothing counts as a loss.
TEST_F(LostSession, AnIdleSessionTheServerEndedIsReplacedBeforeTheNextStatementIsSent) {
    enum class End { Killed, IdleTimeOut, Restart };
    const std::pair<End, const char*> ends[] = {
        {End::Killed, "killed"}, {End::IdleTimeOut, "idle time-out"}, {End::Restart, "restart"}};
    int id = 10;
    for (const auto& [end, name] : ends) {
        SCOPED_TRACE(name);
        if (end == End::IdleTimeOut)
            desk.execute(QStringLiteral("SET SESSION wait_timeout=1"));
        const QString session =
            desk.execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
        QElapsedTimer idle;
        idle.start();
        const int oldSession = desk.session();
        const int unreachable = desk.unreachableCount();
        const int replaced = desk.replacedIdleSessions();
        const int opened = opens;
        if (end == End::Killed)
            killSession(db, session);
        if (end == End::Restart) {
            server.kill();
            server.start();
        }
        idleBeyondTheCheck(desk, idle);
        if (end == End::IdleTimeOut)
            for (int i = 0; i < 200 && listed(db, session); ++i)
                QThread::msleep(20);
        // After a restart the id may belong to a session of the new run.
        if (end != End::Restart)
            ASSERT_FALSE(listed(db, session)) << "the server still keeps the session";

        ++id;
        EXPECT_EQ(
            failureOf(
                QStringLiteral("insert into units (id, unit, aktif) values (%1,'Poli Gizi',1)").arg(id)),
            0u)
            << lastError.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from units where id=%1").arg(id)),
                  QStringLiteral("1"));
        EXPECT_EQ(desk.session(), oldSession + 1);
        EXPECT_EQ(opens, opened + 1) << "the new session is opened through the callback";
        EXPECT_EQ(desk.replacedIdleSessions(), replaced + 1);
        EXPECT_EQ(desk.unreachableCount(), unreachable) << "a session replaced before use is no loss";
        EXPECT_EQ(
            desk.execute(QStringLiteral("select @@session.sql_mode as m")).firstValue(QStringLiteral("m")),
            QStringLiteral("NO_ENGINE_SUBSTITUTION"));
    }
}

// A session that holds a named lock or a transaction is never replaced, not
// even after a pause: its work meets the loss, and only once the hold is over
// does a statement open a new session.
TEST_F(LostSession, ASessionThatHoldsALockOrTransactionIsNotReplacedWhenTheServerEndsIt) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "named lock" : "transaction");
        const QString session =
            desk.execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
        const int replaced = desk.replacedIdleSessions();
        {
            std::optional<platform::NamedLock> held;
            std::optional<platform::Transaction> tx;
            if (lock)
                held.emplace(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
            else
                tx.emplace(desk);
            QElapsedTimer idle;
            idle.start();
            killSession(db, session);
            idleBeyondTheCheck(desk, idle);
            EXPECT_TRUE(platform::isConnectionLoss(failureOf(QStringLiteral("select 1"))));
            EXPECT_TRUE(platform::isConnectionLoss(failureOf(QStringLiteral("select 1"))))
                << "no new session while the hold lasts";
            if (tx)
                EXPECT_THROW(tx->commit(), DatabaseError);
        }
        EXPECT_EQ(desk.replacedIdleSessions(), replaced);
        EXPECT_EQ(failureOf(QStringLiteral("select 1")), 0u) << lastError.toStdString();
    }
}

// "Connection was killed" (MariaDB) is a lost session; "Query execution was
// interrupted" (MySQL's word for a session killed mid-statement, and for a
// KILL QUERY) is one only when the session no longer answers.
TEST_F(LostSession, AKilledSessionsErrorCountsAsALostSession) {
    struct Case {
        const char* name;
        unsigned short code;
        const char* text;
        bool answers; // the session still answers after the error
    };
    const Case cases[] = {
        {"connection killed", 1927, "Connection was killed", true},
        {"statement interrupted, session alive", 1317, "Query execution was interrupted", true},
        {"statement interrupted, session gone", 1317, "Query execution was interrupted", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LinkRelay link(db.server().port);
        Connection viaLink;
        aim(viaLink, link.port());
        viaLink.linkTimeoutSeconds = 1;
        viaLink.execute(QStringLiteral("select 1"));
        const int oldSession = viaLink.session();
        link.marker = "interrupted_here";
        link.refusal = {c.code, "70100", c.text};
        link.at = testing_support::LinkRelay::At::Refuse;
        if (!c.answers)
            server.freeze();
        unsigned code = 0;
        try {
            viaLink.execute(QStringLiteral("select 'interrupted_here'"));
        } catch (const DatabaseError& e) {
            code = e.code();
            EXPECT_EQ(e.text(), QStringLiteral("SQL Error: ") + QLatin1String(c.text));
        }
        if (!c.answers)
            server.thaw();
        link.at = testing_support::LinkRelay::At::None;
        const bool lost = c.code == 1927 || !c.answers;
        EXPECT_EQ(platform::isConnectionLoss(code), lost) << code;
        EXPECT_EQ(viaLink.connected(), !lost);
        EXPECT_EQ(viaLink.unreachableCount(), lost ? 1 : 0);
        viaLink.linkTimeoutSeconds = 60;
        EXPECT_NO_THROW(viaLink.execute(QStringLiteral("select 1")));
        EXPECT_EQ(viaLink.session(), oldSession + (lost ? 1 : 0));
    }
}

// The program alone sets the time-outs of its session, so a hold reads them
// once per session: the next hold of the same session sends one statement
// less, and a new session's own time-outs are read again and put back.
TEST_F(LostSession, AHoldReadsTheSessionsOwnTimeOutsOncePerSession) {
    const auto questions = [this] {
        return desk.execute(QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'"))
            .firstValue(QStringLiteral("Value"))
            .toInt();
    };
    const auto statementsOfAHold = [&] {
        const int before = questions();
        platform::NamedLock lock(desk, QStringLiteral("numbering"), QStringLiteral("A"), 1);
        EXPECT_TRUE(lock.acquired());
        lock.release();
        return questions() - before - 1; // the second SHOW counts itself
    };
    const auto waitTimeout = [this] {
        return desk.execute(QStringLiteral("select @@session.wait_timeout as w"))
            .firstValue(QStringLiteral("w"));
    };
    desk.execute(QStringLiteral("SET SESSION wait_timeout=555"));
    // Hold time-outs, GET_LOCK, RELEASE_LOCK, own time-outs back; the first
    // hold of the session reads them before.
    EXPECT_EQ(statementsOfAHold(), 5);
    EXPECT_EQ(statementsOfAHold(), 4);
    EXPECT_EQ(waitTimeout(), QStringLiteral("555"));

    const QString session =
        desk.execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
    const int oldSession = desk.session();
    killSession(db, session);
    failureOf(QStringLiteral("select 1")); // meets the loss, or finds the session dead after a pause
    desk.execute(QStringLiteral("SET SESSION wait_timeout=777"));
    ASSERT_EQ(desk.session(), oldSession + 1);
    EXPECT_EQ(statementsOfAHold(), 5) << "a new session's time-outs are read again";
    EXPECT_EQ(waitTimeout(), QStringLiteral("777"));
}

} // namespace

#pragma once

#include "core/CallStatements.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

namespace call_testing {

// Another desk's call or skip of a ticket on a session of its own, held open
// after its writes, before its commit: the moment two desks meet on one
// ticket. Once the desk under test waits for a row this session holds (seen
// by the server as that desk's session staying on a locking statement), it runs its remaining statements and
// commits; after a generous time-out it goes on when that desk never waits. Its transaction runs at the level
// a desk's call runs at on this server. Given an earlier one, it looks for the desk's wait only once that one
// has ended.
class HeldTransaction {
public:
    HeldTransaction(const testing_support::TestDatabase& db, QStringList statements, QString waiter,
                    QStringList afterTheWait = {}, const HeldTransaction* earlier = nullptr)
        : m_thread([this, &db, statements = std::move(statements), waiter = std::move(waiter),
                    after = std::move(afterTheWait),
                    earlier] { run(db, statements, waiter, after, earlier); }) {
        m_held.get_future().wait();
    }
    ~HeldTransaction() { finish(); }
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    // Waits for the commit; the error text of the other session, if any.
    QString finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }
    bool sawTheDeskWait() const { return m_sawWait; }

private:
    void run(const testing_support::TestDatabase& db, const QStringList& statements, const QString& waiter,
             const QStringList& after, const HeldTransaction* earlier) {
        bool held = false;
        try {
            const std::unique_ptr<platform::Connection> session = db.newConnection();
            platform::Connection& c = *session;
            c.connect();
            if (core::readCommittedAllowed(c))
                c.execute(core::kSetReadCommitted);
            c.execute(QStringLiteral("START TRANSACTION"));
            for (const QString& s : statements)
                c.execute(s);
            held = true;
            m_held.set_value();
            const QString waits =
                QStringLiteral("select count(*) as n from information_schema.processlist where id=") +
                waiter +
                QStringLiteral(
                    " and command='Query' and time_ms > 50 and (info like '%for update%' or info like "
                    "'update %' or info like 'insert %')");
            QElapsedTimer clock;
            clock.start();
            while (earlier && !earlier->m_ended && clock.elapsed() < 60000)
                QThread::msleep(2);
            while (clock.elapsed() < 60000 && !m_sawWait) {
                m_sawWait = c.execute(waits).firstValue(QStringLiteral("n")) != QStringLiteral("0");
                if (!m_sawWait)
                    QThread::msleep(2);
            }
            for (const QString& s : after)
                c.execute(s);
            c.execute(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
            if (!held)
                m_held.set_value();
        }
        m_ended = true;
    }

    std::promise<void> m_held;
    std::atomic<bool> m_ended{false};
    bool m_sawWait = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace call_testing

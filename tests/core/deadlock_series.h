#pragma once

#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace call_testing {

// Other sessions that meet the desk under test in a deadlock, one after the
// other. Each writes more rows first than the desk's unit does (so that the
// server rolls back the desk's unit, as it picks whichever did less), then
// holds a gate: a row the desk's unit needs after it has locked its own rows.
// Once the desk waits for the gate, the next session asks for the gate too
// (behind the desk, so that it does not hold up what the desk does before),
// and once that one waits, the session asks for one of the desk's rows, which
// closes the circle, and rolls back once it got it. The desk's next run finds
// the gate held by the next session.
class DeadlockSeries {
public:
    struct Setup {
        QString gate;    // the statement that takes the gate
        QString deskRow; // the statement that asks for a row the desk holds
        QString waiter;  // the desk's session id
        QString waitsOn; // LIKE pattern of the desk's statement that waits for the gate
    };

    DeadlockSeries(const testing_support::TestDatabase& db, int sessions, Setup setup)
        : m_setup(std::move(setup)), m_ids(std::size_t(sessions)), m_deskSeen(std::size_t(sessions)) {
        for (std::promise<void>& p : m_deskSeen)
            m_deskSeenBy.push_back(p.get_future().share());
        for (int k = 0; k < sessions; ++k)
            m_threads.emplace_back([this, &db, k] { run(db, k); });
        m_firstHoldsGate.get_future().wait();
    }
    ~DeadlockSeries() { finish(); }
    DeadlockSeries(const DeadlockSeries&) = delete;
    DeadlockSeries& operator=(const DeadlockSeries&) = delete;

    // Waits for every session; the error texts they met, if any.
    QStringList finish() {
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
        return m_errors;
    }
    // How many sessions saw the desk wait for their gate.
    int sawTheDeskWait() const { return m_sawWait; }

private:
    void run(const testing_support::TestDatabase& db, int k) {
        const std::size_t at = std::size_t(k);
        bool deskSeen = false;
        try {
            const std::unique_ptr<platform::Connection> session = db.newConnection();
            platform::Connection& c = *session;
            c.connect();
            m_ids[at] =
                c.execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
            c.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=50"));
            c.execute(QStringLiteral("START TRANSACTION"));
            QStringList rows;
            for (int i = 0; i < 40; ++i)
                rows << QStringLiteral("(%1,'Staf %1','Lain',0)").arg(10000 + 100 * k + i);
            c.execute(QStringLiteral("insert into workers (id, nama, jabatan, aktif) values ") +
                      rows.join(u','));
            if (k > 0)
                m_deskSeenBy[at - 1].wait();
            c.execute(m_setup.gate);
            if (k == 0)
                m_firstHoldsGate.set_value();
            if (waits(c, m_setup.waiter, m_setup.waitsOn))
                ++m_sawWait;
            m_deskSeen[at].set_value();
            deskSeen = true;
            if (at + 1 < m_ids.size())
                waits(c, nextId(at + 1), QStringLiteral("select%for update"));
            c.execute(m_setup.deskRow);
            c.execute(QStringLiteral("ROLLBACK"));
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_errors << QString::fromUtf8(e.what());
            if (k == 0 && !deskSeen)
                m_firstHoldsGate.set_value();
            if (!deskSeen)
                m_deskSeen[at].set_value();
        }
    }

    QString nextId(std::size_t at) {
        for (int i = 0; i < 5000 && m_ids[at].isEmpty(); ++i)
            QThread::msleep(2);
        return m_ids[at];
    }

    // Whether a session stays on a statement like `pattern` (it waits for a
    // lock) within 10 s.
    static bool waits(platform::Connection& c, const QString& session, const QString& pattern) {
        const QString query =
            QStringLiteral("select count(*) as n from information_schema.processlist where id=%1 and "
                           "command='Query' and time_ms > 50 and info like '%2'")
                .arg(session.isEmpty() ? QStringLiteral("0") : session, pattern);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (c.execute(query).firstValue(QStringLiteral("n")) != QStringLiteral("0"))
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    Setup m_setup;
    std::vector<QString> m_ids;
    std::promise<void> m_firstHoldsGate;
    std::vector<std::promise<void>> m_deskSeen;
    std::vector<std::shared_future<void>> m_deskSeenBy;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_sawWait{0};
    std::mutex m_mutex;
    QStringList m_errors;
};

} // namespace call_testing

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
// Once the desk waits for the gate, the session asks for one of the desk's
// rows, which closes the circle, and rolls back once it got it. The next
// session has asked for the gate while the one before held it, so that the
// desk's next run finds it held again.
class DeadlockSeries {
public:
    struct Setup {
        QString gate;    // the statement that takes the gate
        QString deskRow; // the statement that asks for a row the desk holds
        QString waiter;  // the desk's session id
        QString waitsOn; // LIKE pattern of the desk's statement that waits for the gate
    };

    DeadlockSeries(const testing_support::TestDatabase& db, int sessions, Setup setup)
        : m_setup(std::move(setup)), m_gateHeld(sessions) {
        for (std::promise<void>& p : m_gateHeld)
            m_gateHeldSeen.push_back(p.get_future().share());
        for (int k = 0; k < sessions; ++k)
            m_threads.emplace_back([this, &db, k] { run(db, k); });
        m_gateHeldSeen[0].wait();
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
        bool signalled = false;
        try {
            platform::Connection c;
            c.hostName = db.server().host;
            c.user = db.server().user;
            c.password = db.server().password;
            c.port = db.server().port;
            c.database = db.name();
            c.connect();
            c.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=50"));
            c.execute(QStringLiteral("START TRANSACTION"));
            QStringList rows;
            for (int i = 0; i < 40; ++i)
                rows << QStringLiteral("(%1,'Staf %1','Lain',0)").arg(10000 + 100 * k + i);
            c.execute(QStringLiteral("insert into workers (id, nama, jabatan, aktif) values ") +
                      rows.join(u','));
            if (k > 0)
                m_gateHeldSeen[k - 1].wait();
            c.execute(m_setup.gate);
            m_gateHeld[k].set_value();
            signalled = true;
            if (waitForTheDesk(c))
                ++m_sawWait;
            c.execute(m_setup.deskRow);
            c.execute(QStringLiteral("ROLLBACK"));
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_errors << QString::fromUtf8(e.what());
            if (!signalled)
                m_gateHeld[k].set_value();
        }
    }

    bool waitForTheDesk(platform::Connection& c) {
        const QString waits =
            QStringLiteral("select count(*) as n from information_schema.processlist where id=%1 and "
                           "command='Query' and time_ms > 50 and info like '%2'")
                .arg(m_setup.waiter, m_setup.waitsOn);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (c.execute(waits).firstValue(QStringLiteral("n")) != QStringLiteral("0"))
                return true;
            QThread::msleep(2);
        }
        return false;
    }

    Setup m_setup;
    std::vector<std::promise<void>> m_gateHeld;
    std::vector<std::shared_future<void>> m_gateHeldSeen;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_sawWait{0};
    std::mutex m_mutex;
    QStringList m_errors;
};

} // namespace call_testing

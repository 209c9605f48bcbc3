#include "core/DeadlockRetry.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <exception>

namespace core {

namespace {

// A run that the server rolled back whole as a deadlock's victim; carries its error.
struct Victim {
    std::exception_ptr error;
};

// Whether the server has ended the session's transaction. A new transaction's
// characteristics are accepted only while none is open; READ WRITE is the
// default, so the setting changes nothing. An insert that waits for the
// table's auto-increment lock reports "Failed to read auto-increment value"
// both when it is a deadlock's victim (the transaction is rolled back and
// ended) and when its wait times out (only the statement is rolled back).
bool transactionEnded(platform::Connection& connection) {
    try {
        connection.execute(QStringLiteral("SET TRANSACTION READ WRITE"));
        return true;
    } catch (const platform::DatabaseError&) {
        return false;
    }
}

void runAgain(const std::function<void()>& oneRun, const DeadlockPause& pause) {
    for (int run = 1;; ++run) {
        try {
            oneRun();
            return;
        } catch (const Victim& victim) {
            if (run >= kDeadlockRuns)
                std::rethrow_exception(victim.error);
        }
        pause(run + 1);
    }
}

} // namespace

void pauseBeforeRunningAgain(int run) {
    const int longest = kDeadlockFirstPauseMs << std::max(0, run - 2);
    QThread::msleep(1 + QRandomGenerator::global()->bounded(longest));
}

void runTransactionAgainAfterDeadlocks(platform::Connection& connection, const std::function<void()>& steps,
                                       const std::function<void()>& beforeEachRun,
                                       const DeadlockPause& pause) {
    runAgain(
        [&] {
            if (beforeEachRun)
                beforeEachRun();
            platform::Transaction tx(connection);
            try {
                steps();
            } catch (const platform::DatabaseError& error) {
                // Asked while the transaction is not yet rolled back from here.
                if (platform::isDeadlock(error.code()) && transactionEnded(connection))
                    throw Victim{std::current_exception()};
                throw;
            }
            tx.commit();
        },
        pause);
}

void runStatementAgainAfterDeadlocks(const std::function<void()>& statement, const DeadlockPause& pause) {
    runAgain(
        [&] {
            try {
                statement();
            } catch (const platform::DatabaseError& error) {
                if (platform::isDeadlock(error.code()))
                    throw Victim{std::current_exception()};
                throw;
            }
        },
        pause);
}

} // namespace core

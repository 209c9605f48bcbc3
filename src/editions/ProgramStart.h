#pragma once

#include "core/App.h"

#include <QLabel>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <functional>
#include <memory>

namespace editions {

// How often an edition that waits for its database server tries to start again.
constexpr int kServerRetryMs = 5000;
// How long a start's look at a table waits for the session that fills it (a
// restore fills each table under a write lock) before it counts the table as
// not there yet.
constexpr int kTableFillWaitSeconds = 1;

// What a machine's database holds once it is whole: every table its start-up
// and its unattended check-in read or write, and the stored procedures its
// edition calls. A restore that has not made or filled one of them yet leaves
// the database not whole.
struct WholeDatabase {
    QStringList tables;
    QStringList procedures;
};
WholeDatabase wholeDatabaseFor(const core::EditionTraits& traits);

// The start of the program: the App's forms created and its main window
// shown. A start that cannot reach the database server, or that the server
// refuses, ends with the reason in a box (a clerk starts the program again),
// except in an edition that waits for its server: where the server cannot be
// reached or refuses for a cause that passes (too many connections, an
// account or database not there yet), or its database is not whole yet (a
// restore still running), a window of its own shows the reason, the start is
// tried again every few seconds, each try with a new App in place of the
// last, and the daily restart times are kept, with nobody at the machine.
class ProgramStart {
public:
    enum class Outcome { Started, Waiting, Ended };
    // makeApp replaces the App by a new one without its forms and returns it;
    // exit ends the message loop of a start that ends while it waits; retryMs
    // is the pause between two tries of a start that waits.
    ProgramStart(platform::Dialogs& dialogs, std::function<core::App&()> makeApp,
                 std::function<void(int)> exit, int retryMs = kServerRetryMs);

    Outcome begin();
    // The program's exit code once the start has ended.
    int exitCode() const { return m_exitCode; }
    // The window shown while the server is waited for; null before.
    QLabel* waitScreen() const { return m_screen.get(); }

private:
    // True when the start is over, started or ended.
    bool tryStart();
    void wait(core::App& app, const std::exception& reason);
    void checkRestartTime();

    platform::Dialogs& m_dialogs;
    std::function<core::App&()> m_makeApp;
    std::function<void(int)> m_exit;
    core::App* m_app = nullptr;
    int m_exitCode = 0;
    std::unique_ptr<QLabel> m_screen;
    QTimer m_retry;
    QTimer m_restartCheck;
    QTime m_lastCheck;
};

} // namespace editions

#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>

namespace platform {
class Dialogs;
}

namespace editions::machine {

// Lets one instance of the program run at a time, like a named system-wide
// mutex. It is a lock file in the temporary folder: the operating system keeps
// no state for it, and a lock left by a process that no longer runs (a crash,
// a power cut) is recognised as stale and taken over by the next start.
class SingleInstanceGuard {
public:
    enum class Result {
        Acquired,      // this instance holds the guard
        HeldElsewhere, // another running instance holds it
        Unavailable,   // the lock file cannot be made at all
    };

    explicit SingleInstanceGuard(const QString& name, const QString& folder = QDir::tempPath());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    Result acquire();
    // Frees the guard for the next instance; no effect when it is not held.
    void release();
    bool held() const { return m_lock.isLocked(); }
    const QString& lockFilePath() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};

// The message a second instance shows before it ends.
QString alreadyRunningMessage();

// Takes the guard at program start. Returns false when another instance holds
// it: the user has been told and this instance must end. When the guard cannot
// be made at all, the instance runs as if it were the only one.
bool startAsSingleInstance(SingleInstanceGuard& guard, platform::Dialogs& dialogs);

} // namespace editions::machine

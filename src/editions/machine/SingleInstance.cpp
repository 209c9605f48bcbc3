#include "editions/machine/SingleInstance.h"
#include "platform/ui/Dialogs.h"

namespace editions::machine {

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder)
    : m_path(QDir(folder).filePath(name + QStringLiteral(".lock"))), m_lock(m_path) {
    // The guard is held for the whole run, however long: only a lock whose
    // process is gone counts as stale, never an old one.
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    release();
}

SingleInstanceGuard::Result SingleInstanceGuard::acquire() {
    if (m_lock.isLocked())
        return Result::Acquired;
    if (m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Unavailable;
}

void SingleInstanceGuard::release() {
    if (m_lock.isLocked())
        m_lock.unlock();
}

QString alreadyRunningMessage() {
    return QStringLiteral("Program aplikasi Kelvasi sudah berjalan. Anda tidak diperbolehkan menjalankan 2 "
                          "aplikasi bersamaan.");
}

bool startAsSingleInstance(SingleInstanceGuard& guard, platform::Dialogs& dialogs) {
    if (guard.acquire() != SingleInstanceGuard::Result::HeldElsewhere)
        return true;
    dialogs.showMessage(alreadyRunningMessage());
    return false;
}

} // namespace editions::machine

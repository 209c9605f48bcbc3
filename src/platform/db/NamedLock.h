#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace platform {

// How long a desk waits for a named lock that another desk holds. A session
// holding one gives up a stuck row sooner, and the link outlasts the wait.
constexpr int kNamedLockWaitSeconds = 10;
static_assert(kRowLockWaitSeconds < kNamedLockWaitSeconds);
static_assert(kNamedLockWaitSeconds < kLinkTimeoutSeconds);

// A server-wide named lock (GET_LOCK) held by this connection's session for
// the life of the object. The name is made of a purpose, a key and a hash of
// the current database, cut to the server's 64 characters. Never hold one
// while a message box waits for a person. A lock whose session was lost is
// gone: releasing it then does nothing on the new session.
class NamedLock {
public:
    // Waits up to timeoutSeconds; acquired() tells whether the lock was got.
    NamedLock(Connection& connection, const QString& purpose, const QString& key, int timeoutSeconds);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool acquired() const { return m_held; }
    // Releases the lock early; the destructor then does nothing.
    void release();
    const QString& name() const { return m_name; }
    const Connection& connection() const { return m_connection; }

private:
    Connection& m_connection;
    QString m_name;
    int m_session = 0;
    bool m_held = false;
};

} // namespace platform

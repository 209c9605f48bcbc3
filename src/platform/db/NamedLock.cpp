#include "platform/db/NamedLock.h"
#include "platform/db/Sql.h"

namespace platform {

// The session's short idle time-out is set before the lock is asked for and
// put back after it was given back (or not granted), so that a desk whose
// link dies in either round trip holds the lock only that long.
NamedLock::NamedLock(Connection& connection, const QString& purpose, const QString& key, int timeoutSeconds)
    : m_connection(connection) {
    m_connection.ensureConnected();
    m_connection.holdSession();
    try {
        const ResultSet result = m_connection.execute(sqlText(
            m_connection,
            QStringLiteral(
                "SELECT x.n AS name, GET_LOCK(x.n, \"%3\") AS got FROM (SELECT "
                "LEFT(CONCAT(\"%1\", ':', \"%2\", ':', LEFT(SHA1(IFNULL(DATABASE(),'')),16)),64) AS n) AS x"),
            {purpose, key, QString::number(timeoutSeconds)}));
        if (!result.rows.empty()) {
            m_name = result.rows.front()[0];
            m_held = result.rows.front()[1] == QStringLiteral("1");
        }
    } catch (...) {
        m_connection.releaseSession();
        throw;
    }
    if (!m_held) {
        m_connection.releaseSession();
        return;
    }
    m_session = m_connection.session();
}

NamedLock::~NamedLock() {
    try {
        release();
    } catch (...) {
        // A lost session has given the lock back already.
    }
}

void NamedLock::release() {
    if (!m_held)
        return;
    m_held = false;
    try {
        // The server gave the lock back when the session that took it ended.
        if (m_connection.connected() && m_connection.session() == m_session)
            m_connection.execute(
                sqlText(m_connection, QStringLiteral("SELECT RELEASE_LOCK(\"%1\")"), {m_name}));
    } catch (...) {
        m_connection.releaseSession();
        throw;
    }
    m_connection.releaseSession();
}

} // namespace platform

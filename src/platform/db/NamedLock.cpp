#include "platform/db/NamedLock.h"
#include "platform/db/Sql.h"

namespace platform {

NamedLock::NamedLock(Connection& connection, const QString& purpose, const QString& key, int timeoutSeconds)
    : m_connection(connection) {
    const ResultSet result = m_connection.execute(sqlText(
        m_connection,
        QStringLiteral(
            "SELECT x.n AS name, GET_LOCK(x.n, \"%3\") AS got FROM (SELECT "
            "LEFT(CONCAT(\"%1\", ':', \"%2\", ':', LEFT(SHA1(IFNULL(DATABASE(),'')),16)),64) AS n) AS x"),
        {purpose, key, QString::number(timeoutSeconds)}));
    if (result.rows.empty())
        return;
    m_name = result.rows.front()[0];
    m_held = result.rows.front()[1] == QStringLiteral("1");
    if (m_held) {
        m_session = m_connection.session();
        m_connection.holdSession();
    }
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
    m_connection.releaseSession();
    // The server gave the lock back when the session that took it ended.
    if (!m_connection.connected() || m_connection.session() != m_session)
        return;
    m_connection.execute(sqlText(m_connection, QStringLiteral("SELECT RELEASE_LOCK(\"%1\")"), {m_name}));
}

} // namespace platform

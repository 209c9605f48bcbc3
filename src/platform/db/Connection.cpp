#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <utility>

namespace platform {

namespace {

// Session settings that let the shared statements run on any server: they use
// double-quoted strings, empty texts in number columns and zero dates. A
// statement stuck behind another session's row gives up after the row-lock wait.
const QByteArray kSessionSetup = QByteArrayLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION', "
                                                   "innodb_lock_wait_timeout=") +
                                 QByteArray::number(kRowLockWaitSeconds);

// What the clerk reads when a statement gave up waiting for a locked row.
QString rowLockText(const QString& serverText) {
    return serverText + QStringLiteral("\r\nData sedang dikunci proses lain lebih dari %1 detik; "
                                       "perintah dibatalkan, silahkan ulangi")
                            .arg(kRowLockWaitSeconds);
}

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sets the session's idle time-out and the link time-outs the server keeps.
QByteArray timeoutsSetting(const SessionTimeouts& seconds) {
    return "SET SESSION wait_timeout=" + QByteArray::number(seconds[0]) +
           ", net_read_timeout=" + QByteArray::number(seconds[1]) +
           ", net_write_timeout=" + QByteArray::number(seconds[2]);
}

QString serverError(st_mysql* handle) {
    return QStringLiteral("SQL Error: ") + QString::fromUtf8(mysql_error(handle));
}

} // namespace

bool isConnectionLoss(unsigned code) {
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED ||
           code == ER_CONNECTION_KILLED;
}

bool isServerOutOfReach(unsigned code) {
    return code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_SERVER_HANDSHAKE_ERR ||
           isConnectionLoss(code) || code == ER_SERVER_SHUTDOWN;
}

bool isDeadlock(unsigned code) {
    return code == ER_LOCK_DEADLOCK || code == ER_AUTOINC_READ_FAILED;
}

int toInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

DatabaseError outcomeUnknown(const DatabaseError& lost) {
    return DatabaseError(lost.text() + QStringLiteral("\r\nBelum diketahui apakah sudah tersimpan; diperiksa "
                                                      "lagi setelah database menjawab."),
                         lost.code());
}

QString escapeSqlValue(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case 0:
            out += QStringLiteral("\\0");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\'':
            out += QStringLiteral("\\'");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case 0x1a:
            out += QStringLiteral("\\Z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString ResultSet::firstValue(const QString& column) const {
    if (rows.empty())
        return QString();
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return rows.front()[size_t(i)];
    return QString();
}

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
    disconnect();
}

void Connection::connect() {
    if (m_handle)
        return;
    if (beforeConnect)
        beforeConnect();
    st_mysql* handle = mysql_init(nullptr);
    if (!handle)
        throw DatabaseError(QStringLiteral("SQL Error: out of memory"));
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A session the library opened again by itself would lack the session
    // setup and have lost its locks and transaction without a word: a lost
    // session is always replaced here, in full.
    const bool noReconnect = false;
    mysql_options(handle, MYSQL_OPT_RECONNECT, &noReconnect);
    // A server that stops answering (frozen, or the link gone without a
    // close) fails the statement after a bounded wait, as a lost link.
    const unsigned int connectTimeout = kConnectTimeoutSeconds;
    const unsigned int linkTimeout = static_cast<unsigned>(linkTimeoutSeconds);
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &linkTimeout);
    mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &linkTimeout);
    const QByteArray host = hostName.toUtf8();
    const QByteArray usr = user.toUtf8();
    const QByteArray pwd = password.toUtf8();
    const QByteArray db = database.toUtf8();
    if (!mysql_real_connect(handle, host.constData(), usr.constData(), pwd.constData(),
                            db.isEmpty() ? nullptr : db.constData(), static_cast<unsigned>(port), nullptr,
                            CLIENT_MULTI_RESULTS)) {
        const QString text = serverError(handle);
        const unsigned code = mysql_errno(handle);
        mysql_close(handle);
        if (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR)
            ++m_unreachable;
        throw DatabaseError(text, code);
    }
    if (mysql_query(handle, kSessionSetup.constData()) != 0) {
        const QString text = serverError(handle);
        mysql_close(handle);
        throw DatabaseError(text);
    }
    m_handle = handle;
    m_threadId = mysql_thread_id(handle);
    m_openedMs = steadyMs();
    m_answeredMs = m_openedMs;
    ++m_session;
    emit connectedChanged(true);
}

void Connection::disconnect() {
    if (!m_handle)
        return;
    mysql_close(m_handle);
    m_handle = nullptr;
    emit connectedChanged(false);
}

void Connection::ensureConnected() {
    dropIfDeadAfterIdle();
    if (m_handle)
        return;
    if (m_holds > 0)
        throw lostSessionError();
    connect();
}

// Only between units of work: a session that holds a lock or transaction is
// never replaced, and its next statement meets the loss itself. Nothing has
// been sent yet, so nothing is lost or sent twice; no loss is counted.
void Connection::dropIfDeadAfterIdle() {
    if (!m_handle || m_holds > 0 || steadyMs() - m_answeredMs < idleCheckMs)
        return;
    ++m_pings;
    if (mysql_ping(m_handle) == 0) {
        answered();
        return;
    }
    ++m_replacedIdle;
    disconnect();
}

void Connection::answered() {
    m_answeredMs = steadyMs();
}

DatabaseError Connection::lostSessionError() const {
    if (m_lossText.isEmpty())
        return DatabaseError(
            QStringLiteral("SQL Error: the session of an open transaction or lock has ended"));
    return DatabaseError(m_lossText, m_lossCode);
}

void Connection::fail() {
    const QString text = serverError(m_handle);
    const unsigned code = lastErrorCode();
    if (isConnectionLoss(code))
        dropLostSession(text, code);
    if (code == ER_LOCK_WAIT_TIMEOUT)
        throw DatabaseError(rowLockText(text), code);
    throw DatabaseError(text, code);
}

// The client library never reconnects by itself; closing the handle makes the
// next statement open a new session with the full session setup.
void Connection::dropLostSession(const QString& text, unsigned code) {
    m_lost = currentSession();
    m_lossText = text;
    m_lossCode = code;
    ++m_unreachable;
    disconnect();
}

ResultSet Connection::execute(const QString& sql) {
    ensureConnected();
    ++m_statements;
    const QByteArray text = sql.toUtf8();
    const int sent = mysql_real_query(m_handle, text.constData(), static_cast<unsigned long>(text.size()));
    answered();
    if (sent != 0)
        fail();

    ResultSet result;
    bool first = true;
    do {
        MYSQL_RES* res = mysql_store_result(m_handle);
        if (res) {
            if (first) {
                const unsigned n = mysql_num_fields(res);
                MYSQL_FIELD* fields = mysql_fetch_fields(res);
                for (unsigned i = 0; i < n; ++i)
                    result.columns << QString::fromUtf8(fields[i].name);
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    unsigned long* lengths = mysql_fetch_lengths(res);
                    std::vector<QString> values(n);
                    std::vector<bool> nulls(n);
                    for (unsigned i = 0; i < n; ++i) {
                        nulls[i] = row[i] == nullptr;
                        if (row[i])
                            values[i] = QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]));
                    }
                    result.rows.push_back(std::move(values));
                    result.nulls.push_back(std::move(nulls));
                }
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m_handle) != 0) {
            fail();
        } else if (first) {
            result.affectedRows = mysql_affected_rows(m_handle);
            result.insertId = mysql_insert_id(m_handle);
        }
        first = false;
        const int next = mysql_next_result(m_handle);
        if (next > 0)
            fail();
        if (next < 0)
            break;
    } while (true);
    return result;
}

// The session keeps its short idle time-out from before the START TRANSACTION
// until after the transaction has ended, so that no round trip of it leaves
// the server waiting its ordinary idle time for a silent desk.
Transaction::Transaction(Connection& connection) : m_connection(connection), m_open(true) {
    m_connection.ensureConnected();
    m_connection.holdSession();
    try {
        m_connection.execute(QStringLiteral("START TRANSACTION"));
    } catch (...) {
        m_connection.releaseSession();
        throw;
    }
    m_session = m_connection.session();
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    // A lost session has rolled the transaction back on the server already.
    if (m_connection.connected() && m_connection.session() == m_session) {
        try {
            m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    finish();
}

void Transaction::finish() {
    if (!m_open)
        return;
    m_open = false;
    m_connection.releaseSession();
}

void Transaction::commit() {
    if (!m_open)
        return;
    if (!m_connection.connected() || m_connection.session() != m_session) {
        finish();
        throw m_connection.lostSessionError();
    }
    try {
        m_connection.execute(QStringLiteral("COMMIT"));
    } catch (const DatabaseError& error) {
        // The server may have written the transaction before the link went.
        if (isConnectionLoss(error.code()))
            throw CommitUnknown(error.text(), error.code(), m_connection.lostSession());
        throw;
    }
    finish();
}

void Connection::holdSession() {
    if (m_holds++ > 0 || !m_handle)
        return;
    m_heldSession = m_session;
    const std::optional<SessionTimeouts> own = ownTimeouts();
    if (!own)
        return;
    m_restoreSetting = timeoutsSetting(*own);
    // A session whose own time-out is shorter keeps it.
    SessionTimeouts held = *own;
    for (qulonglong& seconds : held)
        seconds = std::min(seconds, qulonglong(heldIdleSeconds));
    applySetting(timeoutsSetting(held));
}

void Connection::releaseSession() {
    if (--m_holds > 0)
        return;
    const QByteArray restore = std::exchange(m_restoreSetting, QByteArray());
    if (m_handle && m_session == m_heldSession && !restore.isEmpty())
        applySetting(restore);
}

// Nothing but the holds sets them on the program's session, and each hold
// puts them back: what the first hold of a session read stays true for it.
std::optional<SessionTimeouts> Connection::ownTimeouts() {
    if (m_timeoutsSession != m_session) {
        const std::optional<SessionTimeouts> read = sessionTimeouts();
        if (!read)
            return std::nullopt;
        m_ownTimeouts = *read;
        m_timeoutsSession = m_session;
    }
    return m_ownTimeouts;
}

// The session's own time-outs as they are now (a site's per-user or
// init_connect values included); nothing when they cannot be read, and then
// the hold leaves them alone.
std::optional<SessionTimeouts> Connection::sessionTimeouts() {
    static const QByteArray read = QByteArrayLiteral(
        "SELECT @@SESSION.wait_timeout, @@SESSION.net_read_timeout, @@SESSION.net_write_timeout");
    MYSQL_RES* result = nullptr;
    const int sent = mysql_real_query(m_handle, read.constData(), static_cast<unsigned long>(read.size()));
    answered();
    if (sent != 0 || !(result = mysql_store_result(m_handle))) {
        dropIfLost();
        return std::nullopt;
    }
    SessionTimeouts values{};
    bool all = mysql_num_fields(result) == values.size();
    MYSQL_ROW row = all ? mysql_fetch_row(result) : nullptr;
    for (size_t i = 0; all && i < values.size(); ++i)
        values[i] = QByteArray(row && row[i] ? row[i] : "").toULongLong(&all);
    mysql_free_result(result);
    if (!all)
        return std::nullopt;
    return values;
}

// A setting the server refuses leaves the session as it was; a lost link
// drops the session, which the holder's next statement reports.
void Connection::applySetting(const QByteArray& statement) {
    const int sent =
        mysql_real_query(m_handle, statement.constData(), static_cast<unsigned long>(statement.size()));
    answered();
    if (sent != 0)
        dropIfLost();
}

void Connection::dropIfLost() {
    const QString text = serverError(m_handle);
    const unsigned code = lastErrorCode();
    if (isConnectionLoss(code))
        dropLostSession(text, code);
}

// MySQL tells a session killed in the middle of a statement by "Query
// execution was interrupted", as it tells a KILL QUERY that leaves the
// session alive: a session that no longer answers was killed.
unsigned Connection::lastErrorCode() {
    const unsigned code = mysql_errno(m_handle);
    if (code != ER_QUERY_INTERRUPTED)
        return code;
    ++m_pings;
    return mysql_ping(m_handle) == 0 ? code : CR_SERVER_LOST;
}

bool Connection::readCommittedAllowed() {
    ensureConnected();
    if (m_isolationSession != m_session) {
        const ResultSet log =
            execute(QStringLiteral("SELECT @@log_bin AS logged, @@session.binlog_format AS format"));
        m_readCommittedAllowed = log.firstValue(QStringLiteral("logged")) != QStringLiteral("1") ||
                                 log.firstValue(QStringLiteral("format"))
                                         .compare(QStringLiteral("STATEMENT"), Qt::CaseInsensitive) != 0;
        m_isolationSession = m_session;
    }
    return m_readCommittedAllowed;
}

SessionRef Connection::currentSession() const {
    if (!m_handle)
        return {};
    return SessionRef{m_threadId, m_openedMs};
}

bool Connection::endSession(const SessionRef& session) {
    if (session.threadId == 0 || m_holds > 0)
        return false;
    try {
        return sessionGone(session);
    } catch (const AppError&) {
        return false;
    }
}

std::optional<bool> Connection::lookUpAfterLoss(const SessionRef& lost,
                                                const std::function<bool(Connection&)>& written,
                                                int waitSeconds) {
    const qint64 until = steadyMs() + qint64(waitSeconds) * 1000;
    for (;;) {
        if (const std::optional<bool> found = lookUpOnce(lost, written))
            return found;
        if (steadyMs() >= until)
            return std::nullopt;
        QThread::msleep(500);
    }
}

std::optional<bool> Connection::lookUpOnce(const SessionRef& lost,
                                           const std::function<bool(Connection&)>& written) {
    Connection side;
    Connection* reader = this;
    if (m_holds > 0) {
        side.hostName = hostName;
        side.user = user;
        side.password = password;
        side.database = database;
        side.port = port;
        side.linkTimeoutSeconds = linkTimeoutSeconds;
        reader = &side;
    }
    if (!reader->endSession(lost))
        return std::nullopt;
    try {
        return written(*reader);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

bool Connection::sessionGone(const SessionRef& session) {
    ensureConnected();
    if (m_threadId == session.threadId && m_openedMs == session.openedMs)
        return false;
    // Thread ids start again with a restart of the server: an id is that
    // session's only while the server has been up since before it opened.
    // SHOW, not information_schema.GLOBAL_STATUS, which MySQL 5.7 hides and 8.0 dropped.
    bool known = false;
    const double uptime = execute(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Uptime'"))
                              .firstValue(QStringLiteral("Value"))
                              .toDouble(&known);
    if (!known)
        return false;
    const double openedSecondsAgo = double(steadyMs() - session.openedMs) / 1000.0;
    if (openedSecondsAgo > uptime + 1.0)
        return true;
    if (uptime <= openedSecondsAgo)
        return false;
    const QString id = QString::number(session.threadId);
    try {
        execute(sqlText(*this, QStringLiteral("KILL CONNECTION \"%1\""), {id}));
    } catch (const DatabaseError& error) {
        if (error.code() != ER_NO_SUCH_THREAD)
            return false;
    }
    const QString listed = sqlText(
        *this, QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID=\"%1\""),
        {id});
    const qint64 until = steadyMs() + qint64(kLostSessionEndSeconds) * 1000;
    do {
        if (execute(listed).firstValue(QStringLiteral("n")) == QStringLiteral("0"))
            return true;
        QThread::msleep(50);
    } while (steadyMs() < until);
    return false;
}

QString Connection::escape(const QString& value) const {
    if (!m_handle)
        return escapeSqlValue(value);
    const QByteArray in = value.toUtf8();
    QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n =
        mysql_real_escape_string(m_handle, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
    out.truncate(static_cast<qsizetype>(n));
    return QString::fromUtf8(out);
}

} // namespace platform

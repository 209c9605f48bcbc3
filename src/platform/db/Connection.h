#pragma once

#include "platform/db/DatabaseError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct st_mysql;

namespace platform {

// How long one statement waits for a row another session has locked before
// it fails (the session's innodb_lock_wait_timeout). Below every named-lock
// wait, so that a desk stuck behind a row gives its named locks back before
// the next desk stops waiting for them.
constexpr int kRowLockWaitSeconds = 5;
// How long the client waits for the server's answer to one statement, or to
// take what it sends, before it counts the link as lost (read and write
// time-outs of the link). Above the longest statement a desk runs, above the
// longest named-lock wait and above kRowLockWaitSeconds; below what a clerk
// would take for a crashed program.
constexpr int kLinkTimeoutSeconds = 20;
// How long a connect waits for the server.
constexpr int kConnectTimeoutSeconds = 10;
// How long the server keeps a session that holds a named lock or an open
// transaction while its client sends nothing (the session's wait_timeout and
// net time-outs while it holds one): a desk that froze, lost power or whose
// link went silent gives its locks back within this time. Between statements
// of a hold a working desk is silent only for milliseconds (no box, print or
// web post happens under a lock); above the link time-out, so that the desk
// itself has given up the link before the server ends the session.
constexpr int kHeldSessionIdleSeconds = 30;
static_assert(kHeldSessionIdleSeconds > kLinkTimeoutSeconds);
// A session that has sent nothing for this long is checked with the client
// library's ping before the next statement outside a lock or transaction:
// the server may have ended it meanwhile (its idle time-out, an
// administrator's KILL, a restart), and a dead one is replaced before
// anything is sent. A server's idle time-out is 1 s at the least, so a
// session idle for less is only ever ended by a KILL or a restart; work in
// progress (milliseconds between statements) pays nothing, a press after a
// pause one ping.
constexpr int kIdleCheckMs = 1000;
// How long a look-up after a lost COMMIT waits for the lost session to end.
constexpr int kLostSessionEndSeconds = 10;
// How long an unattended machine tries again to look up work whose answer a
// lost link never gave: a server started again after a crash answers within it.
constexpr int kUnattendedLookUpSeconds = 30;

// One session on the server: its thread id, and when it was opened (on the
// client's monotonic clock, in ms), which tells it from a session of the same
// id after a restart of the server.
struct SessionRef {
    unsigned long threadId = 0;
    qint64 openedMs = 0;
};

// A session's wait_timeout, net_read_timeout and net_write_timeout, in seconds.
using SessionTimeouts = std::array<qulonglong, 3>;

// Rows of one result, every value kept as the text the server sent.
struct ResultSet {
    QStringList columns;
    std::vector<std::vector<QString>> rows;
    std::vector<std::vector<bool>> nulls;
    qulonglong affectedRows = 0;
    qulonglong insertId = 0;

    // The named column of the first row (names match without regard to
    // case); empty when there is no row or no such column.
    QString firstValue(const QString& column) const;
};

// One connection to the MySQL/MariaDB server over the client library.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    QString hostName;
    QString user;
    QString password;
    QString database;
    int port = 0;
    // Read and write time-out of the link, in seconds (taken at connect).
    int linkTimeoutSeconds = kLinkTimeoutSeconds;
    // The server's idle time-out of a session while it holds a lock or a
    // transaction (see kHeldSessionIdleSeconds).
    int heldIdleSeconds = kHeldSessionIdleSeconds;
    // After how long without a round trip a session is pinged before use
    // (see kIdleCheckMs).
    int idleCheckMs = kIdleCheckMs;

    // Runs before every connect; may change the parameters above.
    std::function<void()> beforeConnect;

    void connect();
    void disconnect();
    bool connected() const { return m_handle != nullptr; }
    // Opens the connection when it is closed, unless a transaction or named
    // lock of a lost session is still alive (then the loss is raised again).
    // Outside a lock or transaction, a session idle for idleCheckMs that no
    // longer answers a ping is closed and a new one opened in its place.
    void ensureConnected();

    // Runs one statement; opens the connection first when it is closed. A
    // statement that fails because the link to the server was lost (or its
    // session was killed) throws like any other and leaves the connection
    // closed, so that the next statement opens a new session; the failed one
    // is never run again.
    ResultSet execute(const QString& sql);

    // Counts the pings sent, and the sessions they found dead before use and
    // replaced (the server's statement counts do not show pings).
    int pingCount() const { return m_pings; }

    // Whether a transaction of this session may run at READ COMMITTED: not
    // where the server writes its binary log as statements, which refuses
    // such writes. Read once a session (opened when needed); the log format
    // does not change under a desk.
    bool readCommittedAllowed();
    int replacedIdleSessions() const { return m_replacedIdle; }
    // Counts the sessions opened so far; a transaction or named lock belongs
    // to the session in which it began.
    int session() const { return m_session; }
    // Counts the times the server could not be reached: a session that was
    // lost, or a connect that the client library could not make. Work that
    // swallows its errors is still told apart from work the server refused.
    int unreachableCount() const { return m_unreachable; }
    // A transaction or named lock of the current session holds it: while
    // one is held, a lost session is not replaced by a new one. While the
    // first hold lasts, the server ends the session after heldIdleSeconds of
    // silence (its locks with it); the last release puts back the idle
    // time-outs the session had before, so that a desk idle between presses
    // keeps its session. A holder calls holdSession() before it asks for its
    // lock or transaction and releaseSession() after it has given it back, so
    // that every round trip in which the session may hold something is
    // covered. Neither throws: a link lost meanwhile shows at the next statement.
    void holdSession();
    void releaseSession();
    // The session now open (threadId 0 when none), and the last one lost.
    SessionRef currentSession() const;
    SessionRef lostSession() const { return m_lost; }
    // Makes sure the given session can no longer write: on a session of this
    // connection (opened when needed) it is ended by its id and waited for
    // until the server no longer lists it (at most kLostSessionEndSeconds).
    // True when it is gone, or the server was restarted since it was opened;
    // false when that cannot be confirmed. Never throws.
    bool endSession(const SessionRef& session);
    // Whether work whose answer a lost session never gave was written:
    // `written` reads it once that session is ended, on this connection, or
    // on a side connection with the same parameters while a lock or
    // transaction of the lost session still holds this one. Nothing when the
    // server does not answer or the session cannot be confirmed ended, after
    // trying again for waitSeconds (a machine nobody watches waits for a
    // server that restarts; a desk tells its clerk at once).
    std::optional<bool> lookUpAfterLoss(const SessionRef& lost,
                                        const std::function<bool(Connection&)>& written, int waitSeconds = 0);
    // The error that ended the last lost session (what a statement of a
    // transaction or lock of that session raises).
    DatabaseError lostSessionError() const;

    // Escapes a value for use inside quotes of a statement on this connection.
    QString escape(const QString& value) const;

    // Number of statements run since the connection object was made (tests).
    int statementCount() const { return m_statements; }

signals:
    void connectedChanged(bool connected);

private:
    [[noreturn]] void fail();
    void dropLostSession(const QString& text, unsigned code);
    // Runs a session setting that no caller counts among its statements.
    void applySetting(const QByteArray& statement);
    std::optional<SessionTimeouts> sessionTimeouts();
    // The code of the last error on the handle; a statement interrupted
    // because its session was killed is reported as the lost link it is.
    unsigned lastErrorCode();
    // After a session setting failed: a lost link drops the session.
    void dropIfLost();
    // A session idle for idleCheckMs that no longer answers is closed.
    void dropIfDeadAfterIdle();
    // The handle's last round trip ended now.
    void answered();
    // The session's own time-outs, read once per session.
    std::optional<SessionTimeouts> ownTimeouts();
    bool sessionGone(const SessionRef& session);
    std::optional<bool> lookUpOnce(const SessionRef& lost, const std::function<bool(Connection&)>& written);

    st_mysql* m_handle = nullptr;
    int m_statements = 0;
    int m_session = 0;
    int m_holds = 0;
    // The session whose time-outs the first hold shortened, and the setting
    // that puts them back.
    int m_heldSession = 0;
    QByteArray m_restoreSetting;
    // The session whose own time-outs are known, and those time-outs.
    int m_timeoutsSession = 0;
    SessionTimeouts m_ownTimeouts{};
    qint64 m_answeredMs = 0;
    int m_pings = 0;
    int m_isolationSession = 0;
    bool m_readCommittedAllowed = false;
    int m_replacedIdle = 0;
    int m_unreachable = 0;
    unsigned long m_threadId = 0;
    qint64 m_openedMs = 0;
    SessionRef m_lost;
    QString m_lossText;
    unsigned m_lossCode = 0;
};

// The client library's codes for a link to the server that is gone, and the
// server's "Connection was killed".
bool isConnectionLoss(unsigned code);
// The server is out of reach or has ended the session: a connect refused or
// timed out, a lost link, a killed session, a shutdown in progress. Not a
// wrong setting (an unknown host, a refused login), nor the program's own fault.
bool isServerOutOfReach(unsigned code);
// The server chose the transaction as a deadlock's victim and rolled it back
// whole (an insert that meets the deadlock while it takes its auto-increment
// lock reports that it failed to read the auto-increment value).
bool isDeadlock(unsigned code);

// The link was lost while the server's answer to a COMMIT was on its way:
// the transaction may or may not have been written.
// It carries the lost session, which Connection::endSession ends before a
// look-up may trust that nothing was written.
class CommitUnknown : public DatabaseError {
public:
    CommitUnknown(const QString& text, unsigned code, SessionRef session)
        : DatabaseError(text, code), m_session(session) {}
    const SessionRef& session() const { return m_session; }

private:
    SessionRef m_session;
};

// Groups the statements run while it lives into one transaction: committed
// by commit(), rolled back when it goes out of scope without a commit. When
// its session is lost, commit() fails and no later statement runs on the
// connection until the transaction has gone out of scope.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Throws CommitUnknown when the link is lost during the COMMIT itself.
    void commit();

private:
    void finish();

    Connection& m_connection;
    int m_session = 0;
    bool m_open;
};

// The error of work whose answer a lost link never gave, when a look-up
// could not tell whether it was written.
DatabaseError outcomeUnknown(const DatabaseError& lost);

// Escaping as the server's default (utf8mb4, backslash escapes) expects it;
// used when no connection is open.
QString escapeSqlValue(const QString& value);

} // namespace platform

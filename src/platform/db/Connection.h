#pragma once

#include "platform/db/DatabaseError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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

    // Runs before every connect; may change the parameters above.
    std::function<void()> beforeConnect;

    void connect();
    void disconnect();
    bool connected() const { return m_handle != nullptr; }
    // Opens the connection when it is closed, unless a transaction or named
    // lock of a lost session is still alive (then the loss is raised again).
    void ensureConnected();

    // Runs one statement; opens the connection first when it is closed. A
    // statement that fails because the link to the server was lost throws
    // like any other and leaves the connection closed, so that the next
    // statement opens a new session; the failed one is never run again.
    ResultSet execute(const QString& sql);

    // Counts the sessions opened so far; a transaction or named lock belongs
    // to the session in which it began.
    int session() const { return m_session; }
    // Counts the times the server could not be reached: a session that was
    // lost, or a connect that the client library could not make. Work that
    // swallows its errors is still told apart from work the server refused.
    int unreachableCount() const { return m_unreachable; }
    // A transaction or named lock of the current session holds it: while
    // one is held, a lost session is not replaced by a new one.
    void holdSession() { ++m_holds; }
    void releaseSession() { --m_holds; }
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

    st_mysql* m_handle = nullptr;
    int m_statements = 0;
    int m_session = 0;
    int m_holds = 0;
    int m_unreachable = 0;
    QString m_lossText;
    unsigned m_lossCode = 0;
};

// The client library's codes for a link to the server that is gone.
bool isConnectionLoss(unsigned code);

// The link was lost while the server's answer to a COMMIT was on its way:
// the transaction may or may not have been written.
class CommitUnknown : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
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

// Escaping as the server's default (utf8mb4, backslash escapes) expects it;
// used when no connection is open.
QString escapeSqlValue(const QString& value);

} // namespace platform

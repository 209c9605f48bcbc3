#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct st_mysql;

namespace platform {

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

    // Runs before every connect; may change the parameters above.
    std::function<void()> beforeConnect;

    void connect();
    void disconnect();
    bool connected() const { return m_handle != nullptr; }
    void ensureConnected();

    // Runs one statement; opens the connection first when it is closed.
    ResultSet execute(const QString& sql);

    // Escapes a value for use inside quotes of a statement on this connection.
    QString escape(const QString& value) const;

    // Number of statements run since the connection object was made (tests).
    int statementCount() const { return m_statements; }

signals:
    void connectedChanged(bool connected);

private:
    st_mysql* m_handle = nullptr;
    int m_statements = 0;
};

// Groups the statements run while it lives into one transaction: committed
// by commit(), rolled back when it goes out of scope without a commit.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_open;
};

// Escaping as the server's default (utf8mb4, backslash escapes) expects it;
// used when no connection is open.
QString escapeSqlValue(const QString& value);

} // namespace platform

#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>

namespace testing_support {

// Where the test server runs; from DESK_TEST_DB_* environment variables.
struct ServerAddress {
    QString host;
    int port;
    QString user;
    QString password;
    QString templateDatabase;
    static ServerAddress fromEnvironment();
};

// A MariaDB server of the test's own, which the test stops and starts again
// while a desk is working; it holds the template database like the shared
// test server. Its port is the first free one of DESK_TEST_SPARE_PORTS
// ("3442 3443", claimed with a lock file while the server lives), or a free
// one outside the kernel's range for outgoing links, claimed alike, when that
// variable is not set.
class RestartableServer {
public:
    RestartableServer();
    // With options added to the server's command line ("--log-bin"); later
    // options win over the test server's own.
    explicit RestartableServer(const QStringList& serverOptions);
    ~RestartableServer();
    RestartableServer(const RestartableServer&) = delete;
    RestartableServer& operator=(const RestartableServer&) = delete;

    ServerAddress address() const;
    // Ends the server the hard way (SIGKILL), as a crash or a power cut does.
    void kill();
    // Shuts the server down in order.
    void stop();
    // Starts it again on the same port with the same data.
    void start();
    // Stops the server process without closing its links (SIGSTOP), as a
    // server that hangs does; thaw() lets it go on (SIGCONT).
    void freeze();
    void thaw();

private:
    // Sends the signal to the server process and returns its id.
    pid_t signal(int number);
    void run(const QStringList& arguments);

    ServerAddress m_address;
    QString m_dataDir;
    int m_lockFd = -1;
    // Holds a server program that runs the real one with the added options.
    QStringList m_serverOptions;
};

// While one lives, every TestDatabase made with the default constructor (the
// one of a fixture, for instance) is made on the given server instead of the
// shared one.
class DatabasesOn {
public:
    explicit DatabasesOn(const ServerAddress& server);
    ~DatabasesOn();
    DatabasesOn(const DatabasesOn&) = delete;
    DatabasesOn& operator=(const DatabasesOn&) = delete;

private:
    const ServerAddress* m_previous;
};

// The shared test server with the template of the tables as a site that never
// ran db/upgrade.sql has them (DESK_TEST_DB_PLAIN_TEMPLATE, "desk_plain"):
// db/schema.sql and db/procedures.sql only.
ServerAddress withoutSiteUpgrade();

// While one lives, every TestDatabase made with the default constructor is
// made from the template without the site upgrade; a fixture that derives
// from it first (before AppFixture) runs its tests on those tables.
class OnTablesWithoutUpgrade {
private:
    ServerAddress m_server = withoutSiteUpgrade();
    DatabasesOn m_on{m_server};
};

// A fresh database for one test, copied from the template database that the
// test script loads from db/schema.sql, db/upgrade.sql and db/procedures.sql;
// dropped at the end.
class TestDatabase {
public:
    TestDatabase();
    // On another server than the shared one (a RestartableServer).
    explicit TestDatabase(const ServerAddress& server);
    ~TestDatabase();

    const ServerAddress& server() const { return m_server; }
    const QString& name() const { return m_name; }
    // A connection of the test's own, for arranging rows and checking them;
    // after a restart of the server its helpers below open a new session.
    platform::Connection& admin() { return m_admin; }
    // A further connection to this database, not yet open: another desk or
    // session of the test.
    std::unique_ptr<platform::Connection> newConnection() const;

    void exec(const QString& sql);
    // First column of the first row, or a null string when there is none.
    QString scalar(const QString& sql);
    // All rows, each row's columns joined by "|".
    QStringList rows(const QString& sql);
    // Loads the demo data into this database.
    void loadDemo();
    // How many indexes besides the primary keys the database's tables have.
    int secondaryIndexes();
    // Runs a file of the source tree (e.g. "db/upgrade.sql") on this database
    // with the command-line client.
    void loadSqlFile(const QString& relativePath);
    // Waits until another session of this database is in a server state
    // ("User lock": waiting for a named lock); false when none is within the time-out.
    bool waitForSessionIn(const QString& state, int timeoutMs = 60000);

private:
    platform::ResultSet run(const QString& sql);

    ServerAddress m_server;
    QString m_name;
    platform::Connection m_admin;
};

} // namespace testing_support

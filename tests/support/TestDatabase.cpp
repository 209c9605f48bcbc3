/*
 * Builds a private database per test on a MariaDB server and runs private servers the test can
 * stop, restart, kill or freeze. DatabasesOn sets, for a scope, the server that a default
 * TestDatabase uses; otherwise the address comes from environment variables. A TestDatabase copies
 * the template's tables and routines into a database named after the process and a counter, then
 * runs statements with one retry after a lost connection, and drops the database when destroyed.
 * RestartableServer claims a port through a lock file, makes a temporary data folder, and drives
 * the server script for start, load and stop. It reaches the running server by signals sent to the
 * pid in that folder.
 */
#include "support/TestDatabase.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support {

namespace {

QString env(const char* name, const QString& fallback) {
    // An unset variable and one set to an empty value both give the fallback.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}

// The counter keeps names unique within a process and the pid keeps them apart between processes:
// the second database of process 4242 is t_4242_2.
std::atomic<int> counter{0};
const ServerAddress* serverInUse = nullptr;

} // namespace

// The previous server is kept so that nested scopes restore in reverse order; only the address is
// stored, so the server must outlive the scope.
DatabasesOn::DatabasesOn(const ServerAddress& server) : m_previous(serverInUse) {
    serverInUse = &server;
}

DatabasesOn::~DatabasesOn() {
    serverInUse = m_previous;
}

ServerAddress ServerAddress::fromEnvironment() {
    ServerAddress a;
    a.host = env("DESK_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    a.port = env("DESK_TEST_DB_PORT", QStringLiteral("3407")).toInt();
    a.user = env("DESK_TEST_DB_USER", QStringLiteral("root"));
    a.password = env("DESK_TEST_DB_PASSWORD", QStringLiteral("tandro"));
    a.templateDatabase = env("DESK_TEST_DB_TEMPLATE", QStringLiteral("desk_template"));
    return a;
}

ServerAddress withoutSiteUpgrade() {
    ServerAddress a = ServerAddress::fromEnvironment();
    a.templateDatabase = env("DESK_TEST_DB_PLAIN_TEMPLATE", QStringLiteral("desk_plain"));
    return a;
}

TestDatabase::TestDatabase() : TestDatabase(serverInUse ? *serverInUse : ServerAddress::fromEnvironment()) {}

TestDatabase::TestDatabase(const ServerAddress& server) : m_server(server) {
    m_name = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_admin.hostName = m_server.host;
    m_admin.port = m_server.port;
    m_admin.user = m_server.user;
    m_admin.password = m_server.password;
    m_admin.connect();
    const QString tpl = m_server.templateDatabase;
    // Dropping first lets the create succeed even when a database of this name is still there.
    m_admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    m_admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
    // Only base tables are listed, so views in the template are not copied.
    const platform::ResultSet tables = m_admin.execute(
        QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema='%1' AND "
                       "table_type='BASE TABLE'")
            .arg(tpl));
    if (tables.rows.empty())
        throw std::runtime_error("the template database " + tpl.toStdString() +
                                 " is empty: run the tests through scripts/test.sh");
    // CREATE TABLE LIKE copies columns and indexes but no rows; %2 is used twice, for the new
    // table and for the template table of the same name.
    for (const auto& row : tables.rows)
        m_admin.execute(QStringLiteral("CREATE TABLE `%1`.`%2` LIKE `%3`.`%2`").arg(m_name, row[0], tpl));
    // The CREATE text from SHOW CREATE names no schema, so the new database is made current first
    // and the routines are created there.
    m_admin.execute(QStringLiteral("USE `%1`").arg(m_name));
    m_admin.database = m_name;
    const platform::ResultSet routines = m_admin.execute(
        QStringLiteral("SELECT routine_name, routine_type FROM information_schema.routines WHERE "
                       "routine_schema='%1'")
            .arg(tpl));
    for (const auto& row : routines.rows) {
        const platform::ResultSet create =
            m_admin.execute(QStringLiteral("SHOW CREATE %1 `%2`.`%3`").arg(row[1], tpl, row[0]));
        // The CREATE text sits in the column "Create Procedure" or "Create Function", depending on
        // routine_type, and is found by that name.
        const int col = create.columns.indexOf(
            QStringLiteral("Create ") + (row[1] == QStringLiteral("PROCEDURE") ? QStringLiteral("Procedure")
                                                                               : QStringLiteral("Function")));
        if (col >= 0 && !create.rows.empty())
            m_admin.execute(create.rows[0][size_t(col)]);
    }
}

TestDatabase::~TestDatabase() {
    try {
        // The drop goes through run so that it gets the same single retry; any error is swallowed,
        // so a destructor never throws.
        run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    } catch (...) {
    }
}

// The test's own arranging and checking survives a restart of its server: a
// statement that met a lost session runs once more on a new one.
platform::ResultSet TestDatabase::run(const QString& sql) {
    try {
        return m_admin.execute(sql);
    } catch (const platform::DatabaseError& e) {
        // Only a connection loss is retried, and only once; other errors and a second failure
        // reach the caller.
        if (!platform::isConnectionLoss(e.code()))
            throw;
    }
    return m_admin.execute(sql);
}

void TestDatabase::exec(const QString& sql) {
    run(sql);
}

QString TestDatabase::scalar(const QString& sql) {
    const platform::ResultSet r = run(sql);
    // Gives an empty string when the result has no rows or its first row has no columns, else the
    // first cell.
    if (r.rows.empty() || r.rows[0].empty())
        return QString();
    return r.rows[0][0];
}

bool TestDatabase::waitForSessionIn(const QString& state, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    const QString sql =
        platform::sqlText(m_admin,
                          QStringLiteral("select count(*) from information_schema.processlist where "
                                         "state=\"%1\" and db=database() and id<>connection_id()"),
                          {state});
    // The count leaves out this session and looks only at sessions in the current database; it is
    // checked every 10 ms and at least once before the timeout can end the wait.
    while (scalar(sql) == QStringLiteral("0")) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

QStringList TestDatabase::rows(const QString& sql) {
    QStringList out;
    for (const auto& row : run(sql).rows)
        out << QStringList(row.begin(), row.end()).join(u'|');
    return out;
}

int TestDatabase::secondaryIndexes() {
    // information_schema.statistics has one row per column of an index, so distinct table and
    // index pairs count an index over three columns once.
    return scalar(QStringLiteral(
                      "select count(distinct table_name, index_name) from information_schema.statistics "
                      "where table_schema=database() and index_name<>'PRIMARY'"))
        .toInt();
}

void TestDatabase::loadDemo() {
    loadSqlFile(QStringLiteral("db/demo.sql"));
}

void TestDatabase::loadSqlFile(const QString& relativePath) {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relativePath.toStdString());
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes in through MYSQL_PWD, so it is not on the client's command line; the file
    // is fed to the client on its standard input against this test's database.
    environment.insert(QStringLiteral("MYSQL_PWD"), m_server.password);
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--protocol=TCP"), QStringLiteral("-h"), m_server.host, QStringLiteral("-P"),
                  QString::number(m_server.port), QStringLiteral("-u"), m_server.user, m_name});
    client.waitForStarted();
    client.write(file.readAll());
    client.closeWriteChannel();
    client.waitForFinished(120000);
    if (client.exitCode() != 0)
        throw std::runtime_error("loading " + relativePath.toStdString() +
                                 " failed: " + client.readAllStandardError().toStdString());
}

namespace {

const QString kServerScript = QStringLiteral(DESK_SOURCE_DIR "/scripts/mariadb.sh");

// Claims a port by its lock file, which the test script's servers use too; the
// lock goes with the process.
bool claimPort(int port, int& lockFd) {
    const QByteArray path = "/tmp/desk-spare-port-" + QByteArray::number(port) + ".lock";
    // O_CLOEXEC keeps the descriptor out of child processes such as the server script, so the lock
    // is held only by this process and ends when it closes or exits.
    const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock is taken without waiting; when another process holds it the descriptor is closed
    // and lockFd keeps its value.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd;
        return true;
    }
    ::close(fd);
    return false;
}

// Claims the first spare port nobody else holds.
int claimSparePort(const QStringList& ports, int& lockFd) {
    QElapsedTimer waited;
    waited.start();
    // The list is tried in order every 200 ms, for up to 300 s, before giving up.
    while (waited.elapsed() < 300000) {
        for (const QString& text : ports)
            if (claimPort(text.toInt(), lockFd))
                return text.toInt();
        QThread::msleep(200);
    }
    throw std::runtime_error("no spare test port of DESK_TEST_SPARE_PORTS came free");
}

// The range the kernel hands to outgoing links.
std::pair<int, int> outgoingPortRange() {
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    // The file holds the two ends of the range separated by a tab; when it cannot be read or
    // parsed, a fixed range is used.
    const QStringList range = file.open(QIODevice::ReadOnly)
                                  ? QString::fromLatin1(file.readAll()).split(u'\t', Qt::SkipEmptyParts)
                                  : QStringList();
    if (range.size() == 2)
        return {range[0].trimmed().toInt(), range[1].trimmed().toInt()};
    return {32768, 60999};
}

bool portIsFree(int port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// A port free now and outside the outgoing range (a client socket could take
// such a port while the server is down between a stop and a start), claimed
// like a spare one so that no other test process starts a server on it.
int freePort(int& lockFd) {
    const auto [low, high] = outgoingPortRange();
    const int first = 10000;
    const int span = 65536 - first;
    // A random start spreads parallel processes over 10000 to 65535; with span 55536 and offset
    // 55535, i = 0 gives 65535 and i = 1 wraps to 10000.
    const int offset = int(QRandomGenerator::global()->bounded(span));
    for (int i = 0; i < span; ++i) {
        const int port = first + (offset + i) % span;
        if (port >= low && port <= high)
            continue;
        // The port is probed, then locked, then probed again; when it was taken in between, the
        // lock is dropped and the search goes on.
        if (!portIsFree(port) || !claimPort(port, lockFd))
            continue;
        if (portIsFree(port)) // still, now that it is ours
            return port;
        ::close(lockFd);
        lockFd = -1;
    }
    throw std::runtime_error("no free local port for a test server");
}

} // namespace

RestartableServer::RestartableServer() : RestartableServer(QStringList()) {}

// Extra options reach the server through the server script, after its own
// (the later of two settings wins).
RestartableServer::RestartableServer(const QStringList& serverOptions) : m_serverOptions(serverOptions) {
    // The host, user, password and template come from the shared address; only the port is this
    // server's own.
    const ServerAddress shared = ServerAddress::fromEnvironment();
    m_address = shared;
    // Spare ports may be separated by spaces, commas or both; when none are given, a free port
    // outside the outgoing range is claimed instead.
    const QStringList spare = env("DESK_TEST_SPARE_PORTS", QString())
                                  .split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    m_address.port = spare.isEmpty() ? freePort(m_lockFd) : claimSparePort(spare, m_lockFd);
    QByteArray dir = QByteArrayLiteral("/tmp/desk-restart.XXXXXX");
    // mkdtemp replaces the XXXXXX in place, so dir then holds the folder's real name.
    if (!::mkdtemp(dir.data()))
        throw std::runtime_error("cannot make a data folder for a test server");
    m_dataDir = QString::fromLocal8Bit(dir);
    run({QStringLiteral("start"), m_dataDir, QString::number(m_address.port)});
    // The new server starts empty and is then loaded with the template database under the same
    // name.
    run({QStringLiteral("load"), m_dataDir, QString::number(m_address.port), m_address.templateDatabase});
}

RestartableServer::~RestartableServer() {
    try {
        // Thawing comes first, and any failure is swallowed; the lock is closed last, so the port
        // stays claimed until the server is gone.
        thaw(); // a frozen server would never shut down
        stop();
    } catch (...) {
    }
    QDir(m_dataDir).removeRecursively();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

ServerAddress RestartableServer::address() const {
    return m_address;
}

void RestartableServer::run(const QStringList& arguments) {
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TANDRO_DB_PASSWORD"), m_address.password);
    if (!m_serverOptions.isEmpty())
        environment.insert(QStringLiteral("DESK_DB_SERVER_OPTIONS"), m_serverOptions.join(u' '));
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    // Output and errors are merged so that a failure message carries all of the script's output; a
    // run longer than 120 s also throws.
    script.start(QStringLiteral("bash"), QStringList{kServerScript} + arguments);
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        throw std::runtime_error("mariadb.sh " + arguments.join(u' ').toStdString() +
                                 " failed: " + script.readAll().toStdString());
}

void RestartableServer::kill() {
    // After SIGKILL, kill with signal 0 polls every 20 ms, up to 500 times (10 s), until the
    // process is gone; it returns quietly even if the process remains.
    const pid_t pid = signal(SIGKILL);
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
}

pid_t RestartableServer::signal(int number) {
    QFile pidFile(m_dataDir + QStringLiteral("/mysqld.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test server has no pid file");
    // The pid is read from mysqld.pid in the data folder; a missing file, a pid that is not
    // positive, or a failed kill all throw.
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLong());
    if (pid <= 0 || ::kill(pid, number) != 0)
        throw std::runtime_error("cannot signal the test server");
    return pid;
}

// Returns once every thread of the server has stopped: the signal is only
// queued when kill returns, and a busy machine may let a thread answer a
// statement before it stops.
void RestartableServer::freeze() {
    const pid_t pid = signal(SIGSTOP);
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        bool allStopped = true;
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The state letter follows the ") " after the command name, so it is found from the
            // last ')', which also holds when the name contains one; no ')' gives 1 and fails the
            // check.
            const int state = line.lastIndexOf(')') + 2;
            // Only 'T' counts as stopped; a task whose stat cannot be opened is skipped.
            if (state < 2 || state >= line.size() || line.at(state) != 'T')
                allStopped = false;
        }
        if (allStopped)
            return;
        QThread::msleep(10);
    }
    throw std::runtime_error("the test server did not stop on SIGSTOP");
}

void RestartableServer::thaw() {
    signal(SIGCONT);
}

void RestartableServer::stop() {
    run({QStringLiteral("stop"), m_dataDir});
}

void RestartableServer::start() {
    run({QStringLiteral("start"), m_dataDir, QString::number(m_address.port)});
}

std::unique_ptr<platform::Connection> TestDatabase::newConnection() const {
    // The settings point at this test's database, but no connect is made here; the caller owns the
    // connection and connects it.
    auto connection = std::make_unique<platform::Connection>();
    connection->hostName = m_server.host;
    connection->port = m_server.port;
    connection->user = m_server.user;
    connection->password = m_server.password;
    connection->database = m_name;
    return connection;
}

} // namespace testing_support

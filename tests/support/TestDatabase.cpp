#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <stdexcept>

namespace testing_support {

namespace {

QString env(const char* name, const QString& fallback) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}

std::atomic<int> counter{0};

} // namespace

ServerAddress ServerAddress::fromEnvironment() {
    ServerAddress a;
    a.host = env("DESK_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    a.port = env("DESK_TEST_DB_PORT", QStringLiteral("3407")).toInt();
    a.user = env("DESK_TEST_DB_USER", QStringLiteral("root"));
    a.password = env("DESK_TEST_DB_PASSWORD", QStringLiteral("tandro"));
    a.templateDatabase = env("DESK_TEST_DB_TEMPLATE", QStringLiteral("desk_template"));
    return a;
}

TestDatabase::TestDatabase() : m_server(ServerAddress::fromEnvironment()) {
    m_name = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    m_admin.hostName = m_server.host;
    m_admin.port = m_server.port;
    m_admin.user = m_server.user;
    m_admin.password = m_server.password;
    m_admin.connect();
    const QString tpl = m_server.templateDatabase;
    m_admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    m_admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
    const platform::ResultSet tables = m_admin.execute(
        QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema='%1' AND "
                       "table_type='BASE TABLE'")
            .arg(tpl));
    if (tables.rows.empty())
        throw std::runtime_error("the template database " + tpl.toStdString() +
                                 " is empty: run the tests through scripts/test.sh");
    for (const auto& row : tables.rows)
        m_admin.execute(QStringLiteral("CREATE TABLE `%1`.`%2` LIKE `%3`.`%2`").arg(m_name, row[0], tpl));
    m_admin.execute(QStringLiteral("USE `%1`").arg(m_name));
    const platform::ResultSet routines = m_admin.execute(
        QStringLiteral("SELECT routine_name, routine_type FROM information_schema.routines WHERE "
                       "routine_schema='%1'")
            .arg(tpl));
    for (const auto& row : routines.rows) {
        const platform::ResultSet create =
            m_admin.execute(QStringLiteral("SHOW CREATE %1 `%2`.`%3`").arg(row[1], tpl, row[0]));
        const int col = create.columns.indexOf(
            QStringLiteral("Create ") + (row[1] == QStringLiteral("PROCEDURE") ? QStringLiteral("Procedure")
                                                                               : QStringLiteral("Function")));
        if (col >= 0 && !create.rows.empty())
            m_admin.execute(create.rows[0][size_t(col)]);
    }
}

TestDatabase::~TestDatabase() {
    try {
        m_admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    } catch (...) {
    }
}

void TestDatabase::exec(const QString& sql) {
    m_admin.execute(sql);
}

QString TestDatabase::scalar(const QString& sql) {
    const platform::ResultSet r = m_admin.execute(sql);
    if (r.rows.empty() || r.rows[0].empty())
        return QString();
    return r.rows[0][0];
}

QStringList TestDatabase::rows(const QString& sql) {
    QStringList out;
    for (const auto& row : m_admin.execute(sql).rows)
        out << QStringList(row.begin(), row.end()).join(u'|');
    return out;
}

void TestDatabase::loadDemo() {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read db/demo.sql");
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
        throw std::runtime_error("loading db/demo.sql failed: " +
                                 client.readAllStandardError().toStdString());
}

} // namespace testing_support

#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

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

// A fresh database for one test, copied from the template database that the
// test script loads from db/schema.sql and db/procedures.sql; dropped at the end.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    const ServerAddress& server() const { return m_server; }
    const QString& name() const { return m_name; }
    // A connection of the test's own, for arranging rows and checking them.
    platform::Connection& admin() { return m_admin; }

    void exec(const QString& sql);
    // First column of the first row, or a null string when there is none.
    QString scalar(const QString& sql);
    // All rows, each row's columns joined by "|".
    QStringList rows(const QString& sql);
    // Loads the demo data into this database.
    void loadDemo();

private:
    ServerAddress m_server;
    QString m_name;
    platform::Connection m_admin;
};

} // namespace testing_support

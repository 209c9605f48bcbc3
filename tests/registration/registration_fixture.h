#pragma once

#include "platform/db/Connection.h"
#include "platform/sys/Environment.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <memory>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace registration_tests {

// A connection of the product's kind to a test database.
inline std::unique_ptr<platform::Connection> connectTo(const testing_support::TestDatabase& db) {
    auto connection = std::make_unique<platform::Connection>();
    connection->hostName = db.server().host;
    connection->port = db.server().port;
    connection->user = db.server().user;
    connection->password = db.server().password;
    connection->database = db.name();
    return connection;
}

inline platform::Clock clockAt(const QDateTime& now) {
    platform::Clock clock;
    clock.now = [now] { return now; };
    return clock;
}

} // namespace registration_tests

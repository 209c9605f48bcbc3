#pragma once

#include "Printers.h"
#include "support/TestGateway.h"
#include "webservice/uWSQuery.h"

#include <QTcpServer>
#include <gtest/gtest.h>

// A test gateway with its database, a connection aimed at it with the
// database's credentials, and a query bound to the connection.
class GatewayFixture : public ::testing::Test {
protected:
    GatewayFixture() {
        const testing_support::ServerAddress& server = gateway.database().server();
        connection.WSURL = gateway.url();
        connection.Host = server.host;
        connection.Port = server.port;
        connection.User = server.user;
        connection.Password = server.password;
        connection.Database = gateway.database().name();
        query.Connection = &connection;
    }

    // Runs one statement through the gateway.
    bool execute(const QStringList& lines) {
        query.SQL = lines;
        return query.Execute();
    }
    // The text of the error an operation raises, or "" when it raises none.
    template <typename Operation> static QString errorOf(Operation operation) {
        try {
            operation();
        } catch (const webservice::WebServiceError& error) {
            return error.text();
        }
        return QString();
    }
    // A port on which nothing listens.
    static quint16 closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort(); // closed again when probe goes
    }

    testing_support::TestGateway gateway{webservice::DefaultToken};
    webservice::TWSConnection connection;
    webservice::TWSQuery query;
};

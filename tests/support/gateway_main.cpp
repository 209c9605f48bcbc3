#include "support/TestDatabase.h"
#include "support/TestGateway.h"
#include "webservice/uWSQuery.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <csignal>

// Serves the test gateway until it is stopped (Ctrl+C or SIGTERM), for
// running the cloud edition against it by hand. Its remote database is a
// fresh copy of the test template on the server that DESK_TEST_DB_* names,
// with the demo rows when asked; it is dropped when the gateway stops.
//   test_gateway [--token N] [--demo]
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype tokenAt = args.indexOf(QStringLiteral("--token"));
    const int token = tokenAt > 0 ? args.value(tokenAt + 1).toInt() : webservice::DefaultToken;

    testing_support::TestGateway gateway(token);
    if (args.contains(QStringLiteral("--demo")))
        gateway.database().loadDemo();
    const testing_support::ServerAddress& remote = gateway.database().server();
    QTextStream(stdout) << "wsurl=" << gateway.url() << "\nhost=" << remote.host << "\nport=" << remote.port
                        << "\nnamadb=" << gateway.database().name() << "\ntoken=" << token << Qt::endl;

    for (const int stop : {SIGINT, SIGTERM})
        std::signal(stop, [](int) { QCoreApplication::quit(); });
    return application.exec();
}

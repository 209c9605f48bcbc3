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
// With --fault every query runs and is then answered late (late:MS), with
// HTTP 500 (500), with half its JSON (broken) or never (silent).
//   test_gateway [--token N] [--demo] [--fault late:MS|500|broken|silent]
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype tokenAt = args.indexOf(QStringLiteral("--token"));
    const int token = tokenAt > 0 ? args.value(tokenAt + 1).toInt() : webservice::DefaultToken;

    testing_support::TestGateway gateway(token);
    if (args.contains(QStringLiteral("--demo")))
        gateway.database().loadDemo();
    const QString fault = args.value(args.indexOf(QStringLiteral("--fault")) + 1);
    if (args.contains(QStringLiteral("--fault"))) {
        using testing_support::GatewayFault;
        const GatewayFault kind = fault.startsWith(QStringLiteral("late:")) ? GatewayFault::LateAnswer
                                  : fault == QStringLiteral("500")          ? GatewayFault::ServerError
                                  : fault == QStringLiteral("broken")       ? GatewayFault::BrokenJson
                                  : fault == QStringLiteral("silent")       ? GatewayFault::Silent
                                                                            : GatewayFault::None;
        gateway.failQueries(kind, 0, fault.section(u':', 1).toInt());
    }
    const testing_support::ServerAddress& remote = gateway.database().server();
    QTextStream(stdout) << "wsurl=" << gateway.url() << "\nhost=" << remote.host << "\nport=" << remote.port
                        << "\nnamadb=" << gateway.database().name() << "\ntoken=" << token << Qt::endl;

    for (const int stop : {SIGINT, SIGTERM})
        std::signal(stop, [](int) { QCoreApplication::quit(); });
    return application.exec();
}

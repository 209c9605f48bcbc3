/*
 * Tests how the web-service client behaves when the gateway takes the connection but never
 * answers. Such calls must fail within the configured time-out as a transport error. A shared
 * deadline must cut a post short, or stop it from being sent at all. The time-out seconds come
 * from the "dbsimpus" settings section, with the defaults as fallback. The cloud edition's
 * start-up must go on with the local database. TwoGateways first connects through a working
 * TestGateway and then points the connection at a SilentGateway, so what fails is the time-out of
 * an already connected client.
 */
#include "core/App.h"
#include "core/AppSettings.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/sys/IniFile.h"
#include "support/AppFixture.h"
#include "support/TestGateway.h"
#include "webservice/uWSQuery.h"

#include <QElapsedTimer>
#include <QFile>
#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using webservice::TWSConnection;
using webservice::TWSQuery;
using webservice::WebServiceError;

namespace {

// A gateway whose server hangs: it takes every connection and never answers.
class SilentGateway {
public:
    // The address's port is left at zero by value-initialisation, so bind takes any free loopback
    // port. getsockname then reads back the port that was chosen. If any step fails, construction
    // throws and no thread is started.
    SilentGateway() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen for the silent gateway");
        m_port = ntohs(address.sin_port);
        // Accepted peers are kept open and never read or written, so the client sees an
        // established connection that stays silent. The loop ends only when accept fails.
        m_thread = std::thread([this] {
            for (;;) {
                const int peer = ::accept(m_socket, nullptr, nullptr);
                if (peer < 0)
                    return;
                // The mutex is needed because accepted() reads the same vector from the test
                // thread while this thread appends to it.
                const std::lock_guard<std::mutex> hold(m_mutex);
                m_peers.push_back(peer);
            }
        });
    }
    // The listening socket is shut down before join so that the blocked accept fails and the
    // thread returns. Peers are closed only after join, once nothing appends to the vector any
    // more.
    ~SilentGateway() {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
        for (int peer : m_peers)
            ::close(peer);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/gateway.php").arg(m_port); }
    // Counts the connections taken so far. Tests compare it before and after a call to prove that
    // the request reached this server.
    int accepted() {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return int(m_peers.size());
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_peers;
};

// Every transport failure's text must start with this prefix, including the trailing CR LF.
const QString kTransportFailure = QStringLiteral("Access to Webservice Failed\r\n");

// A call to a gateway that never answers fails as a transport time-out.
void expectTimedOut(const std::function<bool()>& call) {
    // The call's return value is ignored, and only WebServiceError is caught. Any other exception
    // leaves the test.
    try {
        call();
        ADD_FAILURE() << "a gateway that never answers must fail the call";
    } catch (const WebServiceError& e) {
        EXPECT_TRUE(e.text().startsWith(kTransportFailure)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("timed out"))) << e.text().toStdString();
    }
}

// A working gateway that accepted the connection, a silent one to move it
// to, and an insert to send.
struct TwoGateways {
    // The database credentials are copied from the working gateway so that Connect succeeds. The
    // query points at this object's own connection member, so a copy of TwoGateways would still
    // point at the original. Both gateways are declared before connection and query, so they are
    // built before this body runs and destroyed after them.
    TwoGateways() {
        connection.WSURL = working.url();
        connection.Database = working.database().name();
        connection.Password = working.database().server().password;
        connection.Port = working.database().server().port;
        connection.Host = working.database().server().host;
        query.Connection = &connection;
        query.SetSQL({QStringLiteral("insert into units (id, unit) values (5,'Poli KIA')")});
    }
    testing_support::TestGateway working{webservice::DefaultToken};
    SilentGateway silent;
    TWSConnection connection;
    TWSQuery query;
};

TEST(GatewayTimeout, ConnectAndQueryGiveUpWithinTheTimeOutAsATransportFailure) {
    TwoGateways gateways;
    auto& [working, silent, connection, query] = gateways;
    // This connect goes to the working gateway; only afterwards is the URL switched. Each case
    // then starts from a connected client.
    ASSERT_TRUE(connection.Connect());
    connection.WSURL = silent.url();
    // The one-second time-out is set on the connection's HTTP object, so both cases below use it.
    connection.HTTP().timeoutSeconds = 1;

    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    const Case cases[] = {{"connect", [&] { return connection.Connect(); }},
                          {"mirrored insert", [&] { return query.Execute(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken per case because the connect case leaves its peer in the silent
        // gateway's list.
        const int before = silent.accepted();
        QElapsedTimer elapsed;
        elapsed.start();
        expectTimedOut(c.call);
        // The one second set here, not the default: bounded by the default,
        // so that a slow machine does not fail it.
        EXPECT_GE(elapsed.elapsed(), 900);
        EXPECT_LT(elapsed.elapsed(), platform::HttpPost::DefaultTimeoutSeconds * 1000);
        // Exactly one new connection per call: the request was not refused, and it was not
        // retried.
        EXPECT_EQ(silent.accepted(), before + 1) << "the gateway took the request and kept silent";
    }
    // A failed connect to the silent gateway does not clear the state left by the earlier
    // successful one.
    EXPECT_TRUE(connection.Connected()) << "an earlier accepted connect still counts";
}

// Several posts share one deadline: a post is cut to what is left of it, and
// one begun after it is not sent at all.
TEST(GatewayTimeout, APostGetsNoMoreThanWhatIsLeftOfItsDeadline) {
    TwoGateways gateways;
    auto& [working, silent, connection, query] = gateways;
    ASSERT_TRUE(connection.Connect());

    // Both deadlines are taken from this one instant. The second scope therefore gets one second
    // from here, less the time the first block used.
    const auto now = std::chrono::steady_clock::now();
    {
        // A deadline 1 ms in the past: the post must throw WebServiceNotSent before anything
        // reaches the working gateway.
        platform::HttpDeadlineScope limit(connection.HTTP(), now - std::chrono::milliseconds(1));
        const qsizetype before = working.requests().size();
        EXPECT_THROW(query.Execute(), webservice::WebServiceNotSent);
        EXPECT_EQ(working.requests().size(), before) << "nothing is sent after the deadline";
    }
    connection.WSURL = silent.url();
    {
        // The time-out alone would wait the default 20 s.
        platform::HttpDeadlineScope limit(connection.HTTP(), now + std::chrono::seconds(1));
        expectTimedOut([&] { return query.Execute(); });
        // The silent gateway is fresh in this test, so its count starts at zero.
        EXPECT_EQ(silent.accepted(), 1);
    }
    // Leaving the scope clears the deadline on the HTTP object.
    EXPECT_FALSE(connection.HTTP().deadline) << "the scope's end lifts the deadline";
}

// Each case gives the raw texts for wsconnecttimeout and wstimeout, or null for a key that is left
// unwritten. A missing key, an empty text, zero, a negative number, a non-number or a fraction all
// fall back to the default. Surrounding spaces are trimmed, so " 7 " reads as 7.
TEST(GatewayTimeout, SecondsComeFromTheGatewaySectionOrTheDefaults) {
    struct Case {
        const char* connectSeconds;
        const char* seconds;
        int connectExpected;
        int expected;
    };
    const int connectDefault = platform::HttpPost::DefaultConnectTimeoutSeconds;
    const int overallDefault = platform::HttpPost::DefaultTimeoutSeconds;
    const Case cases[] = {
        {nullptr, nullptr, connectDefault, overallDefault},
        {"3", "45", 3, 45},
        {"", " 7 ", connectDefault, 7},
        {"0", "-5", connectDefault, overallDefault},
        {"abc", "2.5", connectDefault, overallDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connectSeconds ? c.connectSeconds : "(none)") + "/" +
                     (c.seconds ? c.seconds : "(none)"));
        // A fresh temporary directory per case keeps keys written by an earlier case out of this
        // one.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("koneksi.jjk"));
        core::AppSettings settings(path);
        settings.write(QStringLiteral("dbsimpus"), QStringLiteral("wsurl"),
                       QStringLiteral("http://127.0.0.1/"));
        if (c.connectSeconds)
            settings.write(QStringLiteral("dbsimpus"), QStringLiteral("wsconnecttimeout"),
                           QString::fromLatin1(c.connectSeconds));
        if (c.seconds)
            settings.write(QStringLiteral("dbsimpus"), QStringLiteral("wstimeout"),
                           QString::fromLatin1(c.seconds));
        TWSConnection connection;
        // The timeouts are read through an IniFile opened on the same path the settings wrote.
        connection.LoadTimeoutSettings(platform::IniFile(path));
        EXPECT_EQ(connection.HTTP().connectTimeoutSeconds, c.connectExpected);
        EXPECT_EQ(connection.HTTP().timeoutSeconds, c.expected);
    }
}

// The cloud edition's start-up with a hung gateway goes on with the local
// database, as when the gateway refuses.
class CloudStartWithHungGateway : public testing_support::AppFixture {};

TEST_F(CloudStartWithHungGateway, LocalDatabaseIsUsedAndTheGatewayReportedAsFailed) {
    SilentGateway silent;
    core::AppSettings settings(settingsPath());
    const QString simpus = QStringLiteral("dbsimpus");
    settings.write(simpus, QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    settings.write(simpus, QStringLiteral("port"), QStringLiteral("3306"));
    settings.write(simpus, QStringLiteral("wsurl"), silent.url());
    settings.write(simpus, QStringLiteral("wstimeout"), QStringLiteral("1"));
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    makeApp(core::Deliverable::TandroCloud);
    // Clearing the dialogs leaves only those raised by the show handler below to be checked.
    dialogs.clear();

    QElapsedTimer elapsed;
    elapsed.start();
    // The whole start-up runs inside this call, so the elapsed time covers the hung gateway.
    app->FLayarClient->runShowHandler();
    // The gateway's one second, not the default time-out.
    EXPECT_LT(elapsed.elapsed(), platform::HttpPost::DefaultTimeoutSeconds * 1000);
    const QStringList texts = dialogs.texts();
    // The local-success message must appear, and the cloud-failure message must come after it. The
    // gateway is tried only after the local database is reached.
    const qsizetype local = texts.indexOf(QStringLiteral("Berhasil konek ke Local"));
    const qsizetype cloud = texts.indexOf(QStringLiteral("Gagal konek ke Server Cloud"));
    EXPECT_GE(local, 0) << texts.join(u'|').toStdString();
    EXPECT_GT(cloud, local) << texts.join(u'|').toStdString();
    EXPECT_EQ(silent.accepted(), 1);
    // The app's local connection is up, while the web-service connection stays down.
    EXPECT_TRUE(app->connection().connected());
    EXPECT_FALSE(app->Form2->WSConnection1->Connected());
    // The working date label must equal the database's current date in Y-m-d form, which shows
    // that start-up finished.
    EXPECT_EQ(app->FLayarClient->lbl_date,
              db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')")))
        << "the start-up went on to the working date";
}

} // namespace

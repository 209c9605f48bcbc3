/*
 * Tests the settings form's connect button in the cloud edition. The button connects the local
 * queue database from [db] and then a test gateway from [dbsimpus], and reports each result in an
 * information box. The fixture writes the gateway's database and address into [dbsimpus]. Tests
 * then change single keys, often after makeApp, so the click reads the new values. Other tests
 * cover the columns the form shows, the token setting, a missing address, a port that is not a
 * number, disconnect and save, the plain client and cloud start-up.
 */
#include "core/App.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/db/DatabaseError.h"
#include "support/AppFixture.h"
#include "support/TestGateway.h"
#include "webservice/uWSQuery.h"

#include <QFile>
#include <QTcpServer>

using core::Deliverable;

namespace {

// The cloud edition's settings form with a test gateway: [dbsimpus] names the
// gateway's database and address, [db] the local test database.
class CloudConnect : public testing_support::AppFixture {
protected:
    void SetUp() override { writeGatewaySettings(gateway, true); }
    // Writes the gateway database's host, user, password, name and port; withAddress false leaves
    // wsurl out.
    void writeGatewaySettings(testing_support::TestGateway& g, bool withAddress) {
        const testing_support::ServerAddress& remote = g.database().server();
        const QString simpus = QStringLiteral("dbsimpus");
        settings().write(simpus, QStringLiteral("host"), remote.host);
        settings().write(simpus, QStringLiteral("user"), remote.user);
        settings().write(simpus, QStringLiteral("password"), remote.password);
        settings().write(simpus, QStringLiteral("namadb"), g.database().name());
        settings().write(simpus, QStringLiteral("port"), QString::number(remote.port));
        if (withAddress)
            settings().write(simpus, QStringLiteral("wsurl"), g.url());
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    TForm2& form() { return *app->Form2; }
    // A port on which nothing listens.
    static QString closedPort() {
        // Listening on port 0 lets the system pick a free port; the probe closes when it goes out
        // of scope, so nothing is left listening there.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QString::number(probe.serverPort());
    }
    // Checks the boxes' texts in order and that every one is a non-plain information box with only
    // an OK button.
    void expectInformationBoxes(const QStringList& texts) {
        EXPECT_EQ(dialogs.texts(), texts);
        for (const auto& m : dialogs.messages) {
            EXPECT_FALSE(m.plain) << m.text.toStdString();
            EXPECT_EQ(m.kind, platform::MsgKind::Information);
            EXPECT_EQ(m.buttons, platform::Ok);
        }
    }

    testing_support::TestGateway gateway{webservice::DefaultToken};
};

TEST_F(CloudConnect, FourOutcomesShowTheirBoxesInOrderAndStartUpGoesOn) {
    struct Case {
        const char* name;
        bool localUp;
        bool gatewayUp;
        QStringList boxes;
    };
    const QString localOk = QStringLiteral("Berhasil konek ke Local");
    const QString localFail = QStringLiteral("Gagal konek ke Database Local");
    const QString cloudOk = QStringLiteral("Berhasil konek ke Server Cloud");
    const QString cloudFail = QStringLiteral("Gagal konek ke Server Cloud");
    const Case cases[] = {
        {"both connect", true, true, {localOk, cloudOk}},
        {"gateway refuses", true, false, {localOk, cloudFail}},
        {"local refused", false, true, {localFail, cloudOk}},
        {"both refused", false, false, {localFail, cloudFail}},
    };
    const QString localPort = QString::number(db.server().port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().write(QStringLiteral("db"), QStringLiteral("port"), localPort);
        // [db] port is first set to the live port so makeApp connects; the boxes from building are
        // then cleared so only the click's boxes are counted.
        makeApp(Deliverable::TandroCloud);
        dialogs.clear();
        // Written after makeApp, so this port and password take effect only because the click
        // reads the settings afresh.
        settings().write(QStringLiteral("db"), QStringLiteral("port"), c.localUp ? localPort : closedPort());
        // The gateway reports the remote server's refusal of a wrong password.
        settings().write(QStringLiteral("dbsimpus"), QStringLiteral("password"),
                         c.gatewayUp ? gateway.database().server().password : QStringLiteral("Wr0ng-s3cret"));
        // A marker value proves the click overwrites Edit2 in every outcome.
        app->FLayarClient->Edit2 = QStringLiteral("before");

        form().Button1Click();

        expectInformationBoxes(c.boxes);
        EXPECT_EQ(app->connection().connected(), c.localUp);
        EXPECT_EQ(form().WSConnection1->Connected(), c.gatewayUp);
        // Captions follow the local connection only.
        const QString caption = c.localUp ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
        EXPECT_EQ(form().Button1Caption, caption);
        EXPECT_EQ(form().btn_simpan->text(), caption);
        // The display-server fields are set in every outcome.
        EXPECT_EQ(app->FLayarClient->Edit2, db.server().host);
        // Edit3 is the [db] port text followed by "09", e.g. 3306 gives "330609"; when the local
        // server is refused it is the closed port read back.
        EXPECT_EQ(app->FLayarClient->Edit3,
                  (c.localUp ? localPort : settings().read(QStringLiteral("db"), QStringLiteral("port"))) +
                      QStringLiteral("09"));
        // The wrong password must never appear in any box text.
        for (const QString& text : dialogs.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("Wr0ng-s3cret")));
    }
}

TEST_F(CloudConnect, ConnectRequestCarriesTheGatewayColumnFromDbsimpus) {
    settings().write(QStringLiteral("dbsimpus"), QStringLiteral("namadb"), gateway.database().name());
    makeApp(Deliverable::TandroCloud);
    form().Button1Click();

    const testing_support::ServerAddress& remote = gateway.database().server();
    // The second column of the form shows the gateway's host, port and database name from
    // [dbsimpus] along with the gateway address.
    EXPECT_EQ(form().edt_hostname1->text(), remote.host);
    EXPECT_EQ(form().edt_port1->text(), QString::number(remote.port));
    EXPECT_EQ(form().edt_namadatabase1->text(), gateway.database().name());
    EXPECT_EQ(form().edt_wsurl->text(), gateway.url());
    // The queue column still comes from [db].
    EXPECT_EQ(form().edt_namadatabase->text(), db.name());

    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1);
    const QByteArray json = requests[0].json;
    // The request carries the port as a quoted string, e.g. "dbport":"3307", beside the gateway
    // database name.
    const QByteArray port = QByteArray("\"dbport\":\"") + QByteArray::number(remote.port) + '"';
    const QByteArray name = QByteArray("\"dbname\":\"") + gateway.database().name().toUtf8() + '"';
    EXPECT_TRUE(json.contains(port)) << json.toStdString();
    EXPECT_TRUE(json.contains(name));
    EXPECT_TRUE(requests[0].encrypted);
}

// A gateway that expects token 12 accepts the connect only if the [dbsimpus] token is read before
// connecting.
TEST_F(CloudConnect, TokenSettingIsLoadedBeforeTheGatewayConnect) {
    testing_support::TestGateway other{12};
    writeGatewaySettings(other, true);
    settings().write(QStringLiteral("dbsimpus"), QStringLiteral("token"), QStringLiteral("12"));
    makeApp(Deliverable::TandroCloud);
    dialogs.clear();
    form().Button1Click();
    EXPECT_EQ(form().WSConnection1->Token(), 12);
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("Berhasil konek ke Server Cloud"));
    EXPECT_TRUE(form().WSConnection1->Connected());
}

TEST_F(CloudConnect, MissingGatewayAddressOnlyFailsTheGateway) {
    // The settings file is rebuilt without wsurl: the local connection still succeeds, and the
    // gateway fails without any request being sent.
    QFile::remove(settingsPath());
    writeDatabaseSettings();
    writeGatewaySettings(gateway, false);
    makeApp(Deliverable::TandroCloud);
    dialogs.clear();
    form().Button1Click();
    expectInformationBoxes(
        {QStringLiteral("Berhasil konek ke Local"), QStringLiteral("Gagal konek ke Server Cloud")});
    EXPECT_TRUE(app->connection().connected());
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST_F(CloudConnect, PortThatIsNotANumberStopsBeforeEitherConnection) {
    makeApp(Deliverable::TandroCloud);
    ASSERT_TRUE(app->connection().connected()); // opened while the forms were created
    dialogs.clear();
    settings().write(QStringLiteral("dbsimpus"), QStringLiteral("port"), QStringLiteral("abc"));
    // A port that is not a number throws out of the click after the local connection made at build
    // time is dropped, with no box, no request and the caption back at Connect.
    EXPECT_THROW(form().Button1Click(), platform::ConversionError);
    EXPECT_FALSE(app->connection().connected());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(gateway.requests().isEmpty());
    EXPECT_EQ(form().Button1Caption, QStringLiteral("Connect"));
}

TEST_F(CloudConnect, DisconnectLetsGoOfTheLocalDatabaseOnlyAndSaveKeepsNoAddress) {
    makeApp(Deliverable::TandroCloud);
    form().Button1Click();
    ASSERT_TRUE(form().WSConnection1->Connected());
    dialogs.clear();
    form().edt_wsurl->setText(QStringLiteral("http://typed.example/ws"));

    // Saving while connected drops only the local connection; the gateway stays connected, sends
    // no second request and no second instance starts.
    form().btn_simpanClick();

    expectInformationBoxes({QStringLiteral("Koneksi Terputus")});
    EXPECT_FALSE(app->connection().connected());
    EXPECT_TRUE(form().WSConnection1->Connected());
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_EQ(startedInstances, 1);
    // The save writes the gateway column back, but never the address.
    EXPECT_EQ(settings().read(QStringLiteral("dbsimpus"), QStringLiteral("wsurl")), gateway.url());
    EXPECT_EQ(settings().read(QStringLiteral("dbsimpus"), QStringLiteral("namadb")),
              gateway.database().name());
}

TEST_F(CloudConnect, PlainClientConnectsLikeTheRegistrationEdition) {
    makeApp(Deliverable::Tandro);
    // The plain client has no gateway connection object and connects with no boxes.
    EXPECT_EQ(form().WSConnection1, nullptr);
    dialogs.clear();
    form().Button1Click();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(app->connection().connected());
    // The second column shows [db], not [dbsimpus].
    EXPECT_EQ(form().edt_namadatabase1->text(), db.name());
    EXPECT_TRUE(gateway.requests().isEmpty());

    // A second click disconnects and shows a plain box.
    form().Button1Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].plain);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Koneksi Terputus"));

    // A refused local server gives the single database check box.
    settings().write(QStringLiteral("db"), QStringLiteral("port"), closedPort());
    dialogs.clear();
    form().Button1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Periksa Kembali Koneksi Database")});
}

TEST_F(CloudConnect, StartUpOfTheCloudScreenConnectsBothWithoutAGreeting) {
    // An empty notes file lets the start-up sequence run to its end; the cloud screen shows the
    // two connect boxes, no greeting, and sets the date.
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    makeApp(Deliverable::TandroCloud);
    dialogs.clear();
    app->FLayarClient->runShowHandler();
    expectInformationBoxes(
        {QStringLiteral("Berhasil konek ke Local"), QStringLiteral("Berhasil konek ke Server Cloud")});
    EXPECT_EQ(app->FLayarClient->lbl_date,
              db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')")));
}

} // namespace

namespace {

// A wrong [dbsimpus] token is reported, and start-up goes on with the default
// token: both connections are made and the caller screen has its working date.
TEST_F(CloudConnect, WrongTokenSettingIsReportedAndStartUpGoesOnWithTheDefault) {
    struct Case {
        const char* token;
        QString problem;
    };
    // 200 is out of the 1 to 100 token range and abc is not an integer; each yields a warning box
    // before the two success boxes.
    const Case cases[] = {
        {"200", QStringLiteral("Token must be between 1 and 100, not 200")},
        {"abc", QStringLiteral("'abc' is not a valid integer value")},
    };
    const QString today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        settings().write(QStringLiteral("dbsimpus"), QStringLiteral("token"), QString::fromUtf8(c.token));
        makeApp(Deliverable::TandroCloud);
        dialogs.clear();
        app->FLayarClient->runShowHandler();
        EXPECT_EQ(dialogs.texts(),
                  (QStringList{c.problem + QStringLiteral("\r\n[dbsimpus] token: the default %1 is used")
                                               .arg(webservice::DefaultToken),
                               QStringLiteral("Berhasil konek ke Local"),
                               QStringLiteral("Berhasil konek ke Server Cloud")}));
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(form().WSConnection1->Token(), webservice::DefaultToken);
        EXPECT_TRUE(form().WSConnection1->Connected());
        EXPECT_TRUE(app->connection().connected());
        EXPECT_EQ(app->FLayarClient->lbl_date, today);
    }
}

} // namespace

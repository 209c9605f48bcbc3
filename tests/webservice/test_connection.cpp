/*
 * Tests TWSConnection's connect step against a local TestGateway. They cover the exact request
 * sent in plain and scrambled form, how each kind of reply or transport failure is reported, the
 * error handler that can turn a raised error into false, and how Connected() and earlier replies
 * survive later failures. Parameterized suites cover connect outcomes, error-handler replies and
 * SetToken's accepted range; plain tests cover a new connection's defaults and reading the token
 * from a settings file.
 */
#include "gateway_fixture.h"

#include "platform/db/DatabaseError.h"
#include "platform/sys/IniFile.h"

#include <QTemporaryDir>

using webservice::TWSConnection;

namespace {

// The content type that each connect request must declare.
const QByteArray formType = "application/x-www-form-urlencoded";

class Connect : public GatewayFixture {
protected:
    // Members in the order the client must send them, with the port quoted as a string; values are
    // pasted in without JSON escaping.
    QByteArray expectedJson() const {
        return "{\"connect\":\"true\",\"dbhost\":\"" + connection.Host.toUtf8() + "\",\"dbuser\":\"" +
               connection.User.toUtf8() + "\",\"dbpass\":\"" + connection.Password.toUtf8() +
               "\",\"dbport\":\"" + QByteArray::number(connection.Port) + "\",\"dbname\":\"" +
               connection.Database.toUtf8() + "\"}";
    }
};

// Without scrambling, the body is "encrypt=false&data=" plus the form-encoded JSON and bar, with a
// trailing '&', while PostFields keeps the fields unencoded.
TEST_F(Connect, PlainRequestCarriesTheSixMembersInOrder) {
    connection.Encrypted = false;
    EXPECT_TRUE(connection.Connect());
    EXPECT_TRUE(connection.Connected());

    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto& request = requests[0];
    EXPECT_EQ(request.requestLine, QByteArray("POST /gateway.php HTTP/1.0"));
    EXPECT_EQ(request.header("content-type"), formType);
    EXPECT_EQ(request.json, expectedJson());
    EXPECT_EQ(request.body, "encrypt=false&data=" + webservice::FormEncode(expectedJson() + "|") + "&");
    EXPECT_EQ(connection.EncodedRequest(), expectedJson());
    EXPECT_EQ(connection.PostFields(), QStringList({QStringLiteral("encrypt=false"),
                                                    QStringLiteral("data=") + expectedJson() + u'|'}));
    EXPECT_EQ(connection.GetJSONValue(QStringLiteral("status")), QStringLiteral("oke"));
}

TEST_F(Connect, ScrambledRequestIsTheDataFieldAlone) {
    // Fixing the payload offset makes the scrambled request reproducible, so EncodePayload with
    // the same offset must give the same bytes.
    connection.PayloadOffset = [] { return 123; };
    EXPECT_TRUE(connection.Connect());

    const auto request = gateway.requests().value(0);
    const QByteArray payload =
        webservice::EncodePayload(expectedJson(), true, connection.Token(), [] { return 123; });
    EXPECT_EQ(connection.EncodedRequest(), payload);
    // The bar after the payload is form-encoded as %7C; the gateway decodes it and takes the
    // payload up to it.
    EXPECT_EQ(request.body, "data=" + payload + "%7C");
    EXPECT_EQ(request.json, expectedJson());
    // The reply was scrambled too and read back.
    EXPECT_EQ(connection.DecodedResponse(), QByteArray("{\"message\":\"connected\",\"status\":\"oke\"}"));
    EXPECT_NE(connection.EncodedResponse(), connection.DecodedResponse());
}

// Connect is not cached: a second call sends a full, identical request.
TEST_F(Connect, SecondConnectSendsTheSameMembersAgain) {
    connection.Encrypted = false;
    ASSERT_TRUE(connection.Connect());
    ASSERT_TRUE(connection.Connect());
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].json, expectedJson());
    EXPECT_EQ(requests[1].body, requests[0].body);
}

struct OutcomeCase {
    const char* name;
    enum Arrange {
        Accepted,
        WrongPassword,
        StatusError,
        OtherStatus,
        Unreachable,
        EmptyAddress,
        SecureAddress
    } arrange;
    // Also what Connected() must report afterwards, whether or not an error is raised.
    bool returns;         // the result when nothing is raised
    QString errorStart;   // the start of the error text; "" for none
    // The gateway records a request only once it has fully arrived, so cases that never reach it
    // expect zero.
    int requestsReceived; // by the gateway
};

// The Connect fixture, run once for each OutcomeCase.
class ConnectOutcomes : public Connect, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ConnectOutcomes, AreReportedAsTheyHappen) {
    const OutcomeCase& c = GetParam();
    switch (c.arrange) {
    case OutcomeCase::Accepted:
        break;
    case OutcomeCase::WrongPassword:
        connection.Password = QStringLiteral("Wr0ng-s3cret");
        break;
    case OutcomeCase::StatusError:
        gateway.replyWithJson("{\"status\":\"error\",\"message\":\"database closed\"}");
        break;
    case OutcomeCase::OtherStatus:
        gateway.replyWithJson("{\"status\":\"OKE\"}");
        break;
    case OutcomeCase::Unreachable:
        // closedPort() releases its port on return, so the connection is refused without any
        // request.
        connection.WSURL = QStringLiteral("http://127.0.0.1:%1/gateway.php").arg(closedPort());
        break;
    case OutcomeCase::EmptyAddress:
        connection.WSURL.clear();
        break;
    case OutcomeCase::SecureAddress:
        // A TLS handshake sent to the plain HTTP port never forms a complete request, so the
        // gateway logs nothing and the client sees a transport failure.
        connection.WSURL = gateway.url().replace(QStringLiteral("http:"), QStringLiteral("https:"));
        break;
    }
    // Stays false when Connect raises, so only the no-error cases check it.
    bool result = false;
    const QString error = errorOf([&] { result = connection.Connect(); });
    if (c.errorStart.isEmpty()) {
        EXPECT_EQ(error, QString());
        EXPECT_EQ(result, c.returns);
    } else {
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
    }
    EXPECT_EQ(connection.Connected(), c.returns);
    EXPECT_EQ(gateway.requests().size(), c.requestsReceived);
    // Skipped for an empty password, since every string contains the empty string.
    if (!connection.Password.isEmpty()) {
        EXPECT_FALSE(error.contains(connection.Password)) << "the password must never appear in an error";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConnectOutcomes,
    ::testing::Values(OutcomeCase{"Accepted", OutcomeCase::Accepted, true, QString(), 1},
                      // The gateway reports the remote server's refusal with status "error".
                      OutcomeCase{"WrongPassword", OutcomeCase::WrongPassword, false,
                                  QStringLiteral("SQL Error: Access denied"), 1},
                      OutcomeCase{"StatusError", OutcomeCase::StatusError, false,
                                  QStringLiteral("database closed"), 1},
                      OutcomeCase{"OtherStatus", OutcomeCase::OtherStatus, false,
                                  QStringLiteral("invalid webservices\r\nResponse: {\"status\":\"OKE\"}"), 1},
                      OutcomeCase{"Unreachable", OutcomeCase::Unreachable, false,
                                  QStringLiteral("Access to Webservice Failed\r\n"), 0},
                      OutcomeCase{"EmptyAddress", OutcomeCase::EmptyAddress, false,
                                  QStringLiteral("Access to Webservice Failed\r\n"), 0},
                      OutcomeCase{"SecureAddressIsATransportFailure", OutcomeCase::SecureAddress, false,
                                  QStringLiteral("Access to Webservice Failed\r\n"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A status "error" reply raises its message with no prefix added.
TEST_F(Connect, StatusErrorRaisesTheMessageExactly) {
    gateway.replyWithJson("{\"status\":\"error\",\"message\":\"database closed\"}");
    EXPECT_EQ(errorOf([&] { connection.Connect(); }), QStringLiteral("database closed"));
}

TEST_F(Connect, TransportFailureCarriesTheTransportText) {
    connection.WSURL = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    const QString error = errorOf([&] { connection.Connect(); });
    // The text after the first CRLF is the transport's own description of the failure.
    const QString transport = error.section(QStringLiteral("\r\n"), 1);
    EXPECT_FALSE(transport.isEmpty()) << error.toStdString();
}

struct HandlerCase {
    const char* name;
    QByteArray reply;
};

class ErrorHandler : public Connect, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(ErrorHandler, SeesTheReplyAndCanTurnTheErrorIntoFalse) {
    // The handler receives the reply as received and as decoded; clearing raise makes Connect
    // return false without raising.
    connection.PayloadOffset = [] { return 5; };
    gateway.replyWithJson(GetParam().reply);
    int calls = 0;
    connection.OnErrorWebservice = [&](TWSConnection* sender, QString encoded, QString decoded, bool& raise) {
        ++calls;
        EXPECT_EQ(sender, &connection);
        EXPECT_EQ(encoded.toUtf8(), connection.EncodedResponse());
        EXPECT_EQ(decoded.toUtf8(), GetParam().reply);
        EXPECT_TRUE(raise);
        raise = false;
    };
    bool result = true;
    EXPECT_EQ(errorOf([&] { result = connection.Connect(); }), QString());
    EXPECT_FALSE(result);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.Connected());
}

// A status error, a status in the wrong case and a body that is not JSON each reach the handler
// exactly once.
INSTANTIATE_TEST_SUITE_P(Replies, ErrorHandler,
                         ::testing::Values(HandlerCase{"StatusError",
                                                       "{\"status\":\"error\",\"message\":\"no\"}"},
                                           HandlerCase{"StatusInCapitals", "{\"status\":\"OKE\"}"},
                                           HandlerCase{"NotJson", "<html>oops</html>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler that leaves raise at true still lets the status error be raised.
TEST_F(Connect, HandlerThatLeavesRaiseSetStillRaises) {
    gateway.replyWithJson("{\"status\":\"error\",\"message\":\"no\"}");
    int calls = 0;
    connection.OnErrorWebservice = [&](TWSConnection*, QString, QString, bool&) { ++calls; };
    EXPECT_EQ(errorOf([&] { connection.Connect(); }), QStringLiteral("no"));
    EXPECT_EQ(calls, 1);
}

// Neither a status error nor a transport failure clears Connected() after a successful connect.
TEST_F(Connect, ConnectedStaysTrueAfterALaterFailure) {
    ASSERT_TRUE(connection.Connect());
    gateway.replyWithJson("{\"status\":\"error\",\"message\":\"gone\"}");
    EXPECT_EQ(errorOf([&] { connection.Connect(); }), QStringLiteral("gone"));
    EXPECT_TRUE(connection.Connected());
    connection.WSURL = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    EXPECT_FALSE(errorOf([&] { connection.Connect(); }).isEmpty());
    EXPECT_TRUE(connection.Connected());
}

// Only the text before the first bar is read, so the trailing error is ignored; a reply with no
// bar at all yields an empty response, and the error text ends right after "Response: ".
TEST_F(Connect, ReplyAfterTheBarIsIgnoredAndNoBarMeansNoPayload) {
    connection.Encrypted = false;
    gateway.replyWithBody("{\"status\":\"oke\"}|{\"status\":\"error\"}");
    EXPECT_TRUE(connection.Connect());
    gateway.replyWithBody("{\"status\":\"oke\"}");
    EXPECT_EQ(errorOf([&] { connection.Connect(); }), QStringLiteral("invalid webservices\r\nResponse: "));
    EXPECT_FALSE(connection.JSON());
}

// The three bytes of a UTF-8 byte-order mark come before the JSON, and the reply still parses.
TEST_F(Connect, ByteOrderMarkBeforeThePlainReplyIsSkipped) {
    connection.Encrypted = false;
    gateway.replyWithBody("\xEF\xBB\xBF{\"status\":\"oke\"}|");
    EXPECT_TRUE(connection.Connect());
}

TEST_F(Connect, RedirectIsNotFollowed) {
    // The Location header points back at the gateway, so a followed redirect would show up as a
    // second logged request.
    gateway.replyWithRaw(
        "HTTP/1.0 302 Found\r\nLocation: " + gateway.url(QStringLiteral("/elsewhere")).toUtf8() +
        "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(errorOf([&] { connection.Connect(); }),
              QStringLiteral("Access to Webservice Failed\r\nHTTP/1.0 302 Found"));
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(Connect, ErrorStatusOfTheServerIsATransportFailure) {
    // Content-Length 17 covers the sixteen bytes of the JSON plus the bar; even this valid reply
    // counts as a transport failure under status 500.
    gateway.replyWithRaw(
        "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 17\r\n\r\n{\"status\":\"oke\"}|");
    EXPECT_EQ(errorOf([&] { connection.Connect(); }),
              QStringLiteral("Access to Webservice Failed\r\nHTTP/1.0 500 Internal Server Error"));
    EXPECT_FALSE(connection.Connected());
}

// A failed transport leaves EncodedResponse holding the earlier successful reply.
TEST_F(Connect, TransportFailureKeepsTheEarlierReply) {
    ASSERT_TRUE(connection.Connect());
    const QByteArray earlier = connection.EncodedResponse();
    connection.WSURL = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    EXPECT_FALSE(errorOf([&] { connection.Connect(); }).isEmpty());
    EXPECT_EQ(connection.EncodedResponse(), earlier);
}

struct TokenCase {
    int value;
    bool accepted;
};

class SetTokenCases : public ::testing::TestWithParam<TokenCase> {};

// Starting from 50 shows that a rejected value throws and leaves the token unchanged.
TEST_P(SetTokenCases, AcceptsOneToHundredOnly) {
    TWSConnection connection;
    connection.SetToken(50);
    if (GetParam().accepted) {
        connection.SetToken(GetParam().value);
        EXPECT_EQ(connection.Token(), GetParam().value);
    } else {
        EXPECT_THROW(connection.SetToken(GetParam().value), webservice::WebServiceError);
        EXPECT_EQ(connection.Token(), 50);
    }
}

// Both edges of the range from 1 to 100, the values just outside it, and a negative value.
INSTANTIATE_TEST_SUITE_P(Values, SetTokenCases,
                         ::testing::Values(TokenCase{0, false}, TokenCase{1, true}, TokenCase{100, true},
                                           TokenCase{101, false}, TokenCase{-3, false}));

TEST(ConnectionDefaults, AreThoseOfANewComponent) {
    TWSConnection connection;
    EXPECT_EQ(connection.Host, QStringLiteral("localhost"));
    EXPECT_EQ(connection.Port, 3306);
    EXPECT_EQ(connection.User, QStringLiteral("root"));
    EXPECT_TRUE(connection.Password.isEmpty());
    EXPECT_TRUE(connection.Database.isEmpty());
    EXPECT_TRUE(connection.WSURL.isEmpty());
    EXPECT_TRUE(connection.Encrypted);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.Token(), webservice::DefaultToken);
    EXPECT_GE(webservice::DefaultToken, 10);
    EXPECT_LE(webservice::DefaultToken, 99);
    EXPECT_EQ(connection.Version(), QStringLiteral("3.21"));
    EXPECT_EQ(webservice::TWSQuery::GetVersion(), QStringLiteral("3.21"));
}

TEST(ConnectionToken, ComesFromTheSettingsFileWithTheBuiltInDefault) {
    QTemporaryDir dir;
    // A file that has not been created yet, so the first load finds no token key.
    const platform::IniFile settings(dir.filePath(QStringLiteral("koneksi.jjk")));
    TWSConnection connection;
    // Setting 1 first shows that a missing key resets the token to the default and reports no
    // message.
    connection.SetToken(1);
    EXPECT_EQ(connection.LoadTokenSetting(settings), QString());
    EXPECT_EQ(connection.Token(), webservice::DefaultToken);

    // A wrong value says so and falls back to the default.
    const QString fallback =
        QStringLiteral("\r\n[dbsimpus] token: the default %1 is used").arg(webservice::DefaultToken);
    struct Case {
        const char* value;
        int token;
        QString message;
    };
    const Case cases[] = {
        {"12", 12, {}},
        {"100", 100, {}},
        {"200", webservice::DefaultToken,
         QStringLiteral("Token must be between 1 and 100, not 200") + fallback},
        {"0", webservice::DefaultToken, QStringLiteral("Token must be between 1 and 100, not 0") + fallback},
        {"abc", webservice::DefaultToken, QStringLiteral("'abc' is not a valid integer value") + fallback},
        {"", webservice::DefaultToken, QStringLiteral("'' is not a valid integer value") + fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Reset before each case, so a token equal to the default can only have come from the
        // fallback.
        connection.SetToken(1);
        settings.writeString(QStringLiteral("dbsimpus"), QStringLiteral("token"), QString::fromUtf8(c.value));
        EXPECT_EQ(connection.LoadTokenSetting(settings), c.message);
        EXPECT_EQ(connection.Token(), c.token);
    }
}

} // namespace

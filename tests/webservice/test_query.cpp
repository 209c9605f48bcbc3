/*
 * Tests drive TWSQuery through a connected TWSConnection against a local test gateway. They check
 * two things: what the gateway recorded (form body, decoded JSON, cookie header, and rows in its
 * database) and the query's own state (RecordCount, RecNo, raised error text). Each Query test
 * connects first and creates a ws_probe table, so inserts can be verified by reading the gateway's
 * database directly. A parameterised suite feeds canned replies to map status and record shapes
 * onto counts and errors. The final tests cover a query with no connection, an unconnected one and
 * a destroyed one.
 */
#include "gateway_fixture.h"

using webservice::TWSConnection;
using webservice::TWSQuery;

namespace {

class Query : public GatewayFixture {
protected:
    // A fatal failure here stops gtest from running the test body, so every test starts with a
    // live session and an empty ws_probe table.
    void SetUp() override {
        ASSERT_TRUE(connection.Connect());
        gateway.database().exec(
            QStringLiteral("CREATE TABLE ws_probe (id INT PRIMARY KEY, name VARCHAR(40))"));
    }
    // The statement text the gateway received in its last request.
    QString lastStatement() const {
        // Reads the JSON payload of the most recent recorded request, so at least one request must
        // have been recorded before calling this.
        const auto object = webservice::ParseReply(gateway.requests().constLast().json);
        return webservice::JsonValueAt(object, QStringLiteral("sqltext"));
    }
};

TEST_F(Query, InsertReachesTheRemoteDatabase) {
    // The doubled quote is SQL escaping: the stored name has a single apostrophe, so the statement
    // reaches the database unchanged.
    EXPECT_TRUE(execute({QStringLiteral("INSERT INTO ws_probe VALUES (1, 'O''Neil')")}));
    EXPECT_EQ(gateway.database().rows(QStringLiteral("SELECT id, name FROM ws_probe")),
              QStringList{QStringLiteral("1|O'Neil")});
    // A statement that returns no rows leaves both counters at zero.
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.RecNo(), 0);
    // The sent statement carries one trailing space after the text.
    EXPECT_EQ(lastStatement(), QStringLiteral("INSERT INTO ws_probe VALUES (1, 'O''Neil') "));
}

TEST_F(Query, RowsOfASelectAreCounted) {
    gateway.database().exec(QStringLiteral("INSERT INTO ws_probe VALUES (1,'a'),(2,'b'),(3,'c')"));
    EXPECT_TRUE(execute({QStringLiteral("SELECT * FROM ws_probe")}));
    EXPECT_EQ(query.RecordCount(), 3);
    // RecNo is 1 whenever rows came back and 0 when the result is empty, as the next run shows.
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_TRUE(execute({QStringLiteral("SELECT * FROM ws_probe WHERE id > 3")}));
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.RecNo(), 0);
}

TEST_F(Query, TwoLinesTravelAsOneLine) {
    // Each SQL line is followed by a space: "INSERT INTO ws_probe" + " " + "VALUES (7, 'x')" + " "
    // gives the expected single line.
    EXPECT_TRUE(execute({QStringLiteral("INSERT INTO ws_probe"), QStringLiteral("VALUES (7, 'x')")}));
    EXPECT_EQ(lastStatement(), QStringLiteral("INSERT INTO ws_probe VALUES (7, 'x') "));
    EXPECT_EQ(gateway.database().scalar(QStringLiteral("SELECT name FROM ws_probe WHERE id = 7")),
              QStringLiteral("x"));
}

TEST_F(Query, NonAsciiTextArrivesIntact) {
    // Mixes Latin and CJK characters so a lossy encoding anywhere on the path would change the
    // stored value.
    const QString name = QStringLiteral("Gülşen 診療");
    EXPECT_TRUE(execute({QStringLiteral("INSERT INTO ws_probe VALUES (2, '%1')").arg(name)}));
    EXPECT_EQ(gateway.database().scalar(QStringLiteral("SELECT name FROM ws_probe WHERE id = 2")), name);
}

TEST_F(Query, StatementErrorRaisesTheGatewaysMessage) {
    const QString error = errorOf([&] { execute({QStringLiteral("INSERT INTO no_such_table VALUES (1)")}); });
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_table"))) << error.toStdString();
    // The message must be the gateway's own, not the "invalid webservice" wrapper used for
    // malformed replies.
    EXPECT_FALSE(error.startsWith(QStringLiteral("invalid"))) << error.toStdString();
}

TEST_F(Query, PlainBodyHasTheEncryptFieldAndATrailingAmpersand) {
    connection.Encrypted = false;
    execute({QStringLiteral("SELECT 1")});
    // The bar is appended to the JSON only in the posted data; EncodedRequest holds the JSON
    // without it.
    const QByteArray json = "{\"sqltext\":\"SELECT 1 \"}";
    EXPECT_EQ(gateway.requests().constLast().body,
              "encrypt=false&data=" + webservice::FormEncode(json + "|") + "&");
    EXPECT_EQ(query.EncodedRequest(), json);
}

TEST_F(Query, ScrambledBodyIsLettersAndDigitsThenTheBar) {
    // Fixing the offset at 77 makes the scrambled payload reproducible, so the test can rebuild it
    // with EncodePayload from the same token and offset.
    connection.PayloadOffset = [] { return 77; };
    execute({QStringLiteral("SELECT 1")});
    const QByteArray payload =
        webservice::EncodePayload("{\"sqltext\":\"SELECT 1 \"}", true, connection.Token(), [] { return 77; });
    // Unlike the plain body, there is no encrypt field and no trailing ampersand, and the bar
    // arrives form-encoded as %7C.
    EXPECT_EQ(gateway.requests().constLast().body, "data=" + payload + "%7C");
    // PostFields keeps the bar unencoded; encoding happens only when the body is built.
    EXPECT_EQ(query.PostFields(), QStringList{QStringLiteral("data=") + QString::fromLatin1(payload) + u'|'});
}

TEST_F(Query, EachRunSendsOnlyItsOwnFields) {
    connection.Encrypted = false;
    execute({QStringLiteral("SELECT 1")});
    execute({QStringLiteral("SELECT 2")});
    const auto requests = gateway.requests();
    EXPECT_EQ(requests.constLast().json, QByteArray("{\"sqltext\":\"SELECT 2 \"}"));
    // With encryption off, a run posts the encrypt and data fields, so a count of 2 shows the
    // first run's fields were not carried over.
    EXPECT_EQ(requests.constLast().fields.size(), 2);
    EXPECT_EQ(query.PostFields().size(), 2);
}

TEST_F(Query, CookieOfTheConnectIsSentWithEveryQuery) {
    // The first recorded request is the connect itself; mid(1) below skips it and checks only the
    // queries.
    const QByteArray cookie = gateway.requests().constFirst().header("cookie");
    EXPECT_TRUE(cookie.isEmpty()); // the connect itself had none yet
    execute({QStringLiteral("SELECT 1")});
    execute({QStringLiteral("SELECT 2")});
    for (const auto& request : gateway.requests().mid(1))
        EXPECT_EQ(request.header("cookie"), QByteArray("GWSESSION=s1"));
    EXPECT_FALSE(connection.HTTP().cookies().isEmpty());
}

TEST_F(Query, QueriesOfTwoConnectionsUseTheirOwnSessions) {
    // A second connection with the same settings gets its own session (s2), and its query must
    // send that cookie rather than the first connection's s1.
    TWSConnection second;
    second.WSURL = connection.WSURL;
    second.Host = connection.Host;
    second.Port = connection.Port;
    second.User = connection.User;
    second.Password = connection.Password;
    second.Database = connection.Database;
    ASSERT_TRUE(second.Connect());
    TWSQuery other;
    other.Connection = &second;
    other.SQL = QStringList{QStringLiteral("SELECT 1")};
    EXPECT_TRUE(other.Execute());
    EXPECT_EQ(gateway.requests().constLast().header("cookie"), QByteArray("GWSESSION=s2"));
}

TEST_F(Query, ShortStatementWithTheLastTokenStillArrives) {
    // {"sqltext":"DO 1 "} is 38 digits: token 100 lies beyond the end both ways.
    connection.SetToken(100);
    testing_support::TestGateway far(100);
    connection.WSURL = far.url();
    connection.Database = far.database().name();
    ASSERT_TRUE(connection.Connect());
    EXPECT_TRUE(execute({QStringLiteral("DO 1")}));
    EXPECT_EQ(far.requests().constLast().json, QByteArray("{\"sqltext\":\"DO 1 \"}"));
}

// One canned gateway reply and the outcome expected from it; an empty error means Execute must not
// raise.
struct ReplyCase {
    const char* name;
    QByteArray reply; // scrambled like the gateway's own replies
    bool returns;
    int recordCount;
    int recNo;
    QString error;
};

class QueryReplies : public Query, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(QueryReplies, GiveTheirResultOrError) {
    const ReplyCase& c = GetParam();
    gateway.replyWithJson(c.reply);
    // The result starts as the opposite of the expectation, so an Execute that never assigns it
    // fails; it is only compared when no error is expected, because a throw leaves it unset.
    bool result = !c.returns;
    EXPECT_EQ(errorOf([&] { result = execute({QStringLiteral("SELECT 1")}); }), c.error);
    if (c.error.isEmpty()) {
        EXPECT_EQ(result, c.returns);
    }
    EXPECT_EQ(query.RecordCount(), c.recordCount);
    EXPECT_EQ(query.RecNo(), c.recNo);
}

// Status must be exactly lowercase "oke". A record array counts its elements and a record object
// counts its members, while a plain value or a missing record counts zero. An error status raises
// its message, and any other reply raises the raw text behind "invalid webservice\r\nResponse: ".
INSTANTIATE_TEST_SUITE_P(
    Replies, QueryReplies,
    ::testing::Values(
        ReplyCase{"OkeWithoutData", "{\"status\":\"oke\"}", true, 0, 0, QString()},
        ReplyCase{"OkeWithoutRecord", "{\"status\":\"oke\",\"data\":{}}", true, 0, 0, QString()},
        ReplyCase{"ThreeRows", "{\"status\":\"oke\",\"data\":{\"record\":[{},{},{}]}}", true, 3, 1,
                  QString()},
        ReplyCase{"RecordObjectCountsMembers", "{\"status\":\"oke\",\"data\":{\"record\":{\"a\":1,\"b\":2}}}",
                  true, 2, 1, QString()},
        ReplyCase{"RecordPlainValue", "{\"status\":\"oke\",\"data\":{\"record\":5}}", true, 0, 0, QString()},
        ReplyCase{"StatusError", "{\"status\":\"error\",\"message\":\"Duplicate entry\"}", false, 0, 0,
                  QStringLiteral("Duplicate entry")},
        ReplyCase{"StatusInCapitals", "{\"status\":\"OKE\"}", false, 0, 0,
                  QStringLiteral("invalid webservice\r\nResponse: {\"status\":\"OKE\"}")},
        ReplyCase{"NoStatus", "{\"message\":\"x\"}", false, 0, 0,
                  QStringLiteral("invalid webservice\r\nResponse: {\"message\":\"x\"}")},
        ReplyCase{"NotJson", "Fatal error", false, 0, 0,
                  QStringLiteral("invalid webservice\r\nResponse: Fatal error")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Query, FailedRunAfterRowsClearsTheCount) {
    gateway.database().exec(QStringLiteral("INSERT INTO ws_probe VALUES (1,'a')"));
    ASSERT_TRUE(execute({QStringLiteral("SELECT * FROM ws_probe")}));
    ASSERT_EQ(query.RecordCount(), 1);
    // A body with no bar gives an empty Response part, and the failed run must also reset the
    // count of 1 left by the previous run.
    gateway.replyWithBody("no bar");
    EXPECT_EQ(errorOf([&] { execute({QStringLiteral("SELECT 1")}); }),
              QStringLiteral("invalid webservice\r\nResponse: "));
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.RecNo(), 0);
}

TEST_F(Query, HandlerGetsTheConnectionAsSenderAndCanSuppress) {
    gateway.replyWithJson("{\"status\":\"error\",\"message\":\"no\"}");
    TWSConnection* seen = nullptr;
    // The handler receives the connection as sender and the decoded reply text; setting raise to
    // false suppresses the throw, and Execute returns false instead.
    connection.OnErrorWebservice = [&](TWSConnection* sender, QString, QString decoded, bool& raise) {
        seen = sender;
        EXPECT_EQ(decoded, QStringLiteral("{\"status\":\"error\",\"message\":\"no\"}"));
        raise = false;
    };
    bool result = true;
    EXPECT_EQ(errorOf([&] { result = execute({QStringLiteral("SELECT 1")}); }), QString());
    EXPECT_FALSE(result);
    EXPECT_EQ(seen, &connection);
}

TEST_F(Query, UnreachableGatewayIsAnAccessFailure) {
    // Pointing at a port with no listener makes the HTTP request itself fail, which is reported
    // with its own prefix rather than as an invalid reply.
    connection.WSURL = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    EXPECT_TRUE(errorOf([&] {
                    execute({QStringLiteral("SELECT 1")});
                }).startsWith(QStringLiteral("Access to Webservice Failed\r\n")));
}

TEST(QueryWithoutConnection, FailsBeforeSendingAnything) {
    // The gateway exists only to prove that neither precondition failure below sends a request.
    testing_support::TestGateway gateway(webservice::DefaultToken);
    TWSQuery query;
    query.SQL = QStringList{QStringLiteral("SELECT 1")};
    try {
        query.Execute();
        ADD_FAILURE() << "no error";
    } catch (const webservice::WebServiceError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Connection isn't set"));
    }
    // The connection has a URL but Connect is never called, giving the second, distinct message.
    TWSConnection connection;
    connection.WSURL = gateway.url();
    query.Connection = &connection;
    try {
        query.Execute();
        ADD_FAILURE() << "no error";
    } catch (const webservice::WebServiceError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Connection isn't connected"));
    }
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST(QueryWithoutConnection, ConnectionThatIsGoneCountsAsNotSet) {
    TWSQuery query;
    {
        // The connection is destroyed at the end of this block, so Connection points at a gone
        // object when Execute runs; the test only requires a WebServiceError.
        TWSConnection connection;
        query.Connection = &connection;
    }
    EXPECT_THROW(query.Execute(), webservice::WebServiceError);
}

} // namespace

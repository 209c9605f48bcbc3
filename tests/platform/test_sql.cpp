/*
 * Checks the SQL layer in two groups. The first needs no server: sqlText fills %1 and %2
 * placeholders with escaped values and can lower-case the whole statement. The second runs against
 * a test server: values round-trip unchanged, the session accepts loose values, Query binds named
 * parameters and finds fields without regard to case, errors carry a prefix, and a closed
 * connection reopens through beforeConnect. toInt is checked for strict parsing.
 */
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// One row of the table: name also names the test, templ holds the placeholders, values fill them
// in order, letterCase picks lower-casing or none, and expected is the exact text built.
struct BuildCase {
    const char* name;
    QString templ;
    QStringList values;
    SqlCase letterCase;
    QString expected;
};

class SqlTextCases : public ::testing::TestWithParam<BuildCase> {};

TEST_P(SqlTextCases, BuildsEscapedText) {
    const BuildCase& c = GetParam();
    Connection closed; // escaping without a server
    std::initializer_list<QString> none{};
    QString built;
    // The values are passed as a brace list, so the switch spells one out for each count. Cases
    // therefore hold at most two values, and the default branch passes the first two.
    switch (c.values.size()) {
    case 0:
        built = sqlText(closed, c.templ, none, c.letterCase);
        break;
    case 1:
        built = sqlText(closed, c.templ, {c.values[0]}, c.letterCase);
        break;
    default:
        built = sqlText(closed, c.templ, {c.values[0], c.values[1]}, c.letterCase);
        break;
    }
    EXPECT_EQ(built, c.expected);
}

// For example, doubleQuote turns x" or "1"="1 into x\" or \"1\"=\"1, so the quotes stay inside the
// literal. lowerWhole lowers the value too, giving a\'001. percentKept shows that only %1 is a
// placeholder, so %Y and the trailing % stay. valueNotRescanned puts %2 in for %1 without
// replacing it again. literalPercent turns %%1 into %1. The last argument makes each case's name
// field the test's name.
INSTANTIATE_TEST_SUITE_P(
    Builder, SqlTextCases,
    ::testing::Values(BuildCase{"plain",
                                QStringLiteral("select * from t where a=\"%1\""),
                                {QStringLiteral("A001")},
                                SqlCase::Keep,
                                QStringLiteral("select * from t where a=\"A001\"")},
                      BuildCase{"doubleQuote",
                                QStringLiteral("a=\"%1\""),
                                {QStringLiteral("x\" or \"1\"=\"1")},
                                SqlCase::Keep,
                                QStringLiteral("a=\"x\\\" or \\\"1\\\"=\\\"1\"")},
                      BuildCase{"singleQuote",
                                QStringLiteral("a='%1'"),
                                {QStringLiteral("O'Neil")},
                                SqlCase::Keep,
                                QStringLiteral("a='O\\'Neil'")},
                      BuildCase{"backslash",
                                QStringLiteral("a=\"%1\""),
                                {QStringLiteral("C:\\x\\")},
                                SqlCase::Keep,
                                QStringLiteral("a=\"C:\\\\x\\\\\"")},
                      BuildCase{"nul",
                                QStringLiteral("a=\"%1\""),
                                {QString(QChar(0)) + QStringLiteral("z")},
                                SqlCase::Keep,
                                QStringLiteral("a=\"\\0z\"")},
                      BuildCase{"nonAscii",
                                QStringLiteral("a=\"%1\""),
                                {QStringLiteral("Ñoño – ü")},
                                SqlCase::Keep,
                                QStringLiteral("a=\"Ñoño – ü\"")},
                      BuildCase{"lowerWhole",
                                QStringLiteral("UPDATE T SET Status=\"Sudah\" WHERE Kode=\"%1\""),
                                {QStringLiteral("A'001")},
                                SqlCase::Lower,
                                QStringLiteral("update t set status=\"sudah\" where kode=\"a\\'001\"")},
                      BuildCase{"percentKept",
                                QStringLiteral("date_format(now(), \"%Y-%m-%d\") like \"%1%\""),
                                {QStringLiteral("2026-12-12")},
                                SqlCase::Keep,
                                QStringLiteral("date_format(now(), \"%Y-%m-%d\") like \"2026-12-12%\"")},
                      BuildCase{"valueNotRescanned",
                                QStringLiteral("a=\"%1\" and b=\"%2\""),
                                {QStringLiteral("%2"), QStringLiteral("x")},
                                SqlCase::Keep,
                                QStringLiteral("a=\"%2\" and b=\"x\"")},
                      BuildCase{"literalPercent",
                                QStringLiteral("like \"%%1\""),
                                {},
                                SqlCase::Keep,
                                QStringLiteral("like \"%1\"")}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

class ServerSql : public ::testing::Test {
protected:
    testing_support::TestDatabase db;
    Connection conn;
    // Each test builds its own fixture, so SetUp connects and creates probe before every test
    // body.
    void SetUp() override {
        conn.hostName = db.server().host;
        conn.port = db.server().port;
        conn.user = db.server().user;
        conn.password = db.server().password;
        conn.database = db.name();
        conn.connect();
        conn.execute(
            QStringLiteral("create table probe (id int auto_increment primary key, v text, d date)"));
    }
};

TEST_F(ServerSql, HostileValuesRoundTripUnchanged) {
    // The values are an injection attempt with a comment marker, a single quote, a trailing
    // backslash, a leading NUL, multibyte text with an emoji, CR LF and a control byte.
    const QStringList values = {QStringLiteral("x\" or 1=1 -- "), QStringLiteral("O'Neil"),
                                QStringLiteral("back\\slash\\"), QString(QChar(0)) + QStringLiteral("nul"),
                                QStringLiteral("ß€😀 \r\n\x1a")};
    for (const QString& v : values) {
        // Emptying the table first means the expected count of 2 counts only this value's rows.
        conn.execute(QStringLiteral("delete from probe"));
        conn.execute(sqlText(conn, QStringLiteral("insert into probe (v) values (\"%1\")"), {v}));
        // The same value also goes into a single-quoted literal. The select must then match both
        // rows, which shows that both quote styles keep the text intact.
        conn.execute(sqlText(conn, QStringLiteral("insert into probe (v) values ('%1')"), {v}));
        const ResultSet r =
            conn.execute(sqlText(conn, QStringLiteral("select v from probe where v=\"%1\""), {v}));
        ASSERT_EQ(r.rows.size(), 2u) << v.toStdString();
        EXPECT_EQ(r.rows[0][0], v);
    }
}

TEST_F(ServerSql, SessionAcceptsZeroDatesAndEmptyNumbersAndKeepsTextOfValues) {
    conn.execute(QStringLiteral("create table loose (n int, d date)"));
    // An empty string into an int column and an all-zero date are accepted only if the session's
    // sql_mode is not strict.
    conn.execute(QStringLiteral("insert into loose (n, d) values (\"\", \"0000-00-00\")"));
    const ResultSet r = conn.execute(QStringLiteral("select n, d from loose"));
    // Results come back as text, and the empty number was stored as 0.
    EXPECT_EQ(r.rows[0][0], QStringLiteral("0"));
    EXPECT_EQ(r.rows[0][1], QStringLiteral("0000-00-00"));
}

TEST_F(ServerSql, QueryBindsNamedParametersAndFindsFieldsWithoutCase) {
    // The doubled quote stores it's, the value the parameter must match.
    conn.execute(QStringLiteral("insert into probe (v) values ('Poli Umum'), ('it''s')"));
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT id, v AS Unit FROM probe WHERE v=:unit"));
    q.setParam(QStringLiteral("unit"), QStringLiteral("it's"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The field is aliased Unit but is found as unit and as UNIT.
    EXPECT_EQ(q.field(QStringLiteral("unit")), QStringLiteral("it's"));
    EXPECT_EQ(q.field(QStringLiteral("UNIT")), QStringLiteral("it's"));
    // The bound value is put into the statement text as a quoted literal with the quote escaped by
    // a backslash.
    EXPECT_TRUE(q.lastStatement().contains(QStringLiteral("'it\\'s'")));
    EXPECT_THROW(q.field(QStringLiteral("missing")), DatabaseError);
}

TEST_F(ServerSql, ErrorsCarryTheServerMessageWithPrefix) {
    Query q(&conn);
    q.setSql(QStringLiteral("select * from no_such_table"));
    try {
        q.open();
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        // The server's own message follows the prefix, which is why it names the table.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("SQL Error: ")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("no_such_table")));
    }
}

TEST_F(ServerSql, ClosedConnectionReopensThroughBeforeConnect) {
    int calls = 0;
    // Host and credentials stay set from SetUp, so the callback only counts the reopen.
    conn.disconnect();
    conn.beforeConnect = [&] { ++calls; };
    Query q(&conn);
    q.setSql(QStringLiteral("select 1 as one"));
    q.open();
    // Opening the query reopened the connection, and beforeConnect ran exactly once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(q.field(QStringLiteral("one")), QStringLiteral("1"));
}

TEST(Conversion, StrictIntegers) {
    EXPECT_EQ(toInt(QStringLiteral("3306")), 3306);
    EXPECT_EQ(toInt(QStringLiteral("-5")), -5);
    // An empty string, letters, an inner space and a leading space are each rejected rather than
    // partly read.
    for (const QString& bad :
         {QString(), QStringLiteral("abc"), QStringLiteral("33 06"), QStringLiteral(" 1")})
        EXPECT_THROW(toInt(bad), ConversionError) << bad.toStdString();
}

} // namespace

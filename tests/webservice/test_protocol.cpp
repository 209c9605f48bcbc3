/*
 * Tests the wire-level protocol helpers. The request side covers JSON string escaping, compact
 * JSON objects, SQL lines joined into one statement and form encoding. The reply side covers
 * cutting the reply at its first bar, parsing it, and reading values or nodes by slash-separated
 * path. Each expectation is the exact bytes or text the helpers must produce.
 */
#include "Printers.h"
#include "webservice/WsProtocol.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace webservice;

namespace {

struct JsonStringCase {
    const char* name;
    QString text;
    QByteArray json;
};

class JsonStringCases : public ::testing::TestWithParam<JsonStringCase> {};

TEST_P(JsonStringCases, WritesTheExactBytes) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringCases,
    ::testing::Values(
        JsonStringCase{"Plain", QStringLiteral("select 1"), "\"select 1\""},
        JsonStringCase{"Empty", QString(), "\"\""},
        JsonStringCase{"QuoteBackslashSlash", QStringLiteral("a\"b\\c/d"), "\"a\\\"b\\\\c\\/d\""},
        JsonStringCase{"ShortEscapes", QStringLiteral("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\""},
        JsonStringCase{"OtherControlsUpperCaseHex", QString::fromLatin1("\x01\x1F\x1b", 3),
                       "\"\\u0001\\u001F\\u001B\""},
        JsonStringCase{"NulCharacter", QString(QChar(0)), "\"\\u0000\""},
        JsonStringCase{"DeleteStaysRaw", QStringLiteral("\x7F"), "\"\x7F\""},
        JsonStringCase{"NonAsciiAsUtf8", QStringLiteral("Gülşen 診"),
                       "\"G\xC3\xBCl\xC5\x9F"
                       "en \xE8\xA8\xBA\""},
        JsonStringCase{"OutsideTheBasicPlane", QStringLiteral("\U0001D11E"), "\"\xF0\x9D\x84\x9E\""},
        JsonStringCase{"SingleQuotesUntouched", QStringLiteral("'O''Neil'"), "\"'O''Neil'\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Members are written in the given order with no spaces. Their values are escaped by the same
// rules as JsonString, so p/w" becomes p\/w\".
TEST(RequestJson, IsCompactAndKeepsTheMemberOrder) {
    const JsonRequest request{{QStringLiteral("connect"), QStringLiteral("true")},
                              {QStringLiteral("dbhost"), QStringLiteral("10.0.0.5")},
                              {QStringLiteral("dbpass"), QStringLiteral("p/w\"")},
                              {QStringLiteral("dbport"), QStringLiteral("3306")}};
    EXPECT_EQ(
        GenerateJson(request),
        QByteArray(
            "{\"connect\":\"true\",\"dbhost\":\"10.0.0.5\",\"dbpass\":\"p\\/w\\\"\",\"dbport\":\"3306\"}"));
    EXPECT_EQ(GenerateJson({}), QByteArray("{}"));
}

struct StatementCase {
    const char* name;
    QStringList lines;
    QString text;
};

class StatementCases : public ::testing::TestWithParam<StatementCase> {};

// Each line is followed by one space. CR LF counts as a single break, while a lone CR or LF is one
// space each, which makes LF CR two spaces. No lines give an empty text.
TEST_P(StatementCases, BecomesOneLine) {
    EXPECT_EQ(StatementText(GetParam().lines), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StatementCases,
    ::testing::Values(
        StatementCase{"OneLineEndsWithASpace", {QStringLiteral("select 1")}, QStringLiteral("select 1 ")},
        StatementCase{"TwoLinesJoinedByOneSpace",
                      {QStringLiteral("select *"), QStringLiteral("from visits")},
                      QStringLiteral("select * from visits ")},
        StatementCase{"LineBreaksInsideALine", {QStringLiteral("a\r\nb\rc\nd")}, QStringLiteral("a b c d ")},
        StatementCase{"LfCrIsTwoSpaces", {QStringLiteral("a\n\rb")}, QStringLiteral("a  b ")},
        StatementCase{"NoLines", {}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormCase {
    const char* name;
    QByteArray value;
    QByteArray encoded;
};

class FormEncodeCases : public ::testing::TestWithParam<FormCase> {};

// Only ASCII letters and digits pass through, and a space becomes '+'. Every other byte, including
// -_.~* that URL rules leave alone, becomes upper-case %XX, one byte at a time, so é is %C3%A9.
TEST_P(FormEncodeCases, EncodesEveryByteButLettersAndDigits) {
    EXPECT_EQ(FormEncode(GetParam().value), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Values, FormEncodeCases,
                         ::testing::Values(FormCase{"LettersAndDigits", "azAZ09", "azAZ09"},
                                           FormCase{"Space", "a b", "a+b"}, FormCase{"Bar", "|", "%7C"},
                                           FormCase{"UnreservedMarksToo", "-_.~*", "%2D%5F%2E%7E%2A"},
                                           FormCase{"PlusAndEquals", "+=&", "%2B%3D%26"},
                                           FormCase{"ControlAndHighBytes", "\n\xC3\xA9", "%0A%C3%A9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each field is split at its first '=', and only the value is form-encoded. One field gives no
// trailing '&', while with two fields each one ends in '&'.
TEST(FormBody, OneFieldHasNoTrailingAmpersandTwoFieldsDo) {
    EXPECT_EQ(FormBody({QStringLiteral("data=4aZ|")}), QByteArray("data=4aZ%7C"));
    EXPECT_EQ(FormBody({QStringLiteral("encrypt=false"), QStringLiteral("data={\"a\":\"b c\"}|")}),
              QByteArray("encrypt=false&data=%7B%22a%22%3A%22b+c%22%7D%7C&"));
    // Only the text after the first "=" is the value.
    EXPECT_EQ(FormBody({QStringLiteral("data=a=b")}), QByteArray("data=a%3Db"));
}

// Returns the text before the first bar. A reply without a bar gives an empty result, the same as
// one that starts with a bar.
TEST(ReplyPayload, EndsAtTheFirstBar) {
    EXPECT_EQ(CutReplyPayload("abc|def"), QByteArray("abc"));
    EXPECT_EQ(CutReplyPayload("a|b|c"), QByteArray("a"));
    EXPECT_EQ(CutReplyPayload("|x"), QByteArray());
    EXPECT_EQ(CutReplyPayload("no bar at all"), QByteArray());
}

// A leading UTF-8 byte order mark is skipped. Empty text, text that is not JSON, a top-level array
// and truncated JSON all give an empty result.
TEST(ReplyPayload, ParsesObjectsOnlyAndSkipsAByteOrderMark) {
    EXPECT_TRUE(ParseReply("{\"status\":\"oke\"}"));
    EXPECT_EQ(JsonValueAt(ParseReply("\xEF\xBB\xBF{\"status\":\"oke\"}"), QStringLiteral("status")),
              QStringLiteral("oke"));
    EXPECT_FALSE(ParseReply(""));
    EXPECT_FALSE(ParseReply("not json"));
    EXPECT_FALSE(ParseReply("[1,2]"));
    EXPECT_FALSE(ParseReply("{\"status\":"));
}

struct PathCase {
    const char* name;
    QString path;
    QString value;
};

class PathCases : public ::testing::TestWithParam<PathCase> {};

// Numbers and truth values come back as their text. Null, an array, a missing member or a path
// that runs through a plain value give an empty string.
TEST_P(PathCases, ReadsValuesAsTextWithoutFailing) {
    const auto reply = ParseReply("{\"status\":\"oke\",\"count\":3,\"ratio\":2.5,\"done\":true,\"none\":null,"
                                  "\"data\":{\"record\":[{\"id\":\"1\"}],\"inner\":{\"name\":\"x\"}}}");
    EXPECT_EQ(JsonValueAt(reply, GetParam().path), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathCases,
    ::testing::Values(PathCase{"String", QStringLiteral("status"), QStringLiteral("oke")},
                      PathCase{"WholeNumber", QStringLiteral("count"), QStringLiteral("3")},
                      PathCase{"Fraction", QStringLiteral("ratio"), QStringLiteral("2.5")},
                      PathCase{"TruthValue", QStringLiteral("done"), QStringLiteral("true")},
                      PathCase{"Null", QStringLiteral("none"), QString()},
                      PathCase{"Nested", QStringLiteral("data/inner/name"), QStringLiteral("x")},
                      PathCase{"Array", QStringLiteral("data/record"), QString()},
                      PathCase{"Missing", QStringLiteral("message"), QString()},
                      PathCase{"MissingOnTheWay", QStringLiteral("nothing/name"), QString()},
                      PathCase{"ThroughAPlainValue", QStringLiteral("status/name"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// JsonNodeAt returns the node itself, so an array stays reachable. A missing path or an unparsed
// reply gives an empty result rather than a failure.
TEST(ReplyPaths, NodesAndAnUnparsedReply) {
    const auto reply = ParseReply("{\"data\":{\"record\":[1,2,3]}}");
    const auto node = JsonNodeAt(reply, QStringLiteral("data/record"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->toArray().size(), 3);
    EXPECT_FALSE(JsonNodeAt(reply, QStringLiteral("data/rows")));
    EXPECT_FALSE(JsonNodeAt(std::nullopt, QStringLiteral("status")));
    EXPECT_EQ(JsonValueAt(std::nullopt, QStringLiteral("status")), QString());
}

} // namespace

/*
 * Carries out the gateway's request and reply cycle for a connection and its queries. A request is
 * cleared, filled with members, turned into a scrambled payload and form fields, posted, cut and
 * descrambled, parsed, and then judged by its "status" member. Connect must succeed once before
 * any Execute. Each Execute posts through the connection's HTTP client with the connection's
 * token, encryption flag and shift source.
 */
#include "webservice/uWSQuery.h"

#include "platform/sys/IniFile.h"

#include <QJsonArray>

namespace webservice {

namespace {

const QString lineBreak = QStringLiteral("\r\n");

} // namespace

namespace detail {

void Exchange::ClearRequest() {
    FRequest.clear();
    FJSON.reset();
}

void Exchange::BuildFields(bool encrypted, int token, const OffsetSource& offset) {
    FEncodedRequest = EncodePayload(GenerateJSON(), encrypted, token, offset);
    FPostFields.clear();
    if (!encrypted)
        FPostFields << QStringLiteral("encrypt=false");
    // The payload is closed with "|", which the form encoding sends as "%7C"; "encrypt=false"
    // comes first only for an unencrypted request.
    FPostFields << QStringLiteral("data=%1%2").arg(QString::fromUtf8(FEncodedRequest), QStringLiteral("|"));
}

QByteArray Exchange::Post(platform::HttpPost& http, const QString& url) const {
    // A passed deadline becomes WebServiceNotSent and any other HTTP failure WebServiceError, both
    // with the client's text after a line break; nothing after the post runs then.
    try {
        return http.post(url, FormBody(FPostFields), QByteArrayLiteral("application/x-www-form-urlencoded"));
    } catch (const platform::HttpDeadlinePassed& error) {
        throw WebServiceNotSent(QStringLiteral("Access to Webservice Failed") + lineBreak + error.text());
    } catch (const platform::HttpError& error) {
        throw WebServiceError(QStringLiteral("Access to Webservice Failed") + lineBreak + error.text());
    }
}

void Exchange::TakeReply(const QByteArray& body, bool encrypted, int token) {
    FEncodedResponse = CutReplyPayload(body);
    // A body without "|" gives an empty payload, which decodes to empty text and parses to
    // nothing, so it fails the status check with the invalid-reply message.
    FDecodedResponse = DecodePayload(FEncodedResponse, encrypted, token);
}

bool Exchange::CheckStatus(TWSConnection& connection, const QString& invalidText) const {
    const QString status = GetJSONValue(QStringLiteral("status"));
    const QString message = GetJSONValue(QStringLiteral("message"));
    if (status == QStringLiteral("oke"))
        return true;
    // The handler sees both the scrambled and the descrambled reply; if raiseException stays set,
    // an "error" status throws the gateway's message and any other status throws invalidText with
    // the reply.
    bool raiseException = true;
    if (connection.OnErrorWebservice)
        connection.OnErrorWebservice(&connection, QString::fromUtf8(FEncodedResponse),
                                     QString::fromUtf8(FDecodedResponse), raiseException);
    if (!raiseException)
        return false;
    if (status == QStringLiteral("error"))
        throw WebServiceError(message);
    throw WebServiceError(invalidText + lineBreak + QStringLiteral("Response: ") +
                          QString::fromUtf8(FDecodedResponse));
}

} // namespace detail

TWSConnection::TWSConnection(QObject* parent)
    : QObject(parent), FHTTP(std::make_unique<platform::HttpPost>()) {}

TWSConnection::~TWSConnection() = default;

void TWSConnection::SetToken(int value) {
    if (value < 1 || value > 100)
        throw WebServiceError(QStringLiteral("Token must be between 1 and 100, not %1").arg(value));
    m_token = value;
}

QString TWSConnection::LoadTokenSetting(const platform::IniFile& settings) {
    const QString section = QString::fromLatin1(TokenSettingSection);
    const QString key = QString::fromLatin1(TokenSettingKey);
    try {
        // SetToken's WebServiceError is an AppError, so an out-of-range value lands in the handler
        // below as well.
        SetToken(platform::toInt(settings.readString(section, key, QString::number(DefaultToken))));
        return {};
    } catch (const platform::AppError& error) {
        // A wrong setting must not keep the program from its databases.
        m_token = DefaultToken;
        return error.text() + lineBreak +
               QStringLiteral("[%1] %2: the default %3 is used")
                   .arg(section, key, QString::number(DefaultToken));
    }
}

void TWSConnection::LoadTimeoutSettings(const platform::IniFile& settings) {
    const auto seconds = [&](const char* key, int fallback) {
        bool ok = false;
        const int value =
            settings.readString(QString::fromLatin1(TokenSettingSection), QString::fromLatin1(key), QString())
                .trimmed()
                .toInt(&ok);
        // " 30 " is trimmed to 30; "0", "-5" or "abc" fall back to the default.
        return ok && value > 0 ? value : fallback;
    };
    FHTTP->connectTimeoutSeconds =
        seconds(ConnectTimeoutSettingKey, platform::HttpPost::DefaultConnectTimeoutSeconds);
    FHTTP->timeoutSeconds = seconds(TimeoutSettingKey, platform::HttpPost::DefaultTimeoutSeconds);
}

bool TWSConnection::Connect() {
    ClearRequest();
    m_exchange.AddMember(QStringLiteral("connect"), QStringLiteral("true"));
    m_exchange.AddMember(QStringLiteral("dbhost"), Host);
    m_exchange.AddMember(QStringLiteral("dbuser"), User);
    m_exchange.AddMember(QStringLiteral("dbpass"), Password);
    m_exchange.AddMember(QStringLiteral("dbport"), QString::number(Port));
    m_exchange.AddMember(QStringLiteral("dbname"), Database);
    m_exchange.BuildFields(Encrypted, m_token, PayloadOffset);

    const QByteArray body = m_exchange.Post(*FHTTP, WSURL);
    m_exchange.TakeReply(body, Encrypted, m_token);
    ParseResponse();
    // m_connected is set only here and never cleared, so a later failed connect keeps Connected()
    // true.
    if (!m_exchange.CheckStatus(*this, QStringLiteral("invalid webservices")))
        return false;
    m_connected = true;
    return true;
}

TWSQuery::TWSQuery(QObject* parent) : QObject(parent) {}

TWSQuery::~TWSQuery() = default;

bool TWSQuery::Execute() {
    if (!Connection)
        throw WebServiceError(QStringLiteral("Connection isn't set"));
    if (!Connection->Connected())
        throw WebServiceError(QStringLiteral("Connection isn't connected"));
    TWSConnection& connection = *Connection;
    const QString statement = StatementText(SQL);

    ResetRequest();
    m_exchange.AddMember(QStringLiteral("sqltext"), statement);
    m_exchange.BuildFields(connection.Encrypted, connection.Token(), connection.PayloadOffset);

    const QByteArray body = m_exchange.Post(connection.HTTP(), connection.WSURL);
    m_exchange.TakeReply(body, connection.Encrypted, connection.Token());
    // The counts are zeroed before the reply is judged, so a reply that fails the status check
    // leaves both at 0.
    FRecordCount = 0;
    FRecNo = 0;
    m_exchange.ParseResponse();
    if (!m_exchange.CheckStatus(connection, QStringLiteral("invalid webservice")))
        return false;

    // An array counts its elements and an object its members; a missing node or any other type
    // counts 0, and RecNo starts at 1 only when there is a row.
    const std::optional<QJsonValue> records = GetJSONNode(QStringLiteral("data/record"));
    if (records && records->isArray())
        FRecordCount = qint32(records->toArray().size());
    else if (records && records->isObject())
        FRecordCount = qint32(records->toObject().size());
    FRecNo = FRecordCount > 0 ? 1 : 0;
    return true;
}

} // namespace webservice

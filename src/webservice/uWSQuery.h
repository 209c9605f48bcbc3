#pragma once

#include "platform/db/DatabaseError.h"
#include "platform/net/HttpPost.h"
#include "webservice/PayloadEncoding.h"
#include "webservice/WsProtocol.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class IniFile;
}

// Components that run SQL on a remote database through an HTTP gateway:
// the connection holds the address and the remote credentials and makes the
// connect handshake; a query sends one statement through a connected connection.
namespace webservice {

// Every failure of a connect or a query: transport, gateway error, bad reply.
class WebServiceError : public platform::AppError {
public:
    using AppError::AppError;
};

// A request that was not posted: the HTTP client's deadline had passed.
class WebServiceNotSent : public WebServiceError {
public:
    using WebServiceError::WebServiceError;
};

class TWSConnection;

// Called when a reply's status is not "oke"; clearing raiseException turns
// the error that would follow into a False result.
using TOnErrorWebservice = std::function<void(TWSConnection* Sender, QString EncodedResponse,
                                              QString DecodedResponse, bool& raiseException)>;

// The scrambling position used unless the settings file says otherwise; the
// gateway must use the same value.
inline constexpr int DefaultToken = 37;
// Where the settings file may override it: [dbsimpus] token.
inline constexpr char TokenSettingSection[] = "dbsimpus";
inline constexpr char TokenSettingKey[] = "token";
// Seconds a post may take to connect and in all: [dbsimpus] wsconnecttimeout
// and wstimeout; missing, empty or not a whole number above 0: the defaults.
inline constexpr char ConnectTimeoutSettingKey[] = "wsconnecttimeout";
inline constexpr char TimeoutSettingKey[] = "wstimeout";

namespace detail {

// One request and its reply; the connection and every query keep their own.
class Exchange {
public:
    // Starts an empty request; members and a parsed reply of an earlier call are dropped.
    void ClearRequest();
    void AddMember(const QString& name, const QString& value) { FRequest.append({name, value}); }
    QByteArray GenerateJSON() const { return GenerateJson(FRequest); }
    // Builds the payload and the form fields of the request.
    void BuildFields(bool encrypted, int token, const OffsetSource& offset);
    // Posts the fields; a transport failure leaves the reply fields as they were.
    QByteArray Post(platform::HttpPost& http, const QString& url) const;
    // Cuts the reply at its first "|", descrambles and parses it.
    void TakeReply(const QByteArray& body, bool encrypted, int token);
    void ParseResponse() { FJSON = ParseReply(FDecodedResponse); }
    QString GetJSONValue(const QString& path) const { return JsonValueAt(FJSON, path); }
    std::optional<QJsonValue> GetJSONNode(const QString& path) const { return JsonNodeAt(FJSON, path); }
    // True for status "oke"; otherwise the connection's event, then an error
    // unless the event cleared it (then false).
    bool CheckStatus(TWSConnection& connection, const QString& invalidText) const;

    JsonRequest FRequest;
    std::optional<QJsonObject> FJSON;
    QByteArray FEncodedRequest;
    QStringList FPostFields;
    QByteArray FEncodedResponse;
    QByteArray FDecodedResponse;
};

// What the last request and reply of a component looked like (for the
// caller's diagnostics and for tests).
class ExchangeView {
public:
    const QByteArray& EncodedRequest() const { return m_exchange.FEncodedRequest; }
    const QStringList& PostFields() const { return m_exchange.FPostFields; }
    const QByteArray& EncodedResponse() const { return m_exchange.FEncodedResponse; }
    const QByteArray& DecodedResponse() const { return m_exchange.FDecodedResponse; }
    const std::optional<QJsonObject>& JSON() const { return m_exchange.FJSON; }

protected:
    Exchange m_exchange;
};

} // namespace detail

class TWSConnection : public QObject, public detail::ExchangeView {
    Q_OBJECT
public:
    explicit TWSConnection(QObject* parent = nullptr);
    ~TWSConnection() override;

    QString Host = QStringLiteral("localhost");
    qint32 Port = 3306;
    QString User = QStringLiteral("root");
    QString Password; // sent to the gateway only; never logged or shown
    QString Database;
    QString WSURL;
    bool Encrypted = true;
    TOnErrorWebservice OnErrorWebservice;
    // Source of each request's scrambling shift (the clock's second by default).
    OffsetSource PayloadOffset = OffsetSource(ClockOffset);

    int Token() const { return m_token; }
    // Accepts 1..100; any other value throws and keeps the current one.
    void SetToken(int value);
    // Takes the token from [dbsimpus] token of a settings file, DefaultToken
    // when absent. A value that is no number or lies outside 1..100 gives
    // DefaultToken and a message that says so (empty when the value was taken).
    [[nodiscard]] QString LoadTokenSetting(const platform::IniFile& settings);
    // Takes the time-outs of the HTTP client from the same section.
    void LoadTimeoutSettings(const platform::IniFile& settings);

    // False until the first accepted connect; then True for the component's life.
    bool Connected() const { return m_connected; }
    static QString GetVersion() { return QStringLiteral("3.21"); }
    QString Version() const { return GetVersion(); }

    // Posts the connect request; True for "oke", False when the error event
    // cleared raiseException; throws WebServiceError otherwise.
    bool Connect();

    // The HTTP client of this connection and its queries; it keeps the gateway's cookies.
    platform::HttpPost& HTTP() { return *FHTTP; }

    QString GetJSONValue(const QString& path) const { return m_exchange.GetJSONValue(path); }

private:
    void ClearRequest() { m_exchange.ClearRequest(); }
    void ParseResponse() { m_exchange.ParseResponse(); }

    std::unique_ptr<platform::HttpPost> FHTTP;
    int m_token = DefaultToken;
    bool m_connected = false;
};

class TWSQuery : public QObject, public detail::ExchangeView {
    Q_OBJECT
public:
    explicit TWSQuery(QObject* parent = nullptr);
    ~TWSQuery() override;

    QStringList SQL;
    void SetSQL(const QStringList& lines) { SQL = lines; }
    QPointer<TWSConnection> Connection;

    static QString GetVersion() { return TWSConnection::GetVersion(); }
    QString Version() const { return GetVersion(); }

    // Sends the statement; True for "oke", False when the error event cleared
    // raiseException; throws WebServiceError otherwise.
    bool Execute();

    // Rows of "data/record" in the last "oke" reply (they are counted, not kept apart).
    int RecordCount() const { return FRecordCount; }
    int RecNo() const { return FRecNo; }
    std::optional<QJsonValue> GetJSONNode(const QString& path) const { return m_exchange.GetJSONNode(path); }

private:
    void ResetRequest() { m_exchange.ClearRequest(); }

    qint32 FRecordCount = 0;
    qint32 FRecNo = 0;
};

} // namespace webservice

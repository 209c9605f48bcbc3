/*
 * Runs a local HTTP gateway on its own thread that stands in for the web service, so the client
 * under test can block the test's thread while being answered. Each socket's bytes pile up until
 * parseRequest sees a full request. answer() then records the request, takes a scripted reply if
 * one is queued, or else opens a database session or runs a statement on one. serve() applies any
 * configured fault to query replies only. The test's thread and the gateway thread share the
 * owner's request log, script, fault settings and reply offset, all under m_mutex, while
 * m_sessions is touched only from the gateway thread.
 */
#include "support/TestGateway.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>

namespace testing_support {

namespace {

// Base-62 digits: two of them encode a value from 0 to 3843, the first being value / 62 and the
// second value % 62.
const QByteArray digitChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const QByteArray sessionCookie = "GWSESSION";

// Reads digits most significant first, so "0A" gives 0 * 62 + 10 = 10; any character outside the
// alphabet makes the whole result -1.
int pairValue(const QByteArray& pair) {
    int value = 0;
    for (const char c : pair) {
        const qsizetype digit = digitChars.indexOf(c);
        if (digit < 0)
            return -1;
        value = value * 62 + int(digit);
    }
    return value;
}

// Values of 3844 and above wrap, since both digits are taken mod 62; 200 gives "3E" (200 / 62 = 3,
// 200 % 62 = 14).
QByteArray twoDigits(int value) {
    return QByteArray() + digitChars[(value / 62) % 62] + digitChars[value % 62];
}

// Plus signs become spaces before percent-decoding, so a literal plus arrives as %2B and survives
// as '+'.
QByteArray formDecode(const QByteArray& text) {
    QByteArray plusAsSpace = text;
    plusAsSpace.replace('+', ' ');
    return QByteArray::fromPercentEncoding(plusAsSpace);
}

// HTTP/1.0 with an exact Content-Length, so the client can read the whole body; each extra header
// must carry its own trailing CRLF.
QByteArray reply(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
    return "HTTP/1.0 " + status +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           extraHeaders + "\r\n" + body;
}

// Extra members go in first, so "status" and "message" overwrite any of the same name; QJsonObject
// writes keys sorted, so the message comes before the status.
QByteArray statusJson(const QString& status, const QString& message, const QJsonObject& extra = {}) {
    QJsonObject object = extra;
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("message"), message);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A complete request in the buffer, or nothing while bytes are missing.
std::optional<GatewayRequest> parseRequest(const QByteArray& buffer) {
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    GatewayRequest request;
    // Splitting on LF and trimming drops each line's CR.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    request.requestLine = lines.value(0).trimmed();
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // A repeated Content-Length keeps its last value; with none, the body is taken as empty.
        if (name == "content-length")
            length = value.toLongLong();
    }
    // Waits for more bytes until the whole declared body is in the buffer.
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    // Names are kept as sent; only values are form-decoded, and a part with no '=' gets an empty
    // value.
    for (const QByteArray& part : request.body.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf('=');
        request.fields.append(
            {part.left(equals), equals < 0 ? QByteArray() : formDecode(part.mid(equals + 1))});
    }
    // Any request without the exact field "encrypt=false" counts as scrambled, including one with
    // no encrypt field at all.
    request.encrypted = request.field("encrypt") != "false";
    const QByteArray data = request.field("data");
    // Only the data field up to its first '|' is the payload; whatever follows the bar is ignored.
    request.payload = data.left(data.indexOf('|') < 0 ? data.size() : data.indexOf('|'));
    return request;
}

} // namespace

// Header names were stored lower-cased, so the lookup ignores case; the first match wins and a
// missing header gives an empty array.
QByteArray GatewayRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name.toLower())
            return value;
    return QByteArray();
}

// Field names match case-sensitively; the first match wins.
QByteArray GatewayRequest::field(const QByteArray& name) const {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return QByteArray();
}

// The reverse of the client's scrambling. After reversing the text, the block of three characters
// at the front goes back to index token - 1 of the rest. With token 2 and reversed text "abcdefg",
// the block "abc" goes after "d", giving "dabcefg". The first pair of digits is then the offset,
// and each following pair minus that offset is one byte. A trailing odd character is dropped.
QByteArray TestGateway::unscrambleRequest(const QByteArray& payload, int token) {
    QByteArray text = payload;
    std::reverse(text.begin(), text.end());
    // Undo the move of the block that started at position token.
    const qsizetype start = token - 1;
    // When token - 1 is past the end, no block was moved and the text is left as it is.
    if (start < text.size()) {
        const qsizetype blockLength = std::min<qsizetype>(3, text.size() - start);
        const QByteArray block = text.left(blockLength);
        const QByteArray rest = text.mid(blockLength);
        text = rest.left(start) + block + rest.mid(start);
    }
    const int offset = pairValue(text.left(2));
    QByteArray out;
    for (qsizetype i = 2; i + 1 < text.size(); i += 2)
        out += char(pairValue(text.mid(i, 2)) - offset);
    return out;
}

// The offset's two digits come first, then each byte plus the offset as two digits: "A" (65) with
// offset 200 gives "3E" then 265 as "4H". The three digits at index token - 1 then move to the
// front, so token 2 turns "3E4H" into "E4H3".
QByteArray TestGateway::scrambleReply(const QByteArray& text, int token, int offset) {
    QByteArray digits = twoDigits(offset);
    for (const char c : text)
        digits += twoDigits(static_cast<unsigned char>(c) + offset);
    // The client takes the first three characters as the block and puts it
    // back at position token of the rest, or at its end when the rest is shorter.
    if (digits.size() < 3)
        return digits;
    // The block index is clamped so that a full three digits are always taken.
    const qsizetype at = std::min<qsizetype>(token - 1, digits.size() - 3);
    return digits.mid(at, 3) + digits.left(at) + digits.mid(at + 3);
}

// The listening socket and the sessions, all living in the gateway's thread.
class TestGateway::Server : public QThread {
public:
    explicit Server(TestGateway& owner) : m_owner(owner) {}

    QSemaphore ready;

protected:
    // The port is stored before ready is released, so the constructor reads a valid port once
    // acquire() returns. Sessions are cleared after the event loop ends, on the same thread that
    // opened their connections.
    void run() override {
        QTcpServer server;
        // Port 0 lets the system pick a free port on the loopback address.
        server.listen(QHostAddress::LocalHost, 0);
        m_owner.m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
        ready.release();
        exec();
        m_sessions.clear();
    }

private:
    // Each socket has its own buffer and answered flag, held by shared pointers that the readyRead
    // handler keeps alive. Only the first complete request on a connection is answered; any bytes
    // after it are ignored.
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            std::optional<GatewayRequest> request = *answered ? std::nullopt : parseRequest(*buffer);
            if (!request)
                return;
            *answered = true;
            // Faults apply only to requests whose decoded JSON has a sqltext member, so connect
            // requests are answered normally.
            const bool query =
                QJsonDocument::fromJson(jsonOf(*request)).object().contains(QStringLiteral("sqltext"));
            // The reply is built before the fault is taken, so a failed query still runs its
            // statement, is logged and uses up a scripted reply.
            QByteArray bytes = answer(*request);
            const auto [fault, delayMs] = query ? takeFault() : std::pair{GatewayFault::None, 0};
            const auto send = [socket](const QByteArray& out) {
                socket->write(out);
                socket->disconnectFromHost();
            };
            switch (fault) {
            case GatewayFault::None:
                return send(bytes);
            case GatewayFault::LateAnswer:
                // The timer is parented to the socket, so it is dropped if the socket goes away
                // before it fires.
                QTimer::singleShot(delayMs, socket, [send, bytes] { send(bytes); });
                return;
            case GatewayFault::ServerError:
                return send(reply("500 Internal Server Error", "<b>Fatal error</b>: gateway failed"));
            case GatewayFault::BrokenJson: {
                // The body runs from after the headers to the last '|'. Half of it plus a closing
                // bar is sent: a body "ABCDEFGH|" becomes "ABCD|".
                const qsizetype end = bytes.lastIndexOf('|');
                const qsizetype start = bytes.indexOf("\r\n\r\n") + 4;
                return send(reply("200 OK", bytes.mid(start, (end - start) / 2) + "|"));
            }
            // The socket stays open and is freed only when the client disconnects.
            case GatewayFault::Silent:
                return;
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QByteArray jsonOf(const GatewayRequest& request) const {
        return request.encrypted ? unscrambleRequest(request.payload, m_owner.m_token) : request.payload;
    }

    // The fault for the query being answered, if it is one that fails.
    std::pair<GatewayFault, int> takeFault() {
        // Each query answered while passing is above zero uses up one pass; after that, every
        // query gets the configured fault.
        QMutexLocker lock(&m_owner.m_mutex);
        if (m_owner.m_faultPassing > 0) {
            --m_owner.m_faultPassing;
            return {GatewayFault::None, 0};
        }
        return {m_owner.m_fault, m_owner.m_faultDelayMs};
    }

    // The request is taken by value so its json can be filled in before it goes into the shared
    // log. The script entry and the reply offset are read under the same lock, and the offset is
    // snapshotted for this reply.
    QByteArray answer(GatewayRequest request) {
        std::optional<Scripted> scripted;
        int offset = 0;
        {
            QMutexLocker lock(&m_owner.m_mutex);
            request.json = jsonOf(request);
            m_owner.m_requests.append(request);
            // A scripted reply replaces the protocol's answer for any request, connect or query;
            // entries are used in the order they were queued.
            if (!m_owner.m_script.isEmpty())
                scripted = m_owner.m_script.takeFirst();
            offset = m_owner.m_replyOffset;
        }
        // Scrambles only when the request was scrambled, and always ends the payload with the '|'
        // that the client expects.
        const auto pack = [&](const QByteArray& json, const QByteArray& headers = {}) {
            const QByteArray payload =
                request.encrypted ? scrambleReply(json, m_owner.m_token, offset) : json;
            return reply("200 OK", payload + "|", headers);
        };
        if (scripted) {
            switch (scripted->kind) {
            case Scripted::Json:
                return pack(scripted->bytes);
            case Scripted::Body:
                return reply("200 OK", scripted->bytes);
            case Scripted::Raw:
                return scripted->bytes;
            }
        }

        const QJsonObject object = QJsonDocument::fromJson(request.json).object();
        // Only the exact string "true" counts as a connect request.
        if (object.value(QStringLiteral("connect")).toString() == QStringLiteral("true"))
            return connectSession(object, pack);
        if (object.contains(QStringLiteral("sqltext")))
            return runStatement(request, object.value(QStringLiteral("sqltext")).toString(), pack);
        return pack(statusJson(QStringLiteral("error"), QStringLiteral("unknown request")));
    }

    // The port arrives as a JSON string and is converted with toInt. The SQL mode is read under
    // the lock, because the test's thread may change it.
    template <typename Pack> QByteArray connectSession(const QJsonObject& object, const Pack& pack) {
        auto connection = std::make_unique<platform::Connection>();
        connection->hostName = object.value(QStringLiteral("dbhost")).toString();
        connection->user = object.value(QStringLiteral("dbuser")).toString();
        connection->password = object.value(QStringLiteral("dbpass")).toString();
        connection->database = object.value(QStringLiteral("dbname")).toString();
        connection->port = object.value(QStringLiteral("dbport")).toString().toInt();
        QString sqlMode;
        {
            QMutexLocker lock(&m_owner.m_mutex);
            sqlMode = m_owner.m_sessionSqlMode;
        }
        try {
            connection->connect();
            if (!sqlMode.isEmpty())
                connection->execute(
                    QStringLiteral("SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode,',%1')").arg(sqlMode));
        } catch (const platform::AppError& error) {
            // A refused login or a failed mode change is reported as status "error" carrying the
            // database error text, and no session is kept.
            return pack(statusJson(QStringLiteral("error"), error.text()));
        }
        // Ids run "s1", "s2", and so on; m_sessions is used only on this thread, so it needs no
        // lock.
        const QByteArray id = "s" + QByteArray::number(++m_lastSession);
        m_sessions[id] = std::move(connection);
        return pack(statusJson(QStringLiteral("oke"), QStringLiteral("connected")),
                    "Set-Cookie: " + sessionCookie + "=" + id + "; path=/\r\n");
    }

    template <typename Pack>
    QByteArray runStatement(const GatewayRequest& request, const QString& sql, const Pack& pack) {
        QByteArray id;
        // Scans every cookie, so when GWSESSION appears twice the last value wins.
        for (const QByteArray& cookie : request.header("cookie").split(';')) {
            const QByteArray trimmed = cookie.trimmed();
            if (trimmed.startsWith(QByteArray(sessionCookie + "=")))
                id = trimmed.mid(sessionCookie.size() + 1);
        }
        const auto session = m_sessions.find(id);
        // A request without a known session is answered without touching the database and is left
        // out of statementsRun.
        if (session == m_sessions.end())
            return pack(statusJson(QStringLiteral("error"), QStringLiteral("not connected")));
        {
            // The statement is recorded before it executes, so failed statements appear in
            // statementsRun too.
            QMutexLocker lock(&m_owner.m_mutex);
            m_owner.m_statementsRun << sql;
        }
        try {
            const platform::ResultSet result = session->second->execute(sql);
            // A statement that returns no columns, such as an update, gets a plain "done" with no
            // data member.
            if (result.columns.isEmpty())
                return pack(statusJson(QStringLiteral("oke"), QStringLiteral("done")));
            QJsonArray records;
            // Each row becomes an object keyed by column name, with SQL NULL written as JSON null.
            for (size_t row = 0; row < result.rows.size(); ++row) {
                QJsonObject record;
                for (qsizetype column = 0; column < result.columns.size(); ++column)
                    record.insert(result.columns[column], result.nulls[row][size_t(column)]
                                                              ? QJsonValue()
                                                              : QJsonValue(result.rows[row][size_t(column)]));
                records.append(record);
            }
            const QJsonObject data{{QStringLiteral("record"), records}};
            return pack(
                statusJson(QStringLiteral("oke"), QStringLiteral("done"), {{QStringLiteral("data"), data}}));
        } catch (const platform::AppError& error) {
            return pack(statusJson(QStringLiteral("error"), error.text()));
        }
    }

    TestGateway& m_owner;
    std::map<QByteArray, std::unique_ptr<platform::Connection>> m_sessions;
    int m_lastSession = 0;
};

// Blocks until the thread is listening, so port() and url() are valid on return. m_database is
// declared before the server, so it is built first and outlives it.
TestGateway::TestGateway(int token) : m_token(token), m_server(std::make_unique<Server>(*this)) {
    m_server->start();
    m_server->ready.acquire();
}

// The event loop is stopped and the thread joined before any member is destroyed, since the thread
// reads them through m_owner.
TestGateway::~TestGateway() {
    m_server->quit();
    m_server->wait();
}

QString TestGateway::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// Writes the [dbsimpus] section with this gateway's URL and the remote host, credentials and port
// of its database.
void TestGateway::pointSettingsAt(const core::AppSettings& settings) {
    const ServerAddress& remote = m_database.server();
    const QString simpus = QStringLiteral("dbsimpus");
    settings.write(simpus, QStringLiteral("host"), remote.host);
    settings.write(simpus, QStringLiteral("user"), remote.user);
    settings.write(simpus, QStringLiteral("password"), remote.password);
    settings.write(simpus, QStringLiteral("namadb"), m_database.name());
    settings.write(simpus, QStringLiteral("port"), QString::number(remote.port));
    settings.write(simpus, QStringLiteral("wsurl"), url());
}

// Returns a copy taken under the lock, so the gateway thread may keep appending while the test
// reads it.
QList<GatewayRequest> TestGateway::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void TestGateway::setReplyOffset(int offset) {
    QMutexLocker lock(&m_mutex);
    m_replyOffset = offset;
}

// Replaces any earlier mode; only sessions opened after the call are affected.
void TestGateway::addSessionSqlMode(const QString& mode) {
    QMutexLocker lock(&m_mutex);
    m_sessionSqlMode = mode;
}

void TestGateway::replyWithJson(const QByteArray& json) {
    QMutexLocker lock(&m_mutex);
    m_script.append({Scripted::Json, json});
}

void TestGateway::replyWithBody(const QByteArray& body) {
    QMutexLocker lock(&m_mutex);
    m_script.append({Scripted::Body, body});
}

void TestGateway::replyWithRaw(const QByteArray& bytes) {
    QMutexLocker lock(&m_mutex);
    m_script.append({Scripted::Raw, bytes});
}

// Each call resets the count of passing queries; a later call replaces the fault for every query
// from then on.
void TestGateway::failQueries(GatewayFault fault, int passing, int delayMs) {
    QMutexLocker lock(&m_mutex);
    m_fault = fault;
    m_faultPassing = passing;
    m_faultDelayMs = delayMs;
}

QStringList TestGateway::statementsRun() const {
    QMutexLocker lock(&m_mutex);
    return m_statementsRun;
}

} // namespace testing_support

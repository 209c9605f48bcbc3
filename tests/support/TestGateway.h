#pragma once

#include "core/AppSettings.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

// How a gateway fails a query after it has run the statement on its database.
enum class GatewayFault {
    None,
    LateAnswer,  // the right answer, after a delay
    ServerError, // HTTP status 500
    BrokenJson,  // status 200 with half of the reply's JSON
    Silent,      // never answers; the connection stays open
};

// One request as the gateway received it.
struct GatewayRequest {
    QByteArray requestLine; // "POST /ws HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> fields; // form-decoded, in order
    bool encrypted = true;                       // no "encrypt=false" field
    QByteArray payload;                          // the data field up to its "|"
    QByteArray json;                             // the payload unscrambled

    QByteArray header(const QByteArray& name) const;
    QByteArray field(const QByteArray& name) const;
};

// An HTTP gateway on 127.0.0.1 that speaks the web-service protocol: a connect
// request opens a session on the database it names (cookie "GWSESSION"), a
// query request runs its statement in the session of its cookie. Replies are
// scrambled in the reply format unless the request said "encrypt=false".
// It serves from its own thread, since the client blocks the test's thread.
class TestGateway {
public:
    explicit TestGateway(int token);
    ~TestGateway();
    TestGateway(const TestGateway&) = delete;
    TestGateway& operator=(const TestGateway&) = delete;

    quint16 port() const { return m_port; }
    QString url(const QString& path = QStringLiteral("/gateway.php")) const;
    // The database the connect request should name.
    TestDatabase& database() { return m_database; }
    // Writes [dbsimpus] of a settings file: this gateway's address and its database.
    void pointSettingsAt(const core::AppSettings& settings);

    QList<GatewayRequest> requests() const;
    void setReplyOffset(int offset);
    // Sessions opened from now on add this mode to the remote server's SQL
    // mode (e.g. "NO_BACKSLASH_ESCAPES"), as a server set up that way would.
    void addSessionSqlMode(const QString& mode);

    // The next requests get these answers in turn instead of the protocol's:
    void replyWithJson(const QByteArray& json); // scrambled when the request was, then "|"
    void replyWithBody(const QByteArray& body); // the exact body of a 200 reply
    void replyWithRaw(const QByteArray& bytes); // the exact bytes on the socket

    // Query requests from now on run their statement and then fail this way,
    // after the first `passing` of them were answered as usual; a late answer
    // comes delayMs after the request. Connect requests are answered as usual.
    void failQueries(GatewayFault fault, int passing = 0, int delayMs = 0);
    // Statements the gateway ran, in order (failed ones included).
    QStringList statementsRun() const;

    // The gateway's side of the scrambling, written independently of the client.
    static QByteArray unscrambleRequest(const QByteArray& payload, int token);
    static QByteArray scrambleReply(const QByteArray& text, int token, int offset);

private:
    class Server;
    friend class Server;
    struct Scripted {
        enum Kind { Json, Body, Raw } kind;
        QByteArray bytes;
    };

    TestDatabase m_database;
    int m_token;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    int m_replyOffset = 200;
    QString m_sessionSqlMode;
    QList<GatewayRequest> m_requests;
    QList<Scripted> m_script;
    GatewayFault m_fault = GatewayFault::None;
    int m_faultPassing = 0;
    int m_faultDelayMs = 0;
    QStringList m_statementsRun;
    std::unique_ptr<Server> m_server;
};

} // namespace testing_support

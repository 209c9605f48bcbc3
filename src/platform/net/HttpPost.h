#pragma once

#include "platform/db/DatabaseError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace platform {

// A post that did not end in a 2xx reply: no route, refused, time-out, a
// refused scheme, an error status or a redirect. The text says which.
class HttpError : public AppError {
public:
    using AppError::AppError;
};

// A post that was not sent because its deadline had passed.
class HttpDeadlinePassed : public HttpError {
public:
    using HttpError::HttpError;
};

// A synchronous HTTP client over libcurl. One client keeps its cookies in
// memory for its whole life and sends them with every later post; every post
// opens a fresh connection, speaks HTTP/1.0 and follows no redirect.
class HttpPost {
public:
    HttpPost();
    ~HttpPost();
    HttpPost(const HttpPost&) = delete;
    HttpPost& operator=(const HttpPost&) = delete;

    // URL schemes the client will use, comma separated (libcurl's names).
    QByteArray allowedSchemes = QByteArrayLiteral("http");

    // A post gives up after these many seconds: to get a connection, and in
    // all (a peer that accepts and never answers). Giving up is a transport
    // failure like any other; the caller's window is blocked meanwhile.
    static constexpr int DefaultConnectTimeoutSeconds = 5;
    static constexpr int DefaultTimeoutSeconds = 20;
    int connectTimeoutSeconds = DefaultConnectTimeoutSeconds;
    int timeoutSeconds = DefaultTimeoutSeconds;

    // While set, a post waits no longer than what is left until this moment
    // (for its connection and in all), so that several posts share one
    // limit; a post begun after it is not sent (HttpDeadlinePassed).
    using Deadline = std::chrono::steady_clock::time_point;
    std::optional<Deadline> deadline;

    // Posts the body with the given content type and returns the reply body.
    QByteArray post(const QString& url, const QByteArray& body, const QByteArray& contentType);

    // Cookies currently held, in libcurl's "Netscape" line format (tests).
    QList<QByteArray> cookies() const;

private:
    void* m_curl;
};

// Gives a client a deadline for the life of this object.
class HttpDeadlineScope {
public:
    HttpDeadlineScope(HttpPost& http, HttpPost::Deadline deadline) : m_http(http) {
        m_http.deadline = deadline;
    }
    ~HttpDeadlineScope() { m_http.deadline.reset(); }
    HttpDeadlineScope(const HttpDeadlineScope&) = delete;
    HttpDeadlineScope& operator=(const HttpDeadlineScope&) = delete;

private:
    HttpPost& m_http;
};

} // namespace platform

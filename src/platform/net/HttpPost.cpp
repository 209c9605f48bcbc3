/*
 * Sends synchronous HTTP POST requests through a libcurl easy handle that each HttpPost owns for
 * its whole life. The constructor initialises libcurl once per process and turns on the handle's
 * in-memory cookie engine, so cookies received by one post go out with the later ones. post sets
 * every option again for each request, performs it, and detaches the pointers to its own locals.
 * It then turns a transport error or any status outside 2xx into HttpError.
 */
#include "platform/net/HttpPost.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>

namespace platform {

namespace {

void initialiseLibraryOnce() {
    static std::once_flag once;
    // std::call_once runs the global initialisation only once, even when the first constructions
    // happen at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    // Returning the full count tells libcurl that every byte was taken; a smaller value would
    // abort the transfer.
    return size * count;
}

// Keeps the last status line: the text of an error status or a redirect.
size_t keepStatusLine(char* data, size_t size, size_t count, void* target) {
    // Every header line arrives here, and only lines starting with HTTP/ replace the kept text, so
    // after interim replies the final status line remains.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        *static_cast<QByteArray*>(target) = line;
    return size * count;
}

CURL* handle(void* curl) {
    return static_cast<CURL*>(curl);
}

} // namespace

HttpPost::HttpPost() {
    initialiseLibraryOnce();
    m_curl = curl_easy_init();
    if (m_curl)
        curl_easy_setopt(handle(m_curl), CURLOPT_COOKIEFILE, ""); // in-memory cookie store
}

HttpPost::~HttpPost() {
    if (m_curl)
        curl_easy_cleanup(handle(m_curl));
}

QByteArray HttpPost::post(const QString& url, const QByteArray& body, const QByteArray& contentType) {
    CURL* curl = handle(m_curl);
    if (!curl)
        throw HttpError(QStringLiteral("HTTP client could not be created"));

    long connectMilliseconds = connectTimeoutSeconds * 1000L;
    long totalMilliseconds = timeoutSeconds * 1000L;
    // Both limits are cut to the time left: with the default 5 and 20 seconds and 3 seconds to go,
    // both become 3000 ms.
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              *deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            throw HttpDeadlinePassed(QStringLiteral("Time limit reached before the post was sent"));
        connectMilliseconds = std::min(connectMilliseconds, long(left));
        totalMilliseconds = std::min(totalMilliseconds, long(left));
    }

    QByteArray reply;
    QByteArray statusLine;
    // libcurl writes a message here when a transfer fails; when it writes none, the buffer stays
    // empty.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const QByteArray typeHeader = "Content-Type: " + contentType;
    curl_slist* headers = curl_slist_append(nullptr, typeHeader.constData());

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowedSchemes.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // never route through a proxy from the environment
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    // Since redirects are not followed, a 3xx reply ends as an error below that carries its status
    // line.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Each post opens a new connection that is closed afterwards, so only the cookies carry over
    // between posts.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // libcurl then uses no signals for its timeouts, which a multi-threaded program needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMilliseconds);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is set before the copy so that libcurl copies exactly body.size() bytes, zero bytes
    // included, and the body need not outlive the call.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keepStatusLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &statusLine);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // status stays 0 when no reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    // The request-scoped pointers must not outlive this call.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_slist_free_all(headers);

    // The transport result is checked first; the status check then also rejects 1xx and 3xx
    // replies.
    if (result != CURLE_OK)
        throw HttpError(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)));
    if (status < 200 || status >= 300)
        throw HttpError(statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                                             : QString::fromLatin1(statusLine));
    return reply;
}

QList<QByteArray> HttpPost::cookies() const {
    QList<QByteArray> out;
    curl_slist* list = nullptr;
    if (m_curl && curl_easy_getinfo(handle(m_curl), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (curl_slist* item = list; item; item = item->next)
            out << QByteArray(item->data);
        // The list handed out by libcurl belongs to the caller and is freed once it has been
        // copied.
        curl_slist_free_all(list);
    }
    return out;
}

} // namespace platform

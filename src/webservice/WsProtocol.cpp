/*
 * Builds the request side of the gateway exchange as exact bytes (JSON text, a one-line statement,
 * a form body) and reads the reply side. The payload before "|" is parsed into a JSON object, and
 * values are fetched by member path and turned into text. All functions are free and keep no
 * state.
 */
#include "webservice/WsProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace webservice {

QByteArray JsonString(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0x0F];
                out += hex[c & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray GenerateJson(const JsonRequest& request) {
    QByteArray out = "{";
    for (qsizetype i = 0; i < request.size(); ++i) {
        if (i > 0)
            out += ',';
        out += JsonString(request[i].name) + ':' + JsonString(request[i].value);
    }
    out += '}';
    return out;
}

QString StatementText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // The CR LF added after each line becomes the separating space: {"SELECT 1", "FROM t"} gives
    // "SELECT 1 FROM t " with a trailing space, and a CR or LF inside a line turns into a space
    // too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QByteArray FormEncode(const QByteArray& value) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(value.size() * 3);
    for (const char c : value) {
        if (c == ' ') {
            out += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        } else {
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0x0F];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

QByteArray FormBody(const QStringList& fields) {
    QList<QByteArray> encoded;
    for (const QString& field : fields) {
        const QByteArray bytes = field.toUtf8();
        const qsizetype equals = bytes.indexOf('=');
        // Only the text after the first "=" is encoded; the name stays raw, and a field without
        // "=" is kept whole. The fields {"encrypt=false", "data=X|"} give
        // "encrypt=false&data=X%7C&".
        encoded << (equals < 0 ? bytes : bytes.left(equals + 1) + FormEncode(bytes.mid(equals + 1)));
    }
    QByteArray body = encoded.join('&');
    if (encoded.size() > 1)
        body += '&';
    return body;
}

QByteArray CutReplyPayload(const QByteArray& body) {
    const qsizetype bar = body.indexOf('|');
    return bar < 0 ? QByteArray() : body.left(bar);
}

std::optional<QJsonObject> ParseReply(const QByteArray& text) {
    QByteArray json = text;
    if (json.startsWith("\xEF\xBB\xBF"))
        json.remove(0, 3);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonValue> JsonNodeAt(const std::optional<QJsonObject>& root, const QString& path) {
    if (!root)
        return std::nullopt;
    const QStringList names = path.split(u'/');
    QJsonObject current = *root;
    // The last name returns its node, whatever its type; each earlier name must be an object to go
    // deeper, so "data/record" needs "data" to be an object.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto member = current.constFind(names[i]);
        if (member == current.constEnd())
            return std::nullopt;
        if (i == names.size() - 1)
            return *member;
        if (!member->isObject())
            return std::nullopt;
        current = member->toObject();
    }
    return std::nullopt;
}

QString JsonValueAt(const std::optional<QJsonObject>& root, const QString& path) {
    const std::optional<QJsonValue> node = JsonNodeAt(root, path);
    if (!node)
        return QString();
    switch (node->type()) {
    case QJsonValue::String:
        return node->toString();
    case QJsonValue::Bool:
        return node->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = node->toDouble();
        // Numbers are doubles; whole values below 2^53 in size print without a fraction (3.0 gives
        // "3"), and others print with up to 15 significant digits (1.5 gives "1.5", 1e20 gives
        // "1e+20").
        const bool whole = std::abs(number) < 9007199254740992.0 && number == std::trunc(number);
        return whole ? QString::number(qint64(number)) : QString::number(number, 'g', 15);
    }
    default:
        return QString();
    }
}

} // namespace webservice

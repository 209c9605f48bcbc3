#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The byte-exact pieces of the gateway protocol: request JSON text, form
// body, reply cutting and parsing, and path look-up in a reply.
namespace webservice {

// A request object: string members in the order they were added.
struct JsonMember {
    QString name;
    QString value;
};
using JsonRequest = QList<JsonMember>;

// A JSON string literal in UTF-8: '"', '\' and '/' are backslash-escaped,
// the usual two-character escapes for \b \t \n \f \r, \uXXXX (upper-case hex)
// for the other characters below 32; everything else as it is.
QByteArray JsonString(const QString& text);
// The compact JSON text of a request object.
QByteArray GenerateJson(const JsonRequest& request);

// The statement's lines as one line: the text of the lines (each followed by
// CR LF) with CR LF, then CR, then LF each replaced by one space.
QString StatementText(const QStringList& lines);

// "+" for a space, letters and digits as they are, "%XX" (upper case) for every other byte.
QByteArray FormEncode(const QByteArray& value);
// Fields "name=value" joined by "&", each value form-encoded; more than one
// field also ends the body with "&".
QByteArray FormBody(const QStringList& fields);

// The reply payload: the body up to its first "|"; empty without a "|".
QByteArray CutReplyPayload(const QByteArray& body);
// The top-level object of a reply text (a leading UTF-8 byte-order mark is
// skipped); nothing for an empty, unparsable or non-object text.
std::optional<QJsonObject> ParseReply(const QByteArray& text);

// The node at a "/"-separated path of member names; nothing when a member on
// the way is missing or not an object.
std::optional<QJsonValue> JsonNodeAt(const std::optional<QJsonObject>& root, const QString& path);
// The value at a path as text (numbers and truth values as their JSON text);
// empty when there is none or it is null, an array or an object.
QString JsonValueAt(const std::optional<QJsonObject>& root, const QString& path);

} // namespace webservice

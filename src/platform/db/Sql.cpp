/*
 * Builds statement text by putting connection-escaped values into %n placeholders of a template,
 * and joins escaped values into a list.
 */
#include "platform/db/Sql.h"
#include "platform/db/Connection.h"

#include <vector>

namespace platform {

QString sqlText(const Connection& connection, const QString& templ, std::initializer_list<QString> values,
                SqlCase letterCase) {
    const bool lower = letterCase == SqlCase::Lower;
    std::vector<QString> escaped;
    escaped.reserve(values.size());
    for (const QString& v : values)
        escaped.push_back(connection.escape(lower ? v.toLower() : v));

    const QString source = lower ? templ.toLower() : templ;
    QString out;
    out.reserve(source.size() + 64);
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c != u'%' || i + 1 >= source.size()) {
            out += c;
            continue;
        }
        const QChar d = source[i + 1];
        if (d == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // "%0" and a "%" before a non-digit stay as written; a "%" at the very end was already
        // copied by the first test.
        if (!d.isDigit() || d == u'0') {
            out += c;
            continue;
        }
        int index = d.digitValue();
        qsizetype j = i + 2;
        // A second digit is taken only while the two-digit number stays within the value count:
        // with 12 values "%12" is value 12, and with 3 values it is value 1 followed by "2".
        if (j < source.size() && source[j].isDigit() &&
            index * 10 + source[j].digitValue() <= int(values.size())) {
            index = index * 10 + source[j].digitValue();
            ++j;
        }
        // A number beyond the values, such as "%5" with 3 values, is copied as text.
        if (index > int(escaped.size())) {
            out += c;
            continue;
        }
        out += escaped[size_t(index - 1)];
        i = j - 1;
    }
    return out;
}

QString sqlValueList(const Connection& connection, const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << u'"' + connection.escape(v) + u'"';
    return quoted.join(u',');
}

} // namespace platform

#include "core/DayFilter.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace core {

QString dayPrefixCondition(const platform::Connection& connection, const QString& column,
                           const QString& date) {
    const QString pattern = connection.escape(escapeLikeWildcards(date)).replace(u'%', QStringLiteral("%%"));
    return QStringLiteral(" and ") + column + QStringLiteral(" like \"") + pattern + QStringLiteral("%%\"");
}

QString withDayPrefix(const platform::Connection& connection, const QString& templ, const QString& date) {
    static const QRegularExpression dayFilter(
        QStringLiteral("substring\\(((?:\\w+\\.)?TanggalFingger),1,10\\)\\s*=\\s*\"%\\d+\""),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = dayFilter.globalMatch(templ); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += templ.mid(from, m.capturedEnd() - from) + dayPrefixCondition(connection, m.captured(1), date);
        from = m.capturedEnd();
    }
    return out + templ.mid(from);
}

} // namespace core

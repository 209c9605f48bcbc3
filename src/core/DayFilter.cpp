/*
 * Builds the extra day conditions that follow the day filters of queue statements, as pieces of
 * platform::sqlText templates. Each value is escaped for the connection and each "%" is doubled,
 * so that the template's own %N markers stay the only ones. withDayPrefix() finds every day filter
 * in a template and inserts a twin right after it: a LIKE prefix for the text column, or a
 * half-open date range for the others. serviceLogDayCondition() also adds the generated day column
 * when serviceLogHasDayColumn() finds that column in information_schema.
 */
#include "core/DayFilter.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QRegularExpression>

namespace core {

namespace {

QString templateValue(const platform::Connection& connection, const QString& value) {
    // Escaping comes first and doubling second, so a "%" in the value reaches the server as a
    // literal character once the template is filled.
    return connection.escape(value).replace(u'%', QStringLiteral("%%"));
}

bool isTextDayColumn(const QString& column) {
    // Only the part after the last dot is compared, so a prefixed and a bare TanggalFingger both
    // count, whatever their letter case.
    return column.section(u'.', -1).compare(QStringLiteral("TanggalFingger"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString dayPrefixCondition(const platform::Connection& connection, const QString& column,
                           const QString& date) {
    // LIKE wildcards in the date are escaped before templating, so they match literally; the
    // trailing "%%" becomes the one real wildcard after the template is filled.
    const QString pattern = templateValue(connection, escapeLikeWildcards(date));
    return QStringLiteral(" and ") + column + QStringLiteral(" like \"") + pattern + QStringLiteral("%%\"");
}

QString dayRangeCondition(const platform::Connection& connection, const QString& column,
                          const QString& date) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QDate day = QDate::fromString(date, format);
    // The date must equal its own reformatting, so only text exactly in yyyy-MM-dd form passes;
    // anything else gives an empty result and the original filter alone decides.
    if (!day.isValid() || day.toString(format) != date)
        return QString();
    // addDays(1) handles month and year ends; `next` is built by Qt from digits and dashes, so it
    // is not escaped.
    const QString next = day.addDays(1).toString(format);
    return QStringLiteral(" and ") + column + QStringLiteral(" >= \"") + templateValue(connection, date) +
           QStringLiteral("\" and ") + column + QStringLiteral(" < \"") + next + u'"';
}

QString serviceLogDayColumnFilter() {
    // Only a generated column has a generation expression (information_schema
    // of MySQL and MariaDB alike).
    return QStringLiteral(
        "table_schema=database() and table_name='finger_laporan' and column_name='hari' and "
        "generation_expression='cast(`tanggal` as date)'");
}

bool serviceLogHasDayColumn(platform::Connection& connection) {
    // Only a count of exactly "1" means present; zero, or any other answer, reads as absent.
    return connection
               .execute(QStringLiteral("select count(*) as n from information_schema.columns where ") +
                        serviceLogDayColumnFilter())
               .firstValue(QStringLiteral("n")) == QStringLiteral("1");
}

QString serviceLogDayCondition(const platform::Connection& connection, const QString& alias,
                               const QString& date, bool dayColumn) {
    const QString range = dayRangeCondition(connection, alias + QStringLiteral(".tanggal"), date);
    // An invalid date gives empty even when the column exists; without the column the plain range
    // is returned.
    if (range.isEmpty() || !dayColumn)
        return range;
    return range + QStringLiteral(" and ") + alias + QStringLiteral(".hari = \"") +
           templateValue(connection, date) + u'"';
}

QString withDayPrefix(const platform::Connection& connection, const QString& templ, const QString& date) {
    // Group 1: the column of substring(<column>,1,10)="%N"; group 2: the
    // DATE/DATETIME column of <column> like "%N%%".
    static const QRegularExpression dayFilter(
        QStringLiteral(
            "substring\\(((?:\\w+\\.)?(?:TanggalFingger|tanggal|waktu_datang)),1,10\\)\\s*=\\s*\"%\\d+\""
            "|\\b((?:\\w+\\.)?(?:tanggal|waktu_datang))\\s+like\\s+\"%\\d+%%\""),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = dayFilter.globalMatch(templ); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString column = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // The template up to the end of the match is copied unchanged, and then the twin is
        // appended. A range twin may be empty, which leaves the filter alone.
        out += templ.mid(from, m.capturedEnd() - from) + (isTextDayColumn(column)
                                                              ? dayPrefixCondition(connection, column, date)
                                                              : dayRangeCondition(connection, column, date));
        from = m.capturedEnd();
    }
    // Text after the last match, or the whole template when nothing matched, is appended
    // unchanged.
    return out + templ.mid(from);
}

} // namespace core

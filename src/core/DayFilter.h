#pragma once

#include <QString>

namespace platform {
class Connection;
}

namespace core {

// Queue statements select a day with substring(<date column>,1,10)="<date>",
// which no index can serve. Each such filter is followed by the equivalent
// condition <column> like "<date>%", which selects the same rows and lets the
// server use the indexes that lead with the day. Both functions return pieces
// of a platform::sqlText template: the date is escaped for the connection,
// its LIKE wildcards are escaped, and every "%" is doubled.

// " and <column> like "<date>%"".
QString dayPrefixCondition(const platform::Connection& connection, const QString& column,
                           const QString& date);

// The template with dayPrefixCondition added right after every
// substring(<column>,1,10)="%N" (any spacing and letter case, optional table
// prefix) of it; <date> is the value that %N stands for.
QString withDayPrefix(const platform::Connection& connection, const QString& templ, const QString& date);

} // namespace core

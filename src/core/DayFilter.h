#pragma once

#include <QString>

namespace platform {
class Connection;
}

namespace core {

// Queue statements select a day with substring(<date column>,1,10)="<date>" or
// <date column> like "<date>%", which no index can serve on every column. Each
// such filter is followed by an equivalent condition that selects the same rows
// and lets the server read only that day's entries of an index leading with (or
// ending in) the day. The functions return pieces of a platform::sqlText
// template: the date is escaped for the connection and every "%" is doubled.

// " and <column> like "<date>%"" for the text column TanggalFingger; the
// date's LIKE wildcards are escaped.
QString dayPrefixCondition(const platform::Connection& connection, const QString& column,
                           const QString& date);

// " and <column> >= "<date>" and <column> < "<next day>"" for a DATE or
// DATETIME column, whose text starts with "yyyy-mm-dd" exactly when its value
// lies in that range. Empty when <date> is not a valid "yyyy-mm-dd": no value of
// such a column has that text, and the original filter alone decides.
QString dayRangeCondition(const platform::Connection& connection, const QString& column, const QString& date);

// Whether the service log has the day column that db/upgrade.sql may add:
// finger_laporan.hari, the DATE of tanggal, computed by the server (INVISIBLE,
// so peers that insert and select by position do not see it). A site's own
// column of that name with another meaning does not count.
// Read on every call: a site may run the upgrade while the program runs.
bool serviceLogHasDayColumn(platform::Connection& connection);
// The condition on information_schema.columns that selects that column of the
// current database (one row, or none).
QString serviceLogDayColumnFilter();

// dayRangeCondition() for the service log's DATETIME column <alias>.tanggal;
// with dayColumn (serviceLogHasDayColumn()) followed by " and <alias>.hari =
// "<date>"", which the upgrade's patient and code indexes carry second, so that
// a look-up keyed by a patient or code of another table reads only that day's
// entries. Empty when <date> is not a valid "yyyy-mm-dd".
QString serviceLogDayCondition(const platform::Connection& connection, const QString& alias,
                               const QString& date, bool dayColumn);

// The template with the matching twin added right after every
// substring(<column>,1,10)="%N" and every <date column> like "%N%%" of it (any
// spacing and letter case, optional table prefix); <date> is the value that %N
// stands for. TanggalFingger is text; tanggal, Tanggal, waktu_datang are DATE or
// DATETIME columns.
QString withDayPrefix(const platform::Connection& connection, const QString& templ, const QString& date);

} // namespace core

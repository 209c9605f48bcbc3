#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace platform {

class Connection;

enum class SqlCase { Keep, Lower };

// Builds statement text from a template whose placeholders %1 .. %99 stand
// inside the quotes the statement uses; every value is escaped for the
// connection. With SqlCase::Lower the whole statement, values included, is
// lower-cased before the values are escaped. "%%" stands for a literal "%".
QString sqlText(const Connection& connection, const QString& templ, std::initializer_list<QString> values,
                SqlCase letterCase = SqlCase::Keep);

// Same, for statements the screen lower-cases as a whole.
inline QString sqlLower(const Connection& connection, const QString& templ,
                        std::initializer_list<QString> values) {
    return sqlText(connection, templ, values, SqlCase::Lower);
}

// The values as a list for "in (...)": each escaped inside double quotes,
// joined by commas.
QString sqlValueList(const Connection& connection, const QStringList& values);

} // namespace platform

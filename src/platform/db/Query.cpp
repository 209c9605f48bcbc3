/*
 * Runs SQL text through a Connection and keeps the returned rows in memory as text, with a cursor
 * over them. The text comes from setSql or openWith. :name parameters set by setParam are
 * substituted by boundText when open, openWith or execSql run, and the substituted text is kept as
 * lastStatement. open and openWith replace the kept ResultSet and put the cursor on row 0, while
 * execSql only takes the affected-row count and insert id. The row editing methods change only the
 * kept rows and report each change by a signal that views listen to.
 */
#include "platform/db/Query.h"
#include "platform/db/DatabaseError.h"

namespace platform {

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::setSql(const QString& text) {
    // An active dataset is closed before the text changes, so its kept rows never belong to a
    // statement other than the one sql() shows.
    if (m_active)
        close();
    m_sql = text;
}

void Query::setParam(const QString& name, const QString& value) {
    // Names are stored lower-cased and boundText lower-cases each name it reads, so :ID and :id
    // bind the same value; setting a name again replaces its value.
    m_params.insert(name.toLower(), value);
}

// Copies the text character by character while tracking whether it is inside a part quoted by ', "
// or `, and replaces each :name outside quotes with its value, escaped by the connection and put
// in single quotes. Example: with id bound to 5, "a=:Id and b=':x'" becomes a= followed by the
// escaped 5 in single quotes, and ':x' is left as is because it is quoted. Without parameters the
// text is returned unchanged.
QString Query::boundText() const {
    if (m_params.isEmpty())
        return m_sql;
    QString out;
    out.reserve(m_sql.size() + 32);
    QChar quote;
    for (qsizetype i = 0; i < m_sql.size(); ++i) {
        const QChar c = m_sql[i];
        if (!quote.isNull()) {
            out += c;
            // Inside quotes a backslash copies the next character too, so an escaped quote does
            // not end the quoted part.
            if (c == u'\\' && i + 1 < m_sql.size())
                out += m_sql[++i];
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            out += c;
            continue;
        }
        // A name starts with a letter or underscore and runs over letters, digits and underscores;
        // a colon followed by anything else is copied as text.
        if (c == u':' && i + 1 < m_sql.size() && (m_sql[i + 1].isLetter() || m_sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < m_sql.size() && (m_sql[j].isLetterOrNumber() || m_sql[j] == u'_'))
                ++j;
            const QString name = m_sql.mid(i + 1, j - i - 1).toLower();
            const auto it = m_params.constFind(name);
            // A name with no bound value stops the statement instead of sending it with the
            // placeholder left in.
            if (it == m_params.constEnd())
                throw DatabaseError(QStringLiteral("SQL Error: parameter '%1' has no value").arg(name));
            out += u'\'' + m_connection->escape(*it) + u'\'';
            // Resumes at the last character of the name; the loop's increment moves past it.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

void Query::open() {
    if (m_active)
        close();
    // If boundText throws, nothing below runs and the dataset stays closed; if only execute
    // throws, lastStatement already holds the new text.
    m_connection->ensureConnected();
    m_lastStatement = boundText();
    m_result = m_connection->execute(m_lastStatement);
    m_active = true;
    m_row = 0;
    emit opened();
    emit currentChanged(m_row);
}

void Query::openWith(const QString& text) {
    m_connection->ensureConnected();
    // The new text must be in m_sql before binding because boundText reads it; the catch restores
    // the old text, and rows, cursor and lastStatement are only touched after both steps succeed.
    const QString previous = m_sql;
    m_sql = text;
    ResultSet result;
    QString statement;
    try {
        statement = boundText();
        result = m_connection->execute(statement);
    } catch (...) {
        m_sql = previous;
        throw;
    }
    m_lastStatement = statement;
    m_result = std::move(result);
    // The previous rows are replaced without a close, so no closed signal is emitted.
    m_active = true;
    m_row = 0;
    emit opened();
    emit currentChanged(m_row);
}

void Query::close() {
    // closed is emitted only when the dataset was open, so repeated calls signal once.
    const bool was = m_active;
    m_active = false;
    m_result = ResultSet();
    m_row = 0;
    if (was)
        emit closed();
}

void Query::execSql() {
    m_connection->ensureConnected();
    m_lastStatement = boundText();
    const ResultSet r = m_connection->execute(m_lastStatement);
    // Only the counters are taken from this run; the kept rows and cursor of an open dataset stay
    // as they were.
    m_result.affectedRows = r.affectedRows;
    m_result.insertId = r.insertId;
}

void Query::refresh() {
    // open puts the cursor on 0, and the old position comes back only if it is still a row: a
    // cursor on 7 reopened with 5 rows stays on 0.
    const int row = m_row;
    open();
    if (row < recordCount())
        moveTo(row);
}

void Query::moveTo(int row) {
    // The upper bound is recordCount, one past the last row, which is the eof position: with 3
    // rows moveTo(10) gives 3. currentChanged is emitted even when the row stays the same.
    m_row = std::clamp(row, 0, recordCount());
    emit currentChanged(m_row);
}

int Query::columnIndex(const QString& name) const {
    // Names match without regard to case; with duplicate column names the first one wins.
    for (int i = 0; i < m_result.columns.size(); ++i)
        if (m_result.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Query::value(int row, const QString& name) const {
    const int col = columnIndex(name);
    // An unknown field throws even when the row is out of range, while a known field outside the
    // rows gives an empty string, as field does at eof.
    if (col < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    if (row < 0 || row >= recordCount())
        return QString();
    return m_result.rows[size_t(row)][size_t(col)];
}

QString Query::field(const QString& name) const {
    return value(m_row, name);
}

bool Query::isNull(int row, const QString& name) const {
    const int col = columnIndex(name);
    // Unlike value, an unknown field or an out-of-range row counts as null instead of throwing.
    if (col < 0 || row < 0 || row >= recordCount())
        return true;
    return m_result.nulls[size_t(row)][size_t(col)];
}

void Query::setValue(int row, const QString& name, const QString& value) {
    const int col = columnIndex(name);
    if (col < 0 || row < 0 || row >= recordCount())
        return;
    m_result.rows[size_t(row)][size_t(col)] = value;
    // Storing a value clears its null flag, even when the value is empty.
    m_result.nulls[size_t(row)][size_t(col)] = false;
    emit valueChanged(row);
}

void Query::appendRow(const std::vector<QString>& values) {
    std::vector<QString> row(values);
    // The row is padded with empty strings or cut down to the column count, and every flag of the
    // row starts as not null.
    row.resize(size_t(m_result.columns.size()));
    m_result.rows.push_back(row);
    m_result.nulls.push_back(std::vector<bool>(row.size(), false));
    emit rowsChanged();
}

void Query::removeRow(int row) {
    if (row < 0 || row >= recordCount())
        return;
    m_result.rows.erase(m_result.rows.begin() + row);
    m_result.nulls.erase(m_result.nulls.begin() + row);
    // Keeps the cursor at most at the new eof position; no currentChanged is emitted for this
    // move.
    if (m_row > recordCount())
        m_row = recordCount();
    emit rowsChanged();
}

} // namespace platform

/*
 * Keeps per-row pending edits over a Query that shows a whole table and writes them back as
 * INSERT, UPDATE and DELETE statements, each run by a temporary Query on the same connection.
 * Edits go into the kept rows at once. m_original holds each field's value from before its first
 * edit, so cancelEdit can restore it and an UPDATE can find the row by its old key. Appended rows
 * are tracked by index in m_newRows until they are posted.
 */
#include "platform/db/TableEditor.h"
#include "platform/db/Connection.h"

namespace platform {

namespace {

QString quoted(const Connection& c, const QString& value) {
    return u'\'' + c.escape(value) + u'\'';
}

QString ident(const QString& name) {
    // Backticks inside a name are removed, not doubled, so a name cannot end the quoting early.
    return u'`' + QString(name).remove(u'`') + u'`';
}

} // namespace

TableEditor::TableEditor(Query* query, QString table, QString keyField, bool keyGeneratedByServer)
    : m_query(query), m_table(std::move(table)), m_key(std::move(keyField)),
      m_keyGenerated(keyGeneratedByServer) {}

void TableEditor::openTable() {
    // An open dataset keeps its rows and its pending state.
    if (m_query->active())
        return;
    m_query->setSql(QStringLiteral("select * from ") + ident(m_table));
    m_query->open();
    // Pending state is dropped after the reopen because row numbers now refer to the new rows.
    m_pending.clear();
    m_original.clear();
    m_newRows.clear();
}

void TableEditor::setPending(int row, const QString& field, const QString& value) {
    auto& original = m_original[row];
    // Only the first edit of a field records its old value, so after several edits cancelEdit
    // still restores the stored value.
    if (!original.count(field))
        original[field] = m_query->value(row, field);
    m_pending[row][field] = value;
    m_query->setValue(row, field, value);
}

void TableEditor::cancelEdit(int row) {
    for (const auto& [field, value] : m_original[row])
        m_query->setValue(row, field, value);
    m_pending.erase(row);
    m_original.erase(row);
}

void TableEditor::postAll() {
    // post erases the row it writes, so the loop advances; a statement that throws stops it,
    // leaving that row and the later ones pending.
    while (!m_pending.empty())
        post(m_pending.begin()->first);
}

void TableEditor::post(int row) {
    if (!inEditMode(row))
        return;
    // Copied because the entry is erased below.
    const std::map<QString, QString> changes = m_pending[row];
    const Connection& c = *m_query->connection();
    QString sql;
    if (isNewRow(row)) {
        QStringList names, values;
        for (const auto& [f, v] : changes) {
            names << ident(f);
            values << quoted(c, v);
        }
        sql = QStringLiteral("insert into ") + ident(m_table) + QStringLiteral(" (") + names.join(u',') +
              QStringLiteral(") values (") + values.join(u',') + u')';
    } else {
        QStringList sets;
        for (const auto& [f, v] : changes)
            sets << ident(f) + u'=' + quoted(c, v);
        // The key from before any edit finds the row even when the key itself is among the
        // changes.
        const QString keyValue =
            m_original[row].count(m_key) ? m_original[row][m_key] : m_query->value(row, m_key);
        sql = QStringLiteral("update ") + ident(m_table) + QStringLiteral(" set ") + sets.join(u',') +
              QStringLiteral(" where ") + ident(m_key) + u'=' + quoted(c, keyValue);
    }
    Query statement(m_query->connection());
    statement.setSql(sql);
    statement.execSql();
    // A server-generated key is written into the kept row when the insert did not set the key
    // itself.
    if (isNewRow(row) && m_keyGenerated && !changes.count(m_key))
        m_query->setValue(row, m_key, QString::number(statement.lastInsertId()));
    // State is cleared only after the statement ran, so a statement that throws leaves the row in
    // edit mode.
    m_newRows.erase(row);
    m_pending.erase(row);
    m_original.erase(row);
}

int TableEditor::appendRow() {
    m_query->appendRow({});
    const int row = m_query->recordCount() - 1;
    m_newRows.insert(row);
    return row;
}

void TableEditor::deleteRow(int row) {
    // A row that was never inserted has nothing to delete in the table.
    if (!isNewRow(row)) {
        Query statement(m_query->connection());
        statement.setSql(QStringLiteral("delete from ") + ident(m_table) + QStringLiteral(" where ") +
                         ident(m_key) + u'=' + quoted(*m_query->connection(), m_query->value(row, m_key)));
        statement.execSql();
    }
    m_query->removeRow(row);
    std::set<int> shifted;
    // Later new rows move down by one to follow removeRow: with new rows {2,5}, deleting row 3
    // leaves {2,4}.
    for (int r : m_newRows)
        if (r != row)
            shifted.insert(r > row ? r - 1 : r);
    m_newRows = shifted;
    m_pending.erase(row);
    m_original.erase(row);
}

} // namespace platform

#pragma once

#include "platform/db/Connection.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace platform {

// A dataset: statement text, optional :name parameters, and the rows of its
// last opening kept in memory as text with a current-row cursor.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection* connection, QObject* parent = nullptr);

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection) { m_connection = connection; }

    const QString& sql() const { return m_sql; }
    void setSql(const QString& text);

    // Binds a value to :name; the value is escaped and quoted when the statement runs.
    void setParam(const QString& name, const QString& value);

    // Runs the statement and keeps its rows; the cursor goes to the first row.
    void open();
    // Runs a new statement and, only when it succeeds, takes its text and rows;
    // a failure leaves the dataset with its previous text and rows.
    void openWith(const QString& text);
    void close();
    // Runs a statement that returns no rows.
    void execSql();
    // Closes and opens again with the same text.
    void refresh();

    bool active() const { return m_active; }
    int recordCount() const { return int(m_result.rows.size()); }
    bool isEmpty() const { return m_result.rows.empty(); }
    bool eof() const { return m_row >= recordCount(); }
    int recNo() const { return m_row; }
    void first() { moveTo(0); }
    void next() { moveTo(m_row + 1); }
    void moveTo(int row);

    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    // Value of a field in the current row; "" when there is no current row.
    QString field(const QString& name) const;
    QString value(int row, const QString& name) const;
    bool isNull(int row, const QString& name) const;
    int columnIndex(const QString& name) const;
    const QStringList& columns() const { return m_result.columns; }
    const ResultSet& result() const { return m_result; }

    // Changes a value of the kept rows only (used by editable grids after posting).
    void setValue(int row, const QString& name, const QString& value);
    void appendRow(const std::vector<QString>& values);
    void removeRow(int row);

    // The statement as last sent to the server, parameters substituted.
    const QString& lastStatement() const { return m_lastStatement; }
    qulonglong rowsAffected() const { return m_result.affectedRows; }
    qulonglong lastInsertId() const { return m_result.insertId; }

signals:
    void opened();
    void closed();
    void currentChanged(int row);
    // A kept value changed (editing) or rows were added or removed.
    void valueChanged(int row);
    void rowsChanged();

private:
    QString boundText() const;

    Connection* m_connection;
    QString m_sql;
    QMap<QString, QString> m_params;
    ResultSet m_result;
    QString m_lastStatement;
    bool m_active = false;
    int m_row = 0;
};

} // namespace platform

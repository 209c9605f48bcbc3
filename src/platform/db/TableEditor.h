#pragma once

#include "platform/db/Query.h"

#include <QStringList>
#include <map>
#include <set>

namespace platform {

// Writes the edits of a grid over a whole table back to the table: one
// UPDATE per posted row (found by its key column), INSERT for new rows and
// DELETE. Values are escaped; table and column names come from the caller.
class TableEditor {
public:
    TableEditor(Query* query, QString table, QString keyField, bool keyGeneratedByServer);

    // Opens "select * from <table>" when the dataset is closed.
    void openTable();

    // Changes a value of a row that is in edit mode without posting it.
    void setPending(int row, const QString& field, const QString& value);
    // Drops a row's pending changes and shows its stored values again.
    void cancelEdit(int row);
    bool inEditMode(int row) const { return m_pending.count(row) != 0; }
    bool isNewRow(int row) const { return m_newRows.count(row) != 0; }

    // Writes a row's pending changes to the table; no effect without changes.
    void post(int row);
    // Posts every row in edit mode.
    void postAll();

    // Appends an empty row that is inserted when its first value is posted.
    int appendRow();
    void deleteRow(int row);

private:
    Query* m_query;
    QString m_table;
    QString m_key;
    bool m_keyGenerated;
    std::map<int, std::map<QString, QString>> m_pending;
    std::map<int, std::map<QString, QString>> m_original;
    std::set<int> m_newRows;
};

} // namespace platform

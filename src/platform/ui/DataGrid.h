#pragma once

#include "platform/db/Query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <functional>
#include <vector>

namespace platform {

struct GridColumn {
    QString field;
    QString title;
    int width = 80;
    bool readOnly = false;
    // A computed column (for example a look-up); the field is then only a name.
    std::function<QString(int row)> compute;
};

struct CellStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
};

// Table model over the rows a Query holds; refreshes when the query opens or closes.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Query* query, QObject* parent = nullptr);

    Query* query() const { return m_query; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }

    // Colours of a cell; an invalid colour keeps the default.
    std::function<CellStyle(int row, int column)> cellStyle;
    // Stores an edited value; returns false when the value was refused.
    std::function<bool(int row, const QString& field, const QString& value)> storeValue;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString text(int row, int column) const;
    void reload();

private:
    Query* m_query;
    std::vector<GridColumn> m_columns;
};

// A grid over a dataset; the current row follows the query's cursor, and the
// cursor follows the row the user moves to.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataset(Query* query, std::vector<GridColumn> columns);
    DatasetModel* datasetModel() const { return m_model; }
    Query* dataset() const { return m_model ? m_model->query() : nullptr; }
    void setEditable(bool editable);

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);
    // A cell editor was opened on a row (the row enters edit mode).
    void editStarted(int row);
    void insertRequested();
    // Focus moved from the grid to another control.
    void leftGrid();
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // Widens every column that is narrower than its title.
    void fitHeaders();

    DatasetModel* m_model = nullptr;
};

} // namespace platform

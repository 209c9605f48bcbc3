/*
 * Shows a Query in a table view. DatasetModel maps configured GridColumns onto the query's kept
 * rows: each cell is either a field value or the result of the column's compute callback. Colours
 * and bold come from an optional cellStyle callback, and edits go through an optional storeValue
 * callback. The model resets whenever the query opens, closes or gains or loses rows. DataGrid
 * keeps the query's cursor and its own current row in step both ways. In editable mode it turns
 * Insert and Ctrl+Delete into request signals, and it widens columns so that their titles fit.
 */
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace platform {

DatasetModel::DatasetModel(Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query) {
    // Opening, closing and adding or removing rows change the row count, so the model is reset.
    connect(query, &Query::opened, this, &DatasetModel::reload);
    connect(query, &Query::closed, this, &DatasetModel::reload);
    connect(query, &Query::rowsChanged, this, &DatasetModel::reload);
    // The whole row is refreshed because compute and cellStyle take only a row number, so any cell
    // of the row may depend on the changed value.
    connect(query, &Query::valueChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

void DatasetModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void DatasetModel::reload() {
    beginResetModel();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // An inactive query shows no rows.
    return parent.isValid() || !m_query->active() ? 0 : m_query->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::text(int row, int column) const {
    const GridColumn& c = m_columns[size_t(column)];
    // A compute callback takes precedence over the column's field.
    if (c.compute)
        return c.compute(row);
    // A column whose field the query lacks shows empty instead of letting value throw.
    return m_query->hasField(c.field) ? m_query->value(row, c.field) : QString();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), index.column());
    // cellStyle is called only for the three style roles, once per role and cell.
    if (!cellStyle || (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole))
        return {};
    const CellStyle style = cellStyle(index.row(), index.column());
    if (role == Qt::BackgroundRole && style.background.isValid())
        return style.background;
    if (role == Qt::ForegroundRole && style.foreground.isValid())
        return style.foreground;
    if (role == Qt::FontRole && style.bold) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal titles come from the columns; vertical headers fall back to the base class's
    // row numbers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_columns.size()))
        return m_columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when storeValue is set and its column is neither read-only nor
    // computed.
    if (index.isValid() && storeValue && !m_columns[size_t(index.column())].readOnly &&
        !m_columns[size_t(index.column())].compute)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !storeValue)
        return false;
    const GridColumn& c = m_columns[size_t(index.column())];
    // storeValue decides whether the edit is accepted; on false the cell keeps its old text.
    if (!storeValue(index.row(), c.field, value.toString()))
        return false;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Read-only by default; setEditable turns editing on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(22);
    // The cursor moves before the signal is emitted, so handlers see the clicked row as current.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (dataset())
            dataset()->moveTo(i.row());
        emit rowClicked(i.row());
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (dataset())
            dataset()->moveTo(i.row());
        emit rowDoubleClicked(i.row());
    });
}

void DataGrid::setDataset(Query* query, std::vector<GridColumn> columns) {
    // A new model is built only for a different query; the columns are reset either way.
    if (!m_model || m_model->query() != query) {
        delete m_model;
        m_model = new DatasetModel(query, this);
        setModel(m_model);
        connect(query, &Query::currentChanged, this, [this](int row) {
            // Row may be the eof position, which has no grid row; the current-row check keeps the
            // selection from being set again for a row that is already current.
            if (row < m_model->rowCount() && currentIndex().row() != row)
                selectRow(row);
        });
        // The current record is the highlighted row, whatever moved it: a
        // press of any mouse button or a key.
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // The recNo check ends the feedback with the currentChanged handler above,
                    // since moveTo emits currentChanged.
                    if (current.isValid() && dataset() && dataset()->recNo() != current.row())
                        dataset()->moveTo(current.row());
                });
    }
    m_model->setColumns(std::move(columns));
    // The configured widths come first; fitHeaders can only widen them.
    for (int i = 0; i < int(m_model->columns().size()); ++i)
        setColumnWidth(i, m_model->columns()[size_t(i)].width);
    fitHeaders();
}

void DataGrid::fitHeaders() {
    // The header draws its titles bold, centred and clipped: a column narrower
    // than its title would show the title cut at both ends.
    QHeaderView* header = horizontalHeader();
    // Hidden sections are skipped, and a section is only ever widened to its title's size hint.
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
            header->resizeSection(i, header->sectionSizeHint(i));
}

void DataGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style changes the titles' size hints.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeaders();
}

void DataGrid::setEditable(bool editable) {
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // editStarted is emitted only when an editor actually opened.
    const bool started = QTableView::edit(index, trigger, event);
    if (started && index.isValid())
        emit editStarted(index.row());
    return started;
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // Insert and Ctrl+Delete are handled only in editable mode and are then consumed; plain Delete
    // goes to the base class.
    if (editTriggers() != NoEditTriggers) {
        if (event->key() == Qt::Key_Insert) {
            emit insertRequested();
            return;
        }
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            if (currentIndex().isValid())
                emit deleteRequested(currentIndex().row());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace platform

namespace platform {

void DataGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // An open cell editor takes the focus too; only leaving the grid counts.
    if (!isAncestorOf(QApplication::focusWidget()))
        emit leftGrid();
}

} // namespace platform

#include "forms/udbgrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Paints each cell as usual, then lets the grid draw the action buttons.
class ActionCellDelegate : public QStyledItemDelegate {
public:
    explicit ActionCellDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == m_grid->ActionColumn)
            m_grid->paintActionCell(painter, option.rect);
    }

private:
    TDBGrid* m_grid;
};

namespace {

// Draws an icon stretched into a rectangle, like an image list's stretch draw.
void stretchDraw(QPainter* painter, const QRect& target, const QIcon& icon) {
    if (icon.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    const QList<QSize> sizes = icon.availableSizes();
    const QPixmap pm = icon.pixmap(sizes.isEmpty() ? target.size() : sizes.front());
    painter->drawPixmap(target, pm);
}

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : platform::DataGrid(parent) {
    setItemDelegate(new ActionCellDelegate(this));
    // The title row belongs to the buttons' x range too.
    horizontalHeader()->viewport()->installEventFilter(this);
}

void TDBGrid::SetRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels);
}

void TDBGrid::paintActionCell(QPainter* painter, const QRect& cell) {
    // Right is exclusive (left + width); every row shares the column's range.
    ActionLeft = cell.x();
    ActionRight = cell.x() + cell.width();
    QRect r(cell.x() + 4, cell.y() + 4, cell.width() - 4, cell.height() - 4);
    stretchDraw(painter, r, FirstActionImage);
    r.setLeft(r.left() + 24);
    stretchDraw(painter, r, SecondActionImage);
}

int TDBGrid::actionButtonAt(int x) const {
    if (x < ActionLeft || x > ActionRight)
        return -1;
    if (x < ActionLeft + 24)
        return 0;
    if (x <= ActionLeft + 48)
        return 1;
    return -1;
}

void TDBGrid::fireAction(int x) {
    const int button = actionButtonAt(x);
    if (button >= 0 && OnActionClick)
        OnActionClick(this, button);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    platform::DataGrid::mousePressEvent(event);
    // The dataset follows the row under the mouse before the action runs.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && dataset())
        dataset()->moveTo(index.row());
    fireAction(int(event->position().x()));
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress &&
        !m_inHeaderPress) {
        // The header handles the press first; its x matches the viewport's.
        m_inHeaderPress = true;
        QCoreApplication::sendEvent(watched, event);
        m_inHeaderPress = false;
        fireAction(int(static_cast<QMouseEvent*>(event)->position().x()));
        return true;
    }
    return platform::DataGrid::eventFilter(watched, event);
}

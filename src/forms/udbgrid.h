#pragma once

#include "platform/ui/DataGrid.h"

#include <QIcon>
#include <functional>

// A data grid whose action column carries two image buttons in every row;
// a press inside that column fires the action event with the button index.
class TDBGrid : public platform::DataGrid {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    QIcon FirstActionImage;
    QIcon SecondActionImage;
    int ActionColumn = 0;
    // X range of the action column's cell as last painted, in viewport pixels.
    int ActionLeft = 0;
    int ActionRight = 0;
    std::function<void(TDBGrid* sender, int buttonIndex)> OnActionClick;

    void SetRowHeight(int pixels);

    // The button under a press at viewport x: 0 or 1, or -1 for none.
    int actionButtonAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ActionCellDelegate;
    // Records the action column's x range and draws both images into the cell.
    void paintActionCell(QPainter* painter, const QRect& cell);
    void fireAction(int x);
    bool m_inHeaderPress = false;
};

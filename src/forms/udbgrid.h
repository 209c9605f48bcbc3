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
    int ActionLeft = 0;
    int ActionRight = 0;
    std::function<void(TDBGrid* sender, int buttonIndex)> OnActionClick;

    void SetRowHeight(int pixels);
};

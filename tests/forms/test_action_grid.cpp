/*
 * Tests TDBGrid's two action buttons. A three-row query is shown with its second column as
 * ActionColumn, and painting sets ActionLeft and ActionRight to that column's pixel range.
 * actionButtonAt maps an x to button 0, button 1 or -1. A mouse press moves the query to the
 * pressed row before OnActionClick fires. The fixture's callback records the button and the
 * query's recNo at that moment, so each test checks both which button fired and on which row.
 */
#include "forms/udbgrid.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QIcon solid(const QColor& color) {
    // A single colour over the whole 16x16 image lets the paint test pick any pixel inside a
    // button and expect exactly that colour.
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

// A grid of three rows whose second column carries the buttons.
class ActionGrid : public ::testing::Test {
protected:
    void SetUp() override {
        query.setSql("select 'A' as kode, '' as action union all select 'B', '' union all select 'C', ''");
        query.open();
        // Widths 60 and 55 place the action column at x 60 and make it 55 pixels wide, the numbers
        // the range tests build on.
        grid.setDataset(&query, {{"kode", "Kode", 60}, {"action", "Aksi", 55}});
        grid.ActionColumn = 1;
        grid.FirstActionImage = solid(Qt::red);
        grid.SecondActionImage = solid(Qt::blue);
        grid.OnActionClick = [this](TDBGrid* sender, int button) {
            EXPECT_EQ(sender, &grid);
            // recNo is read inside the callback, so it shows whether the row moved before the
            // button fired.
            fired.push_back({button, query.recNo()});
        };
        grid.resize(300, 200);
    }

    QImage paint() {
        // The grid is shown first so that grab() runs a real paint, and that paint is what sets
        // ActionLeft and ActionRight.
        grid.show();
        return grid.viewport()->grab().toImage();
    }

    void press(QWidget* target, int x, int y, Qt::MouseButton button) {
        const QPointF local(x, y);
        // Both events go straight to target through sendEvent. The release lists NoButton as held,
        // since no button is held once it is released.
        QMouseEvent down(QEvent::MouseButtonPress, local, target->mapToGlobal(local), button, button,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
    }

    // A point 5 pixels under a row's top lies inside that row.
    int rowY(int row) const { return grid.rowViewportPosition(row) + 5; }

    testing_support::TestDatabase db;
    platform::Query query{&db.admin()};
    TDBGrid grid;
    std::vector<std::pair<int, int>> fired; // button, current row when fired
};

TEST_F(ActionGrid, BeforeThePaintOnlyXZeroHitsAButton) {
    // Before any paint both ends are 0, so the range is the single pixel x 0. The press at 0 fires
    // button 0 on row 0, and the press at 70 fires nothing.
    EXPECT_EQ(grid.ActionLeft, 0);
    EXPECT_EQ(grid.ActionRight, 0);
    EXPECT_EQ(grid.actionButtonAt(0), 0);
    EXPECT_EQ(grid.actionButtonAt(1), -1);
    EXPECT_EQ(grid.actionButtonAt(-1), -1);
    press(grid.viewport(), 0, rowY(0), Qt::LeftButton);
    press(grid.viewport(), 70, rowY(0), Qt::LeftButton);
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(ActionGrid, ButtonsSplitTheActionColumnAt24And48Pixels) {
    paint();
    // The painted cell ends where the column's grid line begins.
    ASSERT_EQ(grid.ActionLeft, grid.columnViewportPosition(1));
    // A width of 55 gives the range 0 to 54. Button 0 covers 0-23 and button 1 covers 24-48, so
    // 49-54 lies inside the range but on no button.
    ASSERT_EQ(grid.ActionRight, grid.ActionLeft + 54);
    const std::pair<int, int> cases[] = {{-1, -1}, {0, 0},   {23, 0},  {24, 1},
                                         {48, 1},  {49, -1}, {54, -1}, {55, -1}};
    for (const auto& [dx, button] : cases)
        EXPECT_EQ(grid.actionButtonAt(grid.ActionLeft + dx), button) << dx;

    // A column narrower than two buttons ends the second one at its right edge.
    grid.setColumnWidth(1, 30);
    paint();
    // A width of 30 gives the range 0 to 29, so button 1 only runs from 24 to 29.
    ASSERT_EQ(grid.ActionRight, grid.ActionLeft + 29);
    EXPECT_EQ(grid.actionButtonAt(grid.ActionRight), 1);
    EXPECT_EQ(grid.actionButtonAt(grid.ActionRight + 1), -1);
}

TEST_F(ActionGrid, PaintsBothImagesAndOnlyTheActionColumnSetsTheRange) {
    const QImage image = paint();
    const int left = grid.ActionLeft;
    const int top = grid.rowViewportPosition(0);
    // The action column starts right after the 60-pixel first column. An offset of 10 falls on the
    // red button and an offset of 40 on the blue one.
    EXPECT_EQ(left, 60);
    EXPECT_EQ(image.pixelColor(left + 10, top + 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(left + 40, top + 10), QColor(Qt::blue));
    EXPECT_NE(image.pixelColor(left + 2, top + 2), QColor(Qt::red)); // 4-pixel margin

    grid.ActionColumn = 5; // no such column: painting leaves the range alone
    grid.ActionLeft = 7;
    grid.ActionRight = 9;
    // grab() repaints the grid, which is already shown.
    grid.viewport()->grab();
    EXPECT_EQ(grid.ActionLeft, 7);
    EXPECT_EQ(grid.ActionRight, 9);
}

TEST_F(ActionGrid, APressMovesToTheRowFirstAndAnyButtonFires) {
    paint();
    const int left = grid.ActionLeft;
    // A press on row 2 at +10 fires button 0 with recNo 2. The right button at +30 on row 1 fires
    // button 1 with recNo 1. A press at +50 on row 0 only moves to row 0.
    press(grid.viewport(), left + 10, rowY(2), Qt::LeftButton);
    press(grid.viewport(), left + 30, rowY(1), Qt::RightButton);
    press(grid.viewport(), left + 50, rowY(0), Qt::LeftButton); // beyond the buttons: row moves only
    EXPECT_EQ(query.recNo(), 0);
    query.moveTo(1);
    // The title row is part of the range; the current record stays.
    press(grid.horizontalHeader()->viewport(), left + 3, 5, Qt::LeftButton);
    // left-5 lies in the first column, outside the range, so this press fires nothing.
    press(grid.viewport(), left - 5, rowY(2), Qt::LeftButton);
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {0, 1}}));
}

} // namespace

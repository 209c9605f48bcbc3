/*
 * Checks that each list grid on the caller screen shows whole column titles, both at the screen's
 * font and again after that font grows, for three editions. Each title is measured in a bold copy
 * of the header font, and its section must be at least that wide plus both header margins.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "platform/ui/DataGrid.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QStyle>

using core::Deliverable;

namespace {

class GridHeaders : public testing_support::AppFixture {
protected:
    void SetUp() override {
        QFile(workPath(QStringLiteral("noted sederhana.txt"))).open(QIODevice::WriteOnly);
    }

    // Every title of the caller screen's lists fits its column as the header
    // draws it: bold (the selected row highlights every section), between
    // the style's margins.
    static void expectWholeTitles(platform::DataGrid* grid) {
        const QHeaderView* header = grid->horizontalHeader();
        QFont bold = header->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The style's header margin counts once on each side; a metric of 4 adds 8 pixels.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // A grid without columns fails here instead of passing with nothing checked.
        ASSERT_GT(header->count(), 0);
        for (int i = 0; i < header->count(); ++i) {
            const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(title) + margins)
                << grid->objectName().toStdString() << " \"" << title.toStdString() << "\"";
        }
    }
};

TEST_F(GridHeaders, EveryListShowsItsWholeColumnTitlesAlsoAfterTheFontGrows) {
    for (Deliverable d : {Deliverable::TandroReg_u3_2024, Deliverable::Tandro, Deliverable::TandroCloud}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        makeApp(d);
        TFLayarClient& screen = *app->FLayarClient;
        screen.show();
        for (platform::DataGrid* grid : screen.listGrids())
            expectWholeTitles(grid);

        QFont larger = screen.font();
        // Four points larger, so 9 becomes 13; every grid is measured again at the new size.
        larger.setPointSize(larger.pointSize() + 4);
        screen.setFont(larger);
        for (platform::DataGrid* grid : screen.listGrids())
            expectWholeTitles(grid);
    }
}

} // namespace

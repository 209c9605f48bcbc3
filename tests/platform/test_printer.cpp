#include "platform/db/DatabaseError.h"
#include "platform/ui/Printer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double kPxPerMm = 300 / 25.4;

// A small page: 100 x 60 mm with 10 mm margins.
platform::ReportPage smallPage() {
    platform::ReportPage page;
    page.documentName = QStringLiteral("test");
    page.paperMm = QSizeF(100, 60);
    page.marginsMm = QMarginsF(10, 10, 10, 10);
    return page;
}

// Dark pixels in a rectangle given in millimetres from the paper's corner.
int inkIn(const QImage& image, double left, double top, double width, double height) {
    int ink = 0;
    for (int y = qRound(top * kPxPerMm); y < qRound((top + height) * kPxPerMm); ++y)
        for (int x = qRound(left * kPxPerMm); x < qRound((left + width) * kPxPerMm); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// The leftmost and rightmost inked columns within a band of rows, in
// millimetres; only columns between from and to (mm) are looked at.
std::pair<double, double> inkSpan(const QImage& image, double top, double height, double from, double to) {
    int first = image.width(), last = -1;
    for (int y = qRound(top * kPxPerMm); y < qRound((top + height) * kPxPerMm); ++y)
        for (int x = qRound(from * kPxPerMm); x < qRound(to * kPxPerMm); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first / kPxPerMm, last / kPxPerMm};
}

class Printing : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Items are placed from the top-left margin, in millimetres, whatever the
// device's resolution; right-aligned and centred text align in their width.
TEST_F(Printing, ImagePlacesItemsInMillimetresFromTheMargins) {
    platform::ReportPage page = smallPage();
    page.addRectangle(0, 0, 80, 40);
    page.addText(5, 5, QStringLiteral("LEFT"));
    page.addAlignedText(0, 15, 79, Qt::AlignRight, QStringLiteral("RIGHT"));
    page.addAlignedText(0, 25, 80, Qt::AlignHCenter, QStringLiteral("MIDDLE"), 9, true);
    platform::FilePrinter printer(path(QStringLiteral("page.png")));
    printer.print(page);

    QImage image(printer.path());
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 100 * kPxPerMm, 1);
    EXPECT_NEAR(image.height(), 60 * kPxPerMm, 1);
    // The frame's edges at 10 and 90 mm; nothing in the margin outside it.
    EXPECT_GT(inkIn(image, 9.9, 20, 0.3, 10), 0);
    EXPECT_GT(inkIn(image, 89.9, 20, 0.3, 10), 0);
    EXPECT_EQ(inkIn(image, 0, 0, 9.5, 60), 0);
    EXPECT_EQ(inkIn(image, 91, 0, 9, 60), 0);

    // Text spans are measured inside the frame.
    const auto left = inkSpan(image, 15, 3, 10.5, 89.5);
    EXPECT_NEAR(left.first, 15, 0.6);
    EXPECT_LT(left.second, 40);
    const auto right = inkSpan(image, 25, 3, 10.5, 89.5);
    EXPECT_NEAR(right.second, 89, 0.6);
    EXPECT_GT(right.first, 60);
    const auto middle = inkSpan(image, 35, 3.5, 10.5, 89.5);
    EXPECT_NEAR((middle.first + middle.second) / 2, 50, 0.6);
}

TEST_F(Printing, FilePrinterKeepsTheLastPageAndCounts) {
    platform::FilePrinter printer(path(QStringLiteral("page.pdf")));
    EXPECT_EQ(printer.pagesPrinted(), 0);
    platform::ReportPage page = smallPage();
    page.addText(0, 0, QStringLiteral("one"));
    printer.print(page);
    page.items.front().text = QStringLiteral("two");
    printer.print(page);
    EXPECT_EQ(printer.pagesPrinted(), 2);
    EXPECT_EQ(printer.lastPage().items.front().text, QStringLiteral("two"));
    QFile pdf(printer.path());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(Printing, FileThatCannotBeWrittenIsAnError) {
    platform::FilePrinter printer(path(QStringLiteral("missing/page.png")));
    EXPECT_THROW(printer.print(smallPage()), platform::AppError);
    EXPECT_EQ(printer.pagesPrinted(), 0);
}

// Without a default printer nothing reaches a device and the error says why.
TEST_F(Printing, DefaultPrinterWithoutAPrinterThrowsAClearError) {
    platform::DefaultPrinter printer([] { return QString(); });
    try {
        printer.print(smallPage());
        FAIL() << "printed without a printer";
    } catch (const platform::AppError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("There is no default printer currently selected")));
    }
}

TEST_F(Printing, InstalledPrinterReplacesTheDefaultForItsLifetime) {
    platform::Printer* before = &platform::printer();
    {
        platform::FilePrinter outer(path(QStringLiteral("a.png")));
        platform::InstalledPrinter installOuter(outer);
        EXPECT_EQ(&platform::printer(), &outer);
        {
            platform::FilePrinter inner(path(QStringLiteral("b.png")));
            platform::InstalledPrinter installInner(inner);
            EXPECT_EQ(&platform::printer(), &inner);
        }
        EXPECT_EQ(&platform::printer(), &outer);
    }
    EXPECT_EQ(&platform::printer(), before);
}

} // namespace

/*
 * Builds one-page reports as lists of items measured in millimetres and paints them on any
 * QPainter device, scaling by that device's logical resolution and offsetting by the page's top
 * and left margins. DefaultPrinter sends the page to the printer its lookup names. FilePrinter
 * writes the page to a PDF, or to an image at 300 dots per inch, and keeps the page it printed
 * last. printer() returns the printer installed by the innermost live InstalledPrinter, or a
 * function-local DefaultPrinter. Each InstalledPrinter restores the one before it, so scopes must
 * end in reverse order.
 */
#include "platform/ui/Printer.h"
#include "platform/db/DatabaseError.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {

// Null means no printer is installed and printer() falls back to the default printer.
Printer* g_installed = nullptr;

constexpr double kMmPerInch = 25.4;
// The line width is given in millimetres and converted per device, so lines have the same
// thickness on paper and in files.
constexpr double kLineWidthMm = 0.2;
constexpr int kImageDpi = 300;

// The whole paper as the paint area: the report places its band at the
// margins itself, so a printer's own margins never shift the layout.
QPageLayout paperLayout(const ReportPage& page) {
    // ExactMatch keeps the exact millimetre size rather than snapping to the nearest standard
    // paper size.
    return QPageLayout(
        QPageSize(page.paperMm, QPageSize::Millimeter, page.documentName, QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void ReportPage::addText(double left, double top, const QString& text, double pointSize, bool bold) {
    // A width of 0 with left alignment simply starts the text at left.
    addAlignedText(left, top, 0, Qt::AlignLeft, text, pointSize, bold);
}

void ReportPage::addAlignedText(double left, double top, double width, Qt::Alignment alignment,
                                const QString& text, double pointSize, bool bold) {
    ReportItem item;
    item.kind = ReportItem::Kind::Text;
    // The height stays 0 because the text's height comes from its font; top is where the tops of
    // the glyphs go.
    item.mm = QRectF(left, top, width, 0);
    item.text = text;
    item.pointSize = pointSize;
    item.bold = bold;
    item.alignment = alignment;
    items.push_back(item);
}

void ReportPage::addRectangle(double left, double top, double width, double height) {
    ReportItem item;
    item.kind = ReportItem::Kind::Rectangle;
    item.mm = QRectF(left, top, width, height);
    items.push_back(item);
}

void ReportPage::addHorizontalLine(double left, double top, double width) {
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    // A line is a rectangle of zero height, so drawing from its top-left to its bottom-right
    // corner gives a horizontal line.
    item.mm = QRectF(left, top, width, 0);
    items.push_back(item);
}

void paintReportPage(QPainter& painter, const ReportPage& page) {
    const QPaintDevice* device = painter.device();
    // Example: at 300 dpi, sx is 300 / 25.4, about 11.81 units per mm; an item at left 10 on a
    // page with a 15 mm left margin is drawn at 25 × 11.81, about 295.3.
    const double sx = device->logicalDpiX() / kMmPerInch;
    const double sy = device->logicalDpiY() / kMmPerInch;
    const double originX = page.marginsMm.left();
    const double originY = page.marginsMm.top();
    const auto toDevice = [&](const QRectF& mm) {
        return QRectF((originX + mm.left()) * sx, (originY + mm.top()) * sy, mm.width() * sx,
                      mm.height() * sy);
    };

    // Saving and restoring keeps this pen, brush and font from leaking into the caller's painter.
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidthMm * sx);
    painter.setPen(pen);
    // With no brush, rectangles are drawn as outlines only.
    painter.setBrush(Qt::NoBrush);
    for (const ReportItem& item : page.items) {
        const QRectF r = toDevice(item.mm);
        switch (item.kind) {
        case ReportItem::Kind::Rectangle:
            painter.drawRect(r);
            break;
        case ReportItem::Kind::Line:
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportItem::Kind::Text: {
            QFont font(page.fontFamily);
            font.setPointSizeF(item.pointSize);
            font.setBold(item.bold);
            painter.setFont(font);
            // The metrics are taken on the painter's device so the measured width uses the same
            // units as r.
            const QFontMetricsF metrics(font, painter.device());
            const double textWidth = metrics.horizontalAdvance(item.text);
            double x = r.left();
            // Right alignment wins over centring. Example: a 50 mm box at 11.81 units per mm is
            // 590.6 units wide, so a 100-unit text centred in it starts 245.3 units after the
            // box's left edge.
            if (item.alignment & Qt::AlignRight)
                x = r.right() - textWidth;
            else if (item.alignment & Qt::AlignHCenter)
                x = r.left() + (r.width() - textWidth) / 2;
            // drawText places the baseline at the given point, so adding the ascent puts the tops
            // of the glyphs at the item's top.
            painter.drawText(QPointF(x, r.top() + metrics.ascent()), item.text);
            break;
        }
        }
    }
    painter.restore();
}

DefaultPrinter::DefaultPrinter(std::function<QString()> defaultPrinterName)
    : m_defaultPrinterName(std::move(defaultPrinterName)) {}

QString DefaultPrinter::systemDefaultPrinterName() {
    return QPrinterInfo::defaultPrinterName();
}

void DefaultPrinter::print(const ReportPage& page) {
    // The name is looked up on each print, so a change of default printer applies to the next
    // report.
    const QString name = m_defaultPrinterName();
    if (name.isEmpty())
        throw AppError(QStringLiteral("There is no default printer currently selected. Set up a default "
                                      "printer and print again."));
    QPrinter device(QPrinter::HighResolution);
    device.setPrinterName(name);
    device.setDocName(page.documentName);
    device.setCopyCount(1);
    // Full-page mode and zero margins put the painter's origin at the paper corner, which is what
    // paintReportPage assumes.
    device.setFullPage(true);
    device.setPageLayout(paperLayout(page));
    QPainter painter;
    if (!device.isValid() || !painter.begin(&device))
        throw AppError(QStringLiteral("Printer \"%1\" cannot print now; nothing was printed.").arg(name));
    paintReportPage(painter, page);
    painter.end();
    // The state is checked after end(), because the job is only completed when painting ends.
    if (device.printerState() == QPrinter::Error)
        throw AppError(QStringLiteral("Printing on \"%1\" failed.").arg(name));
}

FilePrinter::FilePrinter(QString path) : m_path(std::move(path)) {}

void FilePrinter::print(const ReportPage& page) {
    // The suffix is compared case-insensitively, so ".PDF" also writes a PDF.
    if (m_path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter writer(m_path);
        writer.setTitle(page.documentName);
        writer.setResolution(kImageDpi);
        writer.setPageLayout(paperLayout(page));
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppError(QStringLiteral("Cannot create file \"%1\".").arg(m_path));
        paintReportPage(painter, page);
        painter.end();
    } else {
        const double pxPerMm = kImageDpi / kMmPerInch;
        // Example: A4 paper of 210 × 297 mm at 300 / 25.4 pixels per mm gives a 2480 × 3508 image.
        QImage image(qRound(page.paperMm.width() * pxPerMm), qRound(page.paperMm.height() * pxPerMm),
                     QImage::Format_RGB32);
        // About 11811 dots per metre makes the image report 300 dpi, so paintReportPage's scale
        // matches the pixel size.
        const int dotsPerMeter = qRound(pxPerMm * 1000);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // The pixel buffer starts uninitialised, so it is filled white before painting.
        image.fill(Qt::white);
        QPainter painter(&image);
        paintReportPage(painter, page);
        painter.end();
        if (!image.save(m_path))
            throw AppError(QStringLiteral("Cannot create file \"%1\".").arg(m_path));
    }
    // A thrown error skips this, so lastPage and pagesPrinted count successful prints only.
    m_lastPage = page;
    ++m_pagesPrinted;
}

Printer& printer() {
    // The function-local default is created on the first call that needs printer().
    static DefaultPrinter defaultPrinter;
    return g_installed ? *g_installed : defaultPrinter;
}

InstalledPrinter::InstalledPrinter(Printer& printer) : m_previous(g_installed) {
    // The previous printer is saved first so the destructor can restore it, which lets
    // installations nest.
    g_installed = &printer;
}

InstalledPrinter::~InstalledPrinter() {
    g_installed = m_previous;
}

} // namespace platform

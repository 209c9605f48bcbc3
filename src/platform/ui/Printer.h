#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

namespace platform {

// One element of a fixed-layout report page. Positions and sizes are in
// millimetres from the top-left corner of the page's printable band.
struct ReportItem {
    enum class Kind { Text, Rectangle, Line };
    Kind kind = Kind::Text;
    // Text: left and top of the line, and the width that right-aligned or
    // centred text aligns in. Rectangle: its frame. Line: from the top-left
    // to the bottom-right corner.
    QRectF mm;
    QString text;
    double pointSize = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A one-page report: paper size, margins (the band starts at the top-left
// margin) and what is drawn on it.
struct ReportPage {
    QString documentName;
    QSizeF paperMm;
    QMarginsF marginsMm;
    QString fontFamily = QStringLiteral("Arial");
    std::vector<ReportItem> items;

    void addText(double left, double top, const QString& text, double pointSize = 8, bool bold = false);
    // Text aligned (right or centred) within the width from left.
    void addAlignedText(double left, double top, double width, Qt::Alignment alignment, const QString& text,
                        double pointSize = 8, bool bold = false);
    void addRectangle(double left, double top, double width, double height);
    void addHorizontalLine(double left, double top, double width);
};

// Draws a page on a painter whose origin is the top-left corner of the paper;
// millimetres are converted with the resolution of the painter's device.
void paintReportPage(QPainter& painter, const ReportPage& page);

// Where reports go when they are printed.
class Printer {
public:
    virtual ~Printer() = default;
    // Prints the page once; throws AppError when it cannot be printed.
    virtual void print(const ReportPage& page) = 0;
};

// The workstation's default printer: no printer choice, no preview, one copy.
class DefaultPrinter : public Printer {
public:
    // The lookup gives the name of the default printer, empty when none is set up.
    explicit DefaultPrinter(std::function<QString()> defaultPrinterName = systemDefaultPrinterName);
    void print(const ReportPage& page) override;

    static QString systemDefaultPrinterName();

private:
    std::function<QString()> m_defaultPrinterName;
};

// Renders every printed page to a file instead of paper: a PDF when the path
// ends in ".pdf", otherwise an image at 300 dots per inch. Keeps the last page.
class FilePrinter : public Printer {
public:
    explicit FilePrinter(QString path);
    void print(const ReportPage& page) override;

    const QString& path() const { return m_path; }
    int pagesPrinted() const { return m_pagesPrinted; }
    // The page printed last; empty before the first printing.
    const ReportPage& lastPage() const { return m_lastPage; }

private:
    QString m_path;
    int m_pagesPrinted = 0;
    ReportPage m_lastPage;
};

// The printer reports go to: the default printer unless one is installed.
Printer& printer();

// Installs a printer for its own lifetime; the one before comes back after.
class InstalledPrinter {
public:
    explicit InstalledPrinter(Printer& printer);
    ~InstalledPrinter();
    InstalledPrinter(const InstalledPrinter&) = delete;
    InstalledPrinter& operator=(const InstalledPrinter&) = delete;

private:
    Printer* m_previous;
};

} // namespace platform

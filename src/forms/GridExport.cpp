/*
 * Turns server field texts into display texts and exports a grid's dataset as an HTML table, the
 * same table the spreadsheet export writes. WriteGridAsHtml builds every line in memory from
 * AddHtmlHead, a header row, one row per record and AddHtmlTail, encodes the whole text to a
 * single-byte code page and writes it through QSaveFile. Cell texts come from the ExportFields
 * text function or, without one, straight from the query.
 */
#include "forms/GridExport.h"

#include "platform/db/DatabaseError.h"
#include "platform/ui/DataGrid.h"

#include <QSaveFile>
#include <QStringEncoder>

namespace forms {

QString fieldText(const platform::Locale& locale, FieldKind kind, const QString& serverText) {
    if (kind == FieldKind::Date) {
        // Only the first ten characters are parsed, so a date-time text is shown by its date part;
        // text that is not yyyy-MM-dd is returned unchanged.
        const QDate d = QDate::fromString(serverText.left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? locale.formatDate(d) : serverText;
    }
    if (kind == FieldKind::Time) {
        // The text must be exactly HH:mm:ss: a negative TIMEDIFF such as "-00:05:00" is not a
        // valid QTime and is shown as the server sent it.
        const QTime t = QTime::fromString(serverText, QStringLiteral("HH:mm:ss"));
        return t.isValid() ? locale.formatTime(t) : serverText;
    }
    return serverText;
}

QDate dateFromText(const platform::Locale& locale, const QString& text) {
    // Surrounding spaces are ignored; the exception message quotes the text as given, spaces
    // included.
    const QDate d = locale.parseDate(text.trimmed());
    if (!d.isValid())
        throw platform::ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

QStringList AddHtmlHead() {
    return {QStringLiteral("<!DOCTYPE HTML>"),
            QStringLiteral("<html>"),
            QStringLiteral("<head>"),
            QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html\" />"),
            QStringLiteral("<meta name=\"author\" content=\"Antrian Puskesmas\" />"),
            QStringLiteral("<meta name=\"title\" content=\"Daftar Rincian Pasien\" />"),
            QStringLiteral("<title>Daftar Rincian Pasien</title>"),
            QStringLiteral("<style type=\"text/css\">"),
            QStringLiteral("  table"),
            QStringLiteral("  {"),
            QStringLiteral("    border-collapse: collapse;"),
            QStringLiteral("  }"),
            QString(),
            QStringLiteral("  table, td, th"),
            QStringLiteral("  {"),
            QStringLiteral("    border: 1px solid black;"),
            QStringLiteral("    padding: 3px;"),
            QStringLiteral("  }"),
            QStringLiteral("</style>"),
            QStringLiteral("</head>"),
            QStringLiteral("<body>"),
            QStringLiteral("<table>")};
}

QStringList AddHtmlTail() {
    return {QStringLiteral("</table>"), QStringLiteral("</body>"), QStringLiteral("</html>")};
}

namespace {

// Cell texts are escaped so that a "<" or "&" in a value cannot break the table.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// windows-1252 is tried first; when the Qt build cannot provide it, Latin-1 is used.
QStringEncoder singleByteEncoder() {
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringConverter::Latin1);
    return encoder;
}

// The text in the single-byte code page. A letter the code page lacks becomes
// "?", as a single-byte conversion writes it; the encoder's own substitute, the
// control byte 0x1A, is dropped by spreadsheet programs.
QByteArray encoded(const QString& text) {
    QStringEncoder encoder = singleByteEncoder();
    const QByteArray whole = encoder.encode(text);
    // The usual case: every letter fits the code page and one pass is enough.
    if (!whole.contains('\x1a'))
        return whole;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one letter, so a character outside the basic plane becomes
        // a single "?" rather than two.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView letter = QStringView(text).mid(i, length);
        const QByteArray bytes = encoder.encode(letter);
        // A real 0x1A in the text is kept; only bytes the encoder put in place of a missing
        // letter, or a result that is not exactly one byte, become "?".
        const bool substituted = bytes == QByteArray("\x1a") && letter != QStringView(u"\x1a");
        out += bytes.size() == 1 && !substituted ? bytes : QByteArray("?");
        i += length;
    }
    return out;
}

ExportFields rawFields(const platform::Query& q) {
    // The text function holds the query by reference and reads values by the field's column name,
    // so it must not be used after the query is gone.
    return {q.columns(), [&q](int row, int field) { return q.value(row, q.columns()[field]); }};
}

} // namespace

int WriteGridAsHtml(platform::DataGrid& grid, const QString& fileName, const ExportFields& fields) {
    platform::Query* q = grid.dataset();
    // No dataset or a closed one gives zero data rows: the file then holds the head, the header
    // row and the tail only.
    const int rows = q && q->active() ? q->recordCount() : 0;

    QStringList lines = AddHtmlHead();
    lines << QStringLiteral("<tr>");
    for (const QString& name : fields.names)
        lines << QStringLiteral("<th>") + escaped(name) + QStringLiteral("</th>");
    for (int row = 0; row < rows; ++row) {
        lines << QStringLiteral("<tr>");
        for (int f = 0; f < int(fields.names.size()); ++f) {
            const QString value = fields.text ? fields.text(row, f) : q->value(row, fields.names[f]);
            lines << QStringLiteral("<td>") + escaped(value) + QStringLiteral("</td>");
        }
        lines << QStringLiteral("</tr>");
    }
    lines << AddHtmlTail();
    // Done before the file is opened, so the dataset ends on its last record even when saving
    // fails.
    if (rows > 0)
        q->moveTo(rows - 1);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // Every line, the last included, ends in CR LF.
    file.write(encoded(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    // commit replaces the target file only when all bytes were written; on failure an earlier file
    // of that name is left as it was.
    return file.commit() ? 0 : -1;
}

int WriteGridAsHtml(platform::DataGrid& grid, const QString& fileName) {
    // Without a dataset the field list is empty, so the header row has no cells.
    if (!grid.dataset())
        return WriteGridAsHtml(grid, fileName, ExportFields{});
    return WriteGridAsHtml(grid, fileName, rawFields(*grid.dataset()));
}

int SaveGridAsXls(platform::DataGrid& grid, const QString& fileName, const ExportFields& fields) {
    return WriteGridAsHtml(grid, fileName, fields);
}

int SaveGridAsXls(platform::DataGrid& grid, const QString& fileName) {
    return WriteGridAsHtml(grid, fileName);
}

} // namespace forms

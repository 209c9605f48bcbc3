#pragma once

#include "platform/sys/Environment.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class DataGrid;
class Query;
} // namespace platform

namespace forms {

// How a dataset field shows its value: dates and times in the workstation's
// short date and long time formats, everything else as the server sent it.
enum class FieldKind { Text, Date, Time };
QString fieldText(const platform::Locale& locale, FieldKind kind, const QString& serverText);

// Reads a date text in the workstation's short date format; throws a
// conversion error when the text is not such a date.
QDate dateFromText(const platform::Locale& locale, const QString& text);

// The fields of a grid's dataset as the export writes them: names in field
// order and the text of a value. Without a text function the server's text is written.
struct ExportFields {
    QStringList names;
    std::function<QString(int row, int field)> text;
};

// Fixed lines before the header row and after the last data row.
QStringList AddHtmlHead();
QStringList AddHtmlTail();

// Writes every record of the grid's dataset as an HTML table (lines ended by
// CR LF, single-byte code page, texts HTML-escaped) to exactly that file name;
// 0 when written, -1 when saving failed. The dataset is left on its last record.
int WriteGridAsHtml(platform::DataGrid& grid, const QString& fileName, const ExportFields& fields);
int WriteGridAsHtml(platform::DataGrid& grid, const QString& fileName);

// The spreadsheet export: the same HTML table, whatever the file's extension.
int SaveGridAsXls(platform::DataGrid& grid, const QString& fileName, const ExportFields& fields);
int SaveGridAsXls(platform::DataGrid& grid, const QString& fileName);

} // namespace forms

/*
 * Writes a statement followed by CRLF to a file in the current working directory, truncating what
 * it held before. One function returns quietly when the file cannot be opened; the other throws
 * AppError with the native path and Qt's error text.
 */
#include "platform/sys/TraceFile.h"
#include "platform/db/DatabaseError.h"

#include <QDir>
#include <QFile>

namespace platform {

void writeTraceFile(const QString& fileName, const QString& statement) {
    QFile file(QDir::current().filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((statement + QStringLiteral("\r\n")).toUtf8());
}

void writeTraceFileOrThrow(const QString& fileName, const QString& statement) {
    QFile file(QDir::current().filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    file.write((statement + QStringLiteral("\r\n")).toUtf8());
}

} // namespace platform

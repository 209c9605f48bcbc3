/*
 * Converts dates and times to and from text by the Locale's short date format and separators, and
 * starts another instance of the running program.
 */
#include "platform/sys/Environment.h"

#include <QCoreApplication>
#include <QProcess>

namespace platform {

QString Locale::formatDate(const QDate& date) const {
    QString format = shortDateFormat;
    // "/" in the format stands for the separator, so "dd/MM/yyyy" with '-' gives "dd-MM-yyyy".
    format.replace(u'/', dateSeparator);
    return date.toString(format);
}

QDate Locale::parseDate(const QString& text) const {
    // The program writes its own day/month/year texts with "/", "-" or ".",
    // whatever the workstation's separator; one separator throughout.
    for (const QChar separator : {dateSeparator, QChar(u'/'), QChar(u'-'), QChar(u'.')}) {
        QString format = shortDateFormat;
        format.replace(u'/', separator);
        const QDate date = QDate::fromString(text, format);
        // The first separator that gives a valid date wins; a text that mixes separators matches
        // none of them.
        if (date.isValid())
            return date;
    }
    return {};
}

QString Locale::formatTime(const QTime& time) const {
    const QString sep(timeSeparator);
    return time.toString(QStringLiteral("hh") + sep + QStringLiteral("mm") + sep + QStringLiteral("ss"));
}

bool startOwnExecutable() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

} // namespace platform

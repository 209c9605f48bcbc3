#include "platform/sys/Environment.h"

#include <QCoreApplication>
#include <QProcess>

namespace platform {

QString Locale::formatDate(const QDate& date) const {
    QString format = shortDateFormat;
    format.replace(u'/', dateSeparator);
    return date.toString(format);
}

QDate Locale::parseDate(const QString& text) const {
    QString format = shortDateFormat;
    format.replace(u'/', dateSeparator);
    return QDate::fromString(text, format);
}

QString Locale::formatTime(const QTime& time) const {
    const QString sep(timeSeparator);
    return time.toString(QStringLiteral("hh") + sep + QStringLiteral("mm") + sep + QStringLiteral("ss"));
}

bool startOwnExecutable() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

} // namespace platform

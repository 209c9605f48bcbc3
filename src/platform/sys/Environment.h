#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {

// Date and time formats of the workstation that conversions depend on.
struct Locale {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QChar dateSeparator = u'/';
    QChar timeSeparator = u'.';

    QString formatDate(const QDate& date) const;
    // Parses text in the short date format, its separator "/", "-" or "." (texts
    // the program itself wrote use any of them); an invalid date when it does not match.
    QDate parseDate(const QString& text) const;
    // "hh:mm:ss" with the locale's time separator.
    QString formatTime(const QTime& time) const;
};

// The workstation's clock; tests replace it.
struct Clock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QDate today() const { return now().date(); }
};

// Starts a new instance of the running executable and reports whether it started.
bool startOwnExecutable();

} // namespace platform

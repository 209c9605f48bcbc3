#pragma once

#include "platform/db/DatabaseError.h"

#include <QString>
#include <exception>

namespace core {

// The text of an error as the default error report shows it.
inline QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const platform::AppError*>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}

// The error's kind as the machine's messages name it: statements and
// connections, text-to-number or text-to-date conversions, anything else.
inline QString errorClassName(const std::exception& e) {
    if (dynamic_cast<const platform::DatabaseError*>(&e))
        return QStringLiteral("EZSQLException");
    if (dynamic_cast<const platform::ConversionError*>(&e))
        return QStringLiteral("EConvertError");
    return QStringLiteral("Exception");
}

} // namespace core

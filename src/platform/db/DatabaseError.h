#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// Base of every error the product reports to the user in a message box.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A statement or connection failed; the text is the server's message with the
// prefix the caller expects (for example "SQL Error: ").
class DatabaseError : public AppError {
public:
    DatabaseError(const QString& text, unsigned int code = 0) : AppError(text), m_code(code) {}
    unsigned int code() const { return m_code; }

private:
    unsigned int m_code;
};

// The client library's own errors (codes 2000 to 2999): the server could not
// be reached or the link to it was lost, whatever the statement.
inline bool isClientLibraryError(const std::exception& e) {
    const auto* database = dynamic_cast<const DatabaseError*>(&e);
    return database && database->code() >= 2000 && database->code() < 3000;
}

// A text that should have been a number, as reported by the conversion routines.
class ConversionError : public AppError {
public:
    using AppError::AppError;
};

// Converts decimal text to an integer the strict way: surrounding blanks and
// anything but an optional sign and digits are rejected.
int toInt(const QString& text);

} // namespace platform

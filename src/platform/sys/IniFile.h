#pragma once

#include <QString>

namespace platform {

// An INI file read and written key by key. Section and key names match
// without regard to case; a section keeps the case of its first write.
// Every access reads the file afresh and every write that changes the file
// replaces it atomically (temporary file, then rename) with owner-only
// permissions; a write that would leave the same content leaves it alone.
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Returns false when the file could not be written; callers that do not
    // report write failures may ignore it.
    bool writeString(const QString& section, const QString& key, const QString& value) const;

private:
    QString m_path;
};

} // namespace platform

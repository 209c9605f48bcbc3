#pragma once

#include "platform/sys/IniFile.h"

namespace core {

// The settings file "koneksi.jjk" beside the executable.
class AppSettings {
public:
    explicit AppSettings(QString path) : m_file(std::move(path)) {}

    static QString defaultPath();

    const QString& path() const { return m_file.path(); }
    QString read(const QString& section, const QString& key, const QString& defaultValue = QString()) const {
        return m_file.readString(section, key, defaultValue);
    }
    void write(const QString& section, const QString& key, const QString& value) const {
        m_file.writeString(section, key, value);
    }

private:
    platform::IniFile m_file;
};

} // namespace core

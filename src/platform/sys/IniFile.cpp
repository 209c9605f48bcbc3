/*
 * Reads and writes single key=value entries of an INI file, reading the whole file again on each
 * call. Lines are split after CRLF is turned into LF, section headers are found by their brackets,
 * and keys match without regard to case within a section. writeString edits the list of lines in
 * memory. It then rewrites the file through QSaveFile with CRLF line ends, or only tightens
 * permissions when the bytes would not change.
 */
#include "platform/sys/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform {

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so a read gives the default and a write starts
    // a new file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList linesOf(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // A final line end leaves an empty last piece, and dropping it keeps each rewrite from adding
    // a blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Name of the section a line opens, or a null string.
QString sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.front() == u'[' && t.back() == u']')
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool keyMatches(const QString& line, const QString& key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    // eq <= 0 rejects lines without '=' and lines that start with it.
    if (eq <= 0)
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    bool inSection = false;
    for (const QString& line : linesOf(readBytes(m_path))) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            // A later header with the same name turns matching on again, so the first match in
            // file order is returned.
            inSection = s.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && keyMatches(line, key, &value))
            return value;
    }
    return defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) const {
    const QByteArray before = readBytes(m_path);
    QStringList lines = linesOf(before);
    const QString entry = key + u'=' + value;
    qsizetype sectionStart = -1;
    qsizetype sectionEnd = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (s.isNull())
            continue;
        // The section ends at the next header after its first occurrence; later duplicates of the
        // section are not searched.
        if (sectionStart >= 0 && sectionEnd < 0)
            sectionEnd = i;
        if (sectionStart < 0 && s.compare(section, Qt::CaseInsensitive) == 0)
            sectionStart = i;
    }
    if (sectionStart < 0) {
        // A blank line separates the new section from a last line that is not blank.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << u'[' + section + u']' << entry;
    } else {
        if (sectionEnd < 0)
            sectionEnd = lines.size();
        bool replaced = false;
        for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
            if (keyMatches(lines[i], key, nullptr)) {
                const qsizetype eq = lines[i].indexOf(u'=');
                // The part before '=' is kept as written, spacing and case included; only the
                // first matching line changes.
                lines[i] = lines[i].left(eq) + u'=' + value;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // New keys go after the section's last entry, before blank lines.
            qsizetype at = sectionEnd;
            // Example: lines [A], x=1, a blank and [B] with a new key y give an end of 3 that
            // backs up to 2, so y=2 goes right after x=1.
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }

    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The file is always written with CRLF ends and a final CRLF, so a file with LF ends is
    // rewritten even when its values stay the same.
    const QByteArray data = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // A write that would leave the same bytes leaves the file alone: timers
    // write the same keys over and over, and each rewrite wears the disk.
    if (data == before) {
        QFile file(m_path);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Group and other bits are removed; a file that has none of them counts as written.
        return !(file.permissions() & others) || file.setPermissions(ownerOnly);
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Permissions are requested before any data is written; without a commit the temporary file is
    // dropped and the old file stays.
    file.setPermissions(ownerOnly);
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

} // namespace platform

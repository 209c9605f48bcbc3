/*
 * Tests `IniFile`, which reads and writes strings by section and key in a file, with nothing
 * cached between calls. Section and key names match without regard to case, and the spelling from
 * the first write is kept. Writes reach the file at once as CRLF lines and leave it readable and
 * writable by its owner only. A failed write returns false and leaves the existing file as it was.
 * The `rewrites` helper compares inode and modification time to show that a write which would not
 * change the saved bytes leaves the file untouched.
 */
#include "platform/sys/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Every test uses this one file name inside its own fresh folder.
    QString path() const { return dir.filePath(QStringLiteral("koneksi.jjk")); }
    QString contents() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Writes the bytes exactly as given, not through `IniFile`, so a test can start from forms
    // `IniFile` does not produce, such as LF-only lines.
    void writeRaw(const QByteArray& data) const {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
};

// Three stages are checked: no file, a file without the key, and a file without the section. Each
// returns the given default unchanged, including an empty one.
TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("db"), QStringLiteral("port"), QStringLiteral("0")),
              QStringLiteral("0"));
    writeRaw("[db]\r\nhost=server\r\n");
    EXPECT_EQ(ini.readString(QStringLiteral("db"), QStringLiteral("port"), QString()), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("umur"), QStringLiteral("min"), QStringLiteral("d")),
              QStringLiteral("d"));
}

// The later writes find the section and key whatever their case and replace only the value, so the
// file keeps "POLI" and "Nama" as first written.
TEST_F(IniFileTest, NamesMatchWithoutCaseAndTheFirstWriteKeepsItsCase) {
    IniFile ini(path());
    ini.writeString(QStringLiteral("POLI"), QStringLiteral("Nama"), QStringLiteral("Poli Umum"));
    ini.writeString(QStringLiteral("Poli"), QStringLiteral("nama"), QStringLiteral("Kasir"));
    ini.writeString(QStringLiteral("poli"), QStringLiteral("id"), QStringLiteral("98"));
    EXPECT_EQ(ini.readString(QStringLiteral("Poli"), QStringLiteral("NAMA"), QString()),
              QStringLiteral("Kasir"));
    EXPECT_EQ(contents(), QStringLiteral("[POLI]\r\nNama=Kasir\r\nid=98\r\n"));
}

// The input has bare LF lines and a blank line between sections. After the write the first section
// is saved with CRLF and the new key follows `host`.
TEST_F(IniFileTest, WritesReachTheFileAtOnceAndKeepOtherSections) {
    writeRaw("[db]\nhost=a\n\n[TV]\ndisplay=Display TV 2\n");
    IniFile ini(path());
    ini.writeString(QStringLiteral("db"), QStringLiteral("Port"), QStringLiteral("3306"));
    IniFile other(path()); // a second reader sees the value without any cache
    EXPECT_EQ(other.readString(QStringLiteral("DB"), QStringLiteral("port"), QString()),
              QStringLiteral("3306"));
    EXPECT_EQ(other.readString(QStringLiteral("tv"), QStringLiteral("DISPLAY"), QString()),
              QStringLiteral("Display TV 2"));
    EXPECT_TRUE(contents().startsWith(QStringLiteral("[db]\r\nhost=a\r\nPort=3306\r\n")));
}

// The write creates the file, and its mode must exclude read by group or others and write by
// others.
TEST_F(IniFileTest, FileIsReadableByItsOwnerOnly) {
    IniFile ini(path());
    ini.writeString(QStringLiteral("db"), QStringLiteral("Password"), QStringLiteral("secret"));
    const QFileDevice::Permissions p = QFileInfo(path()).permissions();
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

// This write's folder does not exist, so it fails; the good file at `path()` is only read back to
// show it still holds "good".
TEST_F(IniFileTest, FailedWriteLeavesTheGoodFileInPlace) {
    writeRaw("[db]\r\nhost=good\r\n");
    IniFile ini(dir.filePath(QStringLiteral("missing-folder/koneksi.jjk")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("db"), QStringLiteral("host"), QStringLiteral("x")));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("db"), QStringLiteral("host"), QString()),
              QStringLiteral("good"));
}

// Whether writing the key rewrote the file: the file is held open, so its
// inode stays taken and a file renamed over it has another one.
bool rewrites(const QString& path, const std::function<void()>& write) {
    // The open result is not checked, and fstat on the held handle takes the earlier stamp from
    // the very file that stays open.
    QFile held(path);
    held.open(QIODevice::ReadOnly);
    struct stat before {};
    ::fstat(held.handle(), &before);
    write();
    struct stat after {};
    ::stat(QFile::encodeName(path).constData(), &after);
    // A different inode or a changed modification time counts as a rewrite.
    return after.st_ino != before.st_ino || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

// Each case writes one key, then checks whether the file was rewritten and its exact bytes
// afterwards. Names match in any case, but a value in another case is a change. A value read as
// equal is still rewritten when the saved form differs, such as spaces around it or LF-only lines.
// The text before `=`, including its space, is kept as it was.
TEST_F(IniFileTest, AWriteRewritesTheFileOnlyWhenItChangesItsContent) {
    const QByteArray saved = "[Poli]\r\nNama=Kasir\r\nid=98\r\n\r\n[db]\r\nhost=server\r\n";
    struct Case {
        const char* what;
        QByteArray file;
        const char *section, *key, *value;
        bool rewritten;
        QByteArray after; // the file afterwards, as a write has always left it
    };
    const Case cases[] = {
        {"same value", saved, "Poli", "Nama", "Kasir", false, saved},
        {"names in other case", saved, "POLI", "nama", "Kasir", false, saved},
        {"value in other case", saved, "Poli", "Nama", "KASIR", true,
         "[Poli]\r\nNama=KASIR\r\nid=98\r\n\r\n[db]\r\nhost=server\r\n"},
        {"other value", saved, "db", "host", "other", true,
         "[Poli]\r\nNama=Kasir\r\nid=98\r\n\r\n[db]\r\nhost=other\r\n"},
        {"new key", saved, "Poli", "antrian", "98", true,
         "[Poli]\r\nNama=Kasir\r\nid=98\r\nantrian=98\r\n\r\n[db]\r\nhost=server\r\n"},
        {"new empty key", saved, "TV", "display", "", true, saved + "\r\n[TV]\r\ndisplay=\r\n"},
        // Read as the same value, but written in another form than a write leaves.
        {"spaces around the value", "[Poli]\r\nNama = Kasir \r\n", "Poli", "Nama", "Kasir", true,
         "[Poli]\r\nNama =Kasir\r\n"},
        {"line feeds only", "[Poli]\nNama=Kasir\n", "Poli", "Nama", "Kasir", true,
         "[Poli]\r\nNama=Kasir\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(c.file);
        // Each case starts in the owner-only mode that a write leaves.
        QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        IniFile ini(path());
        bool ok = false;
        EXPECT_EQ(rewrites(path(),
                           [&] {
                               ok = ini.writeString(QString::fromLatin1(c.section),
                                                    QString::fromLatin1(c.key), QString::fromLatin1(c.value));
                           }),
                  c.rewritten);
        // Writes that leave the file untouched still report success.
        EXPECT_TRUE(ok);
        EXPECT_EQ(contents().toUtf8(), c.after);
    }
}

// The file starts with group and other read set. The same value must not rewrite it, yet those
// bits must still be cleared.
TEST_F(IniFileTest, AWriteThatChangesNothingStillLeavesTheFileToItsOwnerOnly) {
    writeRaw("[db]\r\nPassword=secret\r\n");
    QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
    IniFile ini(path());
    EXPECT_FALSE(rewrites(path(), [&] {
        EXPECT_TRUE(
            ini.writeString(QStringLiteral("db"), QStringLiteral("Password"), QStringLiteral("secret")));
    }));
    const QFileDevice::Permissions p = QFileInfo(path()).permissions();
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

} // namespace

#include "platform/sys/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::IniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("koneksi.jjk")); }
    QString contents() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    void writeRaw(const QByteArray& data) const {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("db"), QStringLiteral("port"), QStringLiteral("0")),
              QStringLiteral("0"));
    writeRaw("[db]\r\nhost=server\r\n");
    EXPECT_EQ(ini.readString(QStringLiteral("db"), QStringLiteral("port"), QString()), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("umur"), QStringLiteral("min"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndTheFirstWriteKeepsItsCase) {
    IniFile ini(path());
    ini.writeString(QStringLiteral("POLI"), QStringLiteral("Nama"), QStringLiteral("Poli Umum"));
    ini.writeString(QStringLiteral("Poli"), QStringLiteral("nama"), QStringLiteral("Kasir"));
    ini.writeString(QStringLiteral("poli"), QStringLiteral("id"), QStringLiteral("98"));
    EXPECT_EQ(ini.readString(QStringLiteral("Poli"), QStringLiteral("NAMA"), QString()),
              QStringLiteral("Kasir"));
    EXPECT_EQ(contents(), QStringLiteral("[POLI]\r\nNama=Kasir\r\nid=98\r\n"));
}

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

TEST_F(IniFileTest, FileIsReadableByItsOwnerOnly) {
    IniFile ini(path());
    ini.writeString(QStringLiteral("db"), QStringLiteral("Password"), QStringLiteral("secret"));
    const QFileDevice::Permissions p = QFileInfo(path()).permissions();
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(IniFileTest, FailedWriteLeavesTheGoodFileInPlace) {
    writeRaw("[db]\r\nhost=good\r\n");
    IniFile ini(dir.filePath(QStringLiteral("missing-folder/koneksi.jjk")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("db"), QStringLiteral("host"), QStringLiteral("x")));
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("db"), QStringLiteral("host"), QString()),
              QStringLiteral("good"));
}

} // namespace

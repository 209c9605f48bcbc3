/*
 * Checks that the machine screen rewrites its settings file only when the chosen service point
 * changes. The fixture puts three active points into two unit tables and creates a work file, and
 * `choose` picks a point through the combo box and its select handler. For each deliverable the
 * test records the settings file's inode and modification time, runs forty timer reloads with the
 * file held open, and requires the stamp and text to be unchanged. Choosing another point must
 * then change the stamp and save the new name and id.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "support/AppFixture.h"

#include <QFile>
#include <sys/stat.h>

using core::Deliverable;

namespace {

// What a rewrite of the file changes: its inode (a new file renamed over it)
// and its modification time.
struct FileStamp {
    // Zero until `stampOf` fills it; a stamp is only meaningful when compared with another one
    // from `stampOf`.
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A failed stat fails the test without stopping it, and the zeroed struct is then returned as the
// stamp.
FileStamp stampOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return {st.st_ino, st.st_mtim};
}

class MachineSettingsWrites : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Both tables get the same three rows, so id 13 is what a choice of "Poli Gigi" must save
        // as the point's id.
        for (const char* table : {"units_antrian", "units"})
            db.exec(QStringLiteral(
                        "insert into %1 (id, unit, aktif) values (12,'Poli Umum',1),(13,'Poli Gigi',1),"
                        "(99,'Pendaftaran',1)")
                        .arg(QLatin1String(table)));
        QFile(workPath(QStringLiteral("noted sederhana.txt"))).open(QIODevice::WriteOnly);
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    QString settingsText() const {
        QFile f(settingsPath());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    TFLayarClient& screen() { return *app->FLayarClient; }
    // The select handler is called directly after the index is set. `findText` gives -1 for a name
    // that is not listed, which leaves no item selected.
    void choose(const QString& point) {
        screen().ComboBox1->setCurrentIndex(screen().ComboBox1->findText(point));
        screen().ComboBox1Select();
    }
};

// The machine reloads every half second and each reload writes the service
// point's four keys: an unchanged value must not rewrite the file.
TEST_F(MachineSettingsWrites, ReloadsWithTheSamePointLeaveTheFileAloneAndAChangeIsWritten) {
    // Both deliverables go through identical steps, and the trace labels any failure with the
    // executable's name.
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        makeApp(d);
        screen().FormShow();
        ASSERT_GT(screen().ComboBox1->count(), 0);
        choose(QStringLiteral("Poli Umum"));
        EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("Nama")),
                  QStringLiteral("Poli Umum"));
        const QString written = settingsText();
        const FileStamp before = stampOf(settingsPath());
        // Held open, the file's inode cannot be handed to a rewrite's new file.
        QFile held(settingsPath());
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));

        // Forty reloads at half a second each stand for twenty seconds of the machine running with
        // the same point.
        for (int reload = 0; reload < 40; ++reload)
            screen().Timer1Timer();
        // An equal stamp means there was neither a new file renamed over it nor a write in place.
        EXPECT_TRUE(stampOf(settingsPath()) == before);
        EXPECT_EQ(settingsText(), written);

        choose(QStringLiteral("Poli Gigi"));
        EXPECT_FALSE(stampOf(settingsPath()) == before);
        EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("Nama")),
                  QStringLiteral("Poli Gigi"));
        EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("id")), QStringLiteral("13"));
        // No dialog may appear anywhere in the run, including during the reloads.
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

} // namespace

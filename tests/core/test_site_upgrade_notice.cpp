// A site whose database lacks what db/upgrade.sql adds is told so once a start,
// where the person who sets the program up looks (a file beside the settings
// file, a note on the settings form, stderr), and the clerk is never shown it.
#include "call_fixture.h"
#include "core/SiteUpgradeNotice.h"
#include "core/Unit2.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"

#include <algorithm>

using core::Deliverable;
using testing_support::TestDatabase;

namespace {

std::string text(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

// The upgrade's indexes as "table|index|columns", lower case, sorted.
QStringList sorted(QStringList lines) {
    for (QString& line : lines)
        line = line.toLower();
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What db/upgrade.sql adds to a database without it is the list the program
// checks, index by index with its columns; before it, everything is missing,
// after it nothing.
TEST(SiteUpgradeNotice, ItsListIsWhatTheUpgradeFileAdds) {
    TestDatabase site(testing_support::withoutSiteUpgrade());
    ASSERT_EQ(site.secondaryIndexes(), 0);
    const core::SiteUpgradeState before = core::readSiteUpgrade(site.admin());
    ASSERT_TRUE(before.known) << before.failure.toStdString();
    EXPECT_EQ(before.missing.size(), qsizetype(core::siteUpgradeIndexes().size()) + 1);
    EXPECT_TRUE(before.missing.contains(QStringLiteral("finger_laporan: kolom hari")));

    site.loadSqlFile(QStringLiteral("db/upgrade.sql"));
    const QStringList added = site.rows(
        QStringLiteral("select table_name, index_name, group_concat(column_name order by seq_in_index "
                       "separator ', ') from information_schema.statistics where table_schema='%1' and "
                       "index_name<>'PRIMARY' group by table_name, index_name")
            .arg(site.name()));
    QStringList listed;
    for (const core::SiteUpgradeIndex& i : core::siteUpgradeIndexes())
        listed << QStringLiteral("%1|%2|%3")
                      .arg(QLatin1String(i.table), QLatin1String(i.name), QLatin1String(i.columns));
    EXPECT_GT(listed.size(), 40);
    EXPECT_EQ(text(sorted(listed)), text(sorted(added)));
    const core::SiteUpgradeState after = core::readSiteUpgrade(site.admin());
    EXPECT_TRUE(after.known);
    EXPECT_EQ(text(after.missing), "");
}

// On an upgraded database one index dropped, one of the upgrade's names on other
// columns, or a site's own "hari" in place of the upgrade's: each is named.
TEST(SiteUpgradeNotice, WhatIsMissingOrDifferentIsNamed) {
    struct Case {
        const char* change;
        QStringList missing;
    };
    const Case cases[] = {
        {"alter table finger_unit drop index idx_finger_unit_day",
         {QStringLiteral("finger_unit: idx_finger_unit_day (TanggalFingger)")}},
        {"alter table visits drop index idx_visits_unit, add index idx_visits_unit (tanggal)",
         {QStringLiteral("visits: idx_visits_unit (unit_id), ada dengan kolom lain (tanggal)")}},
        {"alter table finger_laporan drop index idx_finger_laporan_kode_hari, drop index "
         "idx_finger_laporan_pasien_hari, drop column hari, add column hari varchar(10) not null default ''",
         {QStringLiteral("finger_laporan: idx_finger_laporan_kode_hari (kode, hari)"),
          QStringLiteral("finger_laporan: idx_finger_laporan_pasien_hari (idpasien, hari, tanggal)"),
          QStringLiteral("finger_laporan: kolom hari")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TestDatabase site;
        site.exec(QLatin1String(c.change));
        const core::SiteUpgradeState state = core::readSiteUpgrade(site.admin());
        EXPECT_TRUE(state.known);
        EXPECT_EQ(text(state.missing), text(c.missing));
    }
}

// Whether a start told the site: the notice file is (re)written and stderr has
// the notice once.
class NoticeCapture {
public:
    explicit NoticeCapture(QString path) : m_path(std::move(path)) {
        QFile::remove(m_path);
        testing::internal::CaptureStderr();
    }
    // Ends the capture; how many notices went to stderr meanwhile.
    int toldOnStderr() {
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        return int(err.count(QStringLiteral("Database belum di-upgrade")));
    }
    QString file() const {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString m_path;
};

void expectNoBoxAbout(const testing_support::ScriptedDialogs& dialogs) {
    for (const QString& shown : dialogs.texts())
        EXPECT_FALSE(shown.contains(QStringLiteral("upgrade")) || shown.contains(QStringLiteral("idx_")))
            << shown.toStdString();
}

class SiteUpgradeNoticeOnSiteTables : public testing_support::OnTablesWithoutUpgrade,
                                      public call_testing::CallFixture {
protected:
    QString noticePath() const { return workPath(core::siteUpgradeNoticeFileName()); }
    // The program's folder has no upgrade file: the source tree's stands in.
    QString command() const {
        return QStringLiteral("mariadb --skip-column-names --batch --host=%1 --port=%2 --user=%3 -p "
                              "--database=%4 < " DESK_SOURCE_DIR "/db/upgrade.sql")
            .arg(db.server().host, QString::number(db.server().port), db.server().user, db.name());
    }
};

// Every kind of edition tells a site's layout at its start, in the file beside
// the settings file and on the settings form, naming what is missing, that the
// queue slows down and the command; no box. A second start tells it again.
TEST_F(SiteUpgradeNoticeOnSiteTables, EachStartTellsTheSetterOnceAndNoClerk) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    for (Deliverable d : {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_2023, Deliverable::Tandro,
                          Deliverable::Kelvasi_u1_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            NoticeCapture told(noticePath());
            dialogs.clear();
            makeApp(d);
            EXPECT_EQ(told.toldOnStderr(), 1);
            const QString notice = told.file();
            EXPECT_TRUE(notice.contains(
                QStringLiteral("finger_unit: idx_finger_unit_unit_day (UnitID, TanggalFingger)")));
            EXPECT_TRUE(notice.contains(QStringLiteral("finger_laporan: kolom hari")));
            EXPECT_TRUE(
                notice.contains(QStringLiteral("antrian akan makin lambat seiring bertambahnya riwayat")));
            EXPECT_TRUE(notice.contains(command())) << notice.toStdString();
            EXPECT_FALSE(notice.contains(db.server().password));
            const QLabel& note = *app->Form2->lbl_upgrade;
            EXPECT_TRUE(note.isVisibleTo(app->Form2));
            EXPECT_TRUE(note.text().contains(command()));
            EXPECT_TRUE(note.text().contains(QDir::toNativeSeparators(noticePath())));
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        }
    }
}

// A registration of the day's booking, as the inbox writes it.
void registerBooking(testing_support::TestDatabase& db, core::App& app,
                     testing_support::ScriptedDialogs& dialogs) {
    db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI ANAK',1)"));
    db.exec(
        QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES ('002','ANAK','1')"));
    db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, "
                           "kdPoli_puskesmas, kdPoliAntrian, kdpoli_bpjs, aktif) VALUES "
                           "('POLI ANAK','C','1',1,1,'002',1)"));
    registration_tests::insertVisitLookups(db);
    registration_tests::insertChoiceLookups(db);
    db.exec(QStringLiteral(
        "INSERT INTO patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, no_kartu) "
        "VALUES ('P001','Budi','1990-05-10','Slamet',1,1,'0')"));
    const QDate day = QDate::currentDate();
    db.exec(QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Budi','%1','poli anak','1','7')")
                .arg(day.toString(Qt::ISODate)));
    registration_tests::rememberDeskChoices(app.settings());
    registration::RegistrationForm& form = *app.frm_RegInbox;
    registration_tests::fillPatient(app, form, QStringLiteral("poli anak"), day, false);
    registration_tests::saveModally(dialogs, form);
}

// After the start, the caller screen's start-up (which connects again), calls,
// a registration and the settings form tell nothing more.
TEST_F(SiteUpgradeNoticeOnSiteTables, TheScreensStartUpCallsAndRegistrationsTellNothingMore) {
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    TFLayarClient& desk = atDesk();
    ASSERT_TRUE(QFile::exists(noticePath()));

    NoticeCapture told(noticePath());
    app->showMainWindow();
    setServicePoint(desk, QStringLiteral("99"), QStringLiteral("99"), QStringLiteral("Pendaftaran"),
                    QStringLiteral("Pendaftaran"), QStringLiteral("1"));
    desk.Button6Click();
    desk.BitUlangClick();
    ASSERT_EQ(rowOf(QStringLiteral("Pendaftaran"), QStringLiteral("A001"), today),
              QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    desk.Button6Click();
    registerBooking(db, *app, dialogs);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(no_apm,'|',flag) FROM finger_online")),
              QStringLiteral("C001|sudah"));
    dialogs.modalSteps.push_back([](platform::FormBase&) { return 0; });
    desk.Button1Click();
    EXPECT_EQ(told.toldOnStderr(), 0);
    EXPECT_FALSE(QFile::exists(noticePath()));
    expectNoBoxAbout(dialogs);
    // The note stays on the settings form for the setter who opens it.
    EXPECT_TRUE(app->Form2->lbl_upgrade->isVisibleTo(app->Form2));
}

// A check that fails (the link lost) keeps the start going, tells no clerk and
// leaves the notice as it was.
TEST_F(SiteUpgradeNoticeOnSiteTables, ACheckThatFailsIsSilentForTheClerk) {
    makeApp();
    QFile file(noticePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("earlier notice\n");
    file.close();
    const QString note = app->Form2->lbl_upgrade->text();
    db.exec(QStringLiteral("kill connection %1").arg(app->connection().currentSession().threadId));

    testing::internal::CaptureStderr();
    dialogs.clear();
    EXPECT_NO_THROW(core::tellSiteUpgrade(*app));
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(err.contains(QStringLiteral("Could not check the database for db/upgrade.sql")))
        << err.toStdString();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    QFile kept(noticePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier notice\n"));
    EXPECT_EQ(app->Form2->lbl_upgrade->text(), note);
}

// With the upgrade nothing is told, and the notice of an earlier start is gone.
class SiteUpgradeNoticeUpgraded : public call_testing::CallFixture {};

TEST_F(SiteUpgradeNoticeUpgraded, NothingIsToldAndAnEarlierNoticeIsRemoved) {
    const QString path = workPath(core::siteUpgradeNoticeFileName());
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier notice\n");
    earlier.close();
    testing::internal::CaptureStderr();
    makeApp();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(err.contains(QStringLiteral("upgrade"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(app->Form2->lbl_upgrade->isVisibleTo(app->Form2));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

} // namespace

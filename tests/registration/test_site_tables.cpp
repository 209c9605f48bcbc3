// The database a site already has: the tables of db/schema.sql, shared with
// other programs that insert and select by position, and the indexes of
// db/upgrade.sql that the site may or may not have added.
#include "core/App.h"
#include "registration/u_RegInbox.h"
#include "registration_fixture.h"
#include "support/AppFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <thread>

using core::Deliverable;
using testing_support::TestDatabase;

namespace {

// Index and column definitions of every table of a database, one line each.
QStringList layoutOf(TestDatabase& on, const QString& database) {
    QStringList out =
        on.rows(QStringLiteral("select table_name, index_name, seq_in_index, column_name, non_unique, "
                               "ifnull(sub_part,''), index_type from information_schema.statistics where "
                               "table_schema='%1' order by 1, 2, 3")
                    .arg(database));
    out +=
        on.rows(QStringLiteral("select table_name, ordinal_position, column_name, column_type, is_nullable, "
                               "ifnull(column_default,'(none)'), extra, ifnull(generation_expression,'') "
                               "from information_schema.columns where table_schema='%1' order by 1, 2")
                    .arg(database));
    return out;
}

// Columns a peer sees with "select *", per table.
QStringList visibleColumns(TestDatabase& on, const QString& database) {
    return on.rows(
        QStringLiteral("select table_name, group_concat(column_name order by ordinal_position) from "
                       "information_schema.columns where table_schema='%1' and extra not like "
                       "'%%INVISIBLE%%' group by table_name order by table_name")
            .arg(database));
}

std::string text(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

// db/upgrade.sql run by the command-line client on a database, as a site runs it.
class UpgradeRun {
public:
    explicit UpgradeRun(const TestDatabase& on) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), on.server().password);
        m_client.setProcessEnvironment(environment);
        m_client.setProcessChannelMode(QProcess::MergedChannels);
        m_client.setStandardInputFile(QStringLiteral(DESK_SOURCE_DIR "/db/upgrade.sql"));
        m_client.start(QStringLiteral("mariadb"),
                       {QStringLiteral("--protocol=TCP"), QStringLiteral("-h"), on.server().host,
                        QStringLiteral("-P"), QString::number(on.server().port), QStringLiteral("-u"),
                        on.server().user, on.name()});
        m_client.waitForStarted();
    }
    // What the client printed, once it has ended.
    QString output() {
        m_client.waitForFinished(120000);
        return QString::fromUtf8(m_client.readAll());
    }

private:
    QProcess m_client;
};

bool hasIndex(TestDatabase& on, const QString& table, const QString& index) {
    return on.scalar(QStringLiteral("select count(*) from information_schema.statistics where "
                                    "table_schema=database() and table_name='%1' and index_name='%2'")
                         .arg(table, index)) != QStringLiteral("0");
}

// The display program, the ticket printer and the booking service insert
// service-log rows by position and copy the log with "select *", in strict and
// in non-strict mode; the test database (with the upgrade) keeps the seven
// columns they know, in every table the columns of the plain tables.
TEST(SiteTables, APeerInsertsByPositionAndCopiesWithSelectStar) {
    TestDatabase db;
    for (const char* mode : {"STRICT_TRANS_TABLES", ""}) {
        SCOPED_TRACE(mode);
        db.exec(QStringLiteral("set session sql_mode='%1'").arg(QLatin1String(mode)));
        db.exec(QStringLiteral(
            "INSERT INTO finger_laporan VALUES (NULL,'Daftar','000001','A001',now(),NULL,'OnSite')"));
    }
    EXPECT_EQ(db.admin().execute(QStringLiteral("SELECT * FROM finger_laporan")).columns.size(), 7);
    db.exec(
        QStringLiteral("create table laporan_arsip (id int, nama varchar(100), idpasien varchar(20), kode "
                       "varchar(20), tanggal datetime, finish datetime, test varchar(20))"));
    db.exec(QStringLiteral("INSERT INTO laporan_arsip SELECT * FROM finger_laporan"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from laporan_arsip where test='OnSite'")),
              QStringLiteral("2"));
    db.exec(QStringLiteral("drop table laporan_arsip"));

    TestDatabase plain(testing_support::withoutSiteUpgrade());
    const QStringList withUpgrade = visibleColumns(db, db.name());
    EXPECT_EQ(text(withUpgrade), text(visibleColumns(db, plain.name())));
    EXPECT_GT(withUpgrade.size(), 30);
}

// A site runs db/upgrade.sql on its database: twice, or where some of the
// indexes exist already; it ends with the test database's indexes and columns.
TEST(SiteTables, TheUpgradeRunTwiceGivesTheTestDatabasesIndexesAndColumns) {
    TestDatabase tested;
    const QStringList expected = layoutOf(tested, tested.name());
    ASSERT_GT(expected.size(), 100);

    TestDatabase twice(testing_support::withoutSiteUpgrade());
    ASSERT_EQ(twice.secondaryIndexes(), 0);
    twice.loadSqlFile(QStringLiteral("db/upgrade.sql"));
    twice.loadSqlFile(QStringLiteral("db/upgrade.sql"));
    EXPECT_EQ(text(layoutOf(twice, twice.name())), text(expected));

    TestDatabase some(testing_support::withoutSiteUpgrade());
    some.exec(QStringLiteral("alter table finger_laporan add index idx_finger_laporan_tanggal (tanggal)"));
    some.exec(QStringLiteral("alter table visits add index idx_visits_tanggal (tanggal)"));
    some.loadSqlFile(QStringLiteral("db/upgrade.sql"));
    EXPECT_EQ(text(layoutOf(some, some.name())), text(expected));
}

// A site's own index under the name of one of the upgrade's, on other columns:
// the upgrade keeps it, adds the rest and names it.
TEST(SiteTables, AnIndexOfTheUpgradesNameOnOtherColumnsIsKeptAndNamed) {
    TestDatabase site(testing_support::withoutSiteUpgrade());
    site.exec(QStringLiteral("alter table finger_unit add index idx_finger_unit_day (NoKartu)"));
    const QString said = UpgradeRun(site).output();
    EXPECT_TRUE(
        said.contains(QStringLiteral("finger_unit: kept its own index idx_finger_unit_day on (NoKartu), "
                                     "not the upgrade's on (TanggalFingger)")))
        << said.toStdString();
    EXPECT_EQ(
        site.scalar(QStringLiteral("select group_concat(column_name) from information_schema.statistics "
                                   "where table_schema=database() and index_name='idx_finger_unit_day'")),
        QStringLiteral("NoKartu"));
    EXPECT_TRUE(hasIndex(site, QStringLiteral("finger_unit"), QStringLiteral("idx_finger_unit_kartu_day")));
}

// A peer keeps a transaction open on finger_loket (one read, then idle) while a
// site runs the upgrade: the upgrade's ALTER of that table waits for it, and a
// desk's read arriving meanwhile waits behind the ALTER. The desk is served
// within seconds, the other tables get their indexes, the table is named, and
// the upgrade run again once the peer has ended completes.
TEST(SiteTables, TheUpgradeBesideAnOpenTransactionHoldsADeskSecondsAndNamesTheTableToRunAgain) {
    TestDatabase tested;
    const QStringList expected = layoutOf(tested, tested.name());
    TestDatabase site(testing_support::withoutSiteUpgrade());
    std::unique_ptr<platform::Connection> peer = registration_tests::connectTo(site);
    peer->execute(QStringLiteral("set autocommit=0"));
    peer->execute(QStringLiteral("select count(*) from finger_loket"));

    UpgradeRun upgrade(site);
    ASSERT_TRUE(site.waitForSessionIn(QStringLiteral("Waiting for table metadata lock")));
    std::unique_ptr<platform::Connection> desk = registration_tests::connectTo(site);
    std::atomic<bool> served = false;
    QElapsedTimer waited;
    waited.start();
    QString deskFailure;
    std::thread read([&] {
        try {
            desk->execute(QStringLiteral("select count(*) from finger_loket"));
        } catch (const std::exception& e) {
            deskFailure = QString::fromUtf8(e.what());
        }
        served = true;
    });
    while (!served && waited.elapsed() < 15000)
        QThread::msleep(10);
    const qint64 deskWaitedMs = waited.elapsed();
    peer->execute(QStringLiteral("rollback"));
    read.join();
    const QString said = upgrade.output();

    EXPECT_LT(deskWaitedMs, 8000) << "the desk's read waited behind the upgrade";
    EXPECT_EQ(deskFailure, QString());
    EXPECT_TRUE(
        said.contains(QStringLiteral("finger_loket: not changed: another session kept a transaction open "
                                     "on it for 5 s; run db/upgrade.sql again")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("db/upgrade.sql: not done on finger_loket; run it again")))
        << said.toStdString();
    EXPECT_FALSE(hasIndex(site, QStringLiteral("finger_loket"), QStringLiteral("idx_finger_loket_status")));
    EXPECT_TRUE(hasIndex(site, QStringLiteral("recipes"), QStringLiteral("idx_recipes_visit")));

    EXPECT_TRUE(UpgradeRun(site).output().contains(QStringLiteral("db/upgrade.sql: done")));
    EXPECT_EQ(text(layoutOf(site, site.name())), text(expected));
}

QString sourceFile(const QString& relativePath) {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The README's index table names what db/upgrade.sql adds, index by index:
// "table|index|columns", in the file's order (one desk_upgrade_index call each).
TEST(SiteTables, TheReadmesIndexTableIsTheUpgradeFile) {
    QStringList upgrade;
    static const QRegularExpression index(
        QStringLiteral("^CALL desk_upgrade_index\\('(\\w+)', '(\\w+)', '([^']*)'\\);"),
        QRegularExpression::MultilineOption);
    for (auto i = index.globalMatch(sourceFile(QStringLiteral("db/upgrade.sql"))); i.hasNext();) {
        const QRegularExpressionMatch m = i.next();
        upgrade << m.captured(1) + u'|' + m.captured(2) + u'|' + m.captured(3);
    }
    ASSERT_GT(upgrade.size(), 40);

    const QString readme = sourceFile(QStringLiteral("README.md"));
    const qsizetype from = readme.indexOf(QStringLiteral("## Indexes the desk relies on"));
    ASSERT_GE(from, 0);
    const QString section = readme.mid(from, readme.indexOf(QStringLiteral("\n## "), from + 1) - from);
    EXPECT_TRUE(section.contains(QStringLiteral("mariadb --skip-column-names <database> < db/upgrade.sql")));
    QStringList table;
    static const QRegularExpression row(QStringLiteral("^\\| `(\\w+)` \\| ([^|]*) \\|"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression named(QStringLiteral("`(\\w+)`: `([^`]*)`"));
    for (auto r = row.globalMatch(section); r.hasNext();) {
        const QRegularExpressionMatch m = r.next();
        for (auto n = named.globalMatch(m.captured(2)); n.hasNext();) {
            const QRegularExpressionMatch i = n.next();
            table << m.captured(1) + u'|' + i.captured(1) + u'|' + i.captured(2);
        }
    }
    EXPECT_EQ(text(table), text(upgrade));
}

// The booking inbox registers a booking on a site's tables without the upgrade.
class RegistrationOnSiteTables : public testing_support::OnTablesWithoutUpgrade,
                                 public testing_support::AppFixture {};

TEST_F(RegistrationOnSiteTables, TheInboxRegistersABookingWithoutABox) {
    db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1)"));
    db.exec(
        QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES ('001','UMUM','1')"));
    db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, "
                           "kdPoli_puskesmas, kdPoliAntrian, kdpoli_bpjs, aktif) VALUES "
                           "('POLI UMUM','A','1',1,1,'001',1)"));
    registration_tests::insertVisitLookups(db);
    registration_tests::insertChoiceLookups(db);
    db.exec(
        QStringLiteral("INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                       "no_kartu) VALUES ('P001','Budi','Jl. Melati','1990-05-10','Slamet',1,1,'0')"));
    const QDate day = QDate::currentDate();
    db.exec(QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Budi','%1','poli umum','1','7')")
                .arg(day.toString(Qt::ISODate)));
    ASSERT_EQ(db.secondaryIndexes(), 0);

    makeApp(Deliverable::TandroReg_u3_2024);
    registration_tests::rememberDeskChoices(app->settings());
    registration::RegistrationForm& form = *app->frm_RegInbox;
    registration_tests::fillPatient(*app, form, QStringLiteral("poli umum"), day, false);
    registration_tests::saveModally(dialogs, form);

    // The form's reminder of the clinic, as on the test database; no error.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Poli Tujuaan Nama Pasien BUDI Adalah POLI UMUM\r\n"
                                                          "Silahkan Periksa Kembali Poli Tujuan")});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT unitid, kode, NoUrut FROM finger_unit ORDER BY id")),
              (QStringList{QStringLiteral("Pendaftaran|A001|1"), QStringLiteral("POLI UMUM|A001|1"),
                           QStringLiteral("Obat|A001|1"), QStringLiteral("Kasir|A001|1")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',nama,kode,test) FROM finger_laporan")),
              QStringLiteral("Daftar|A001|Online"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',patient_id,unit_id) FROM visits")),
              QStringLiteral("P001|1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM histories")), QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(no_apm,'|',flag) FROM finger_online")),
              QStringLiteral("A001|sudah"));
}

} // namespace

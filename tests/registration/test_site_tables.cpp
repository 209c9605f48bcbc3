// The database a site already has: the tables of db/schema.sql, shared with
// other programs that insert and select by position, and the indexes of
// db/upgrade.sql that the site may or may not have added.
#include "core/App.h"
#include "registration/u_RegInbox.h"
#include "registration_fixture.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QRegularExpression>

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

QString sourceFile(const QString& relativePath) {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The README's index table names what db/upgrade.sql adds, index by index:
// "table|index|columns", in the file's order.
TEST(SiteTables, TheReadmesIndexTableIsTheUpgradeFile) {
    QStringList upgrade;
    static const QRegularExpression statement(QStringLiteral("ALTER TABLE (\\w+)([^;]*);"));
    static const QRegularExpression index(QStringLiteral("ADD INDEX IF NOT EXISTS (\\w+) \\(([^)]*)\\)"));
    for (auto a = statement.globalMatch(sourceFile(QStringLiteral("db/upgrade.sql"))); a.hasNext();) {
        const QRegularExpressionMatch table = a.next();
        for (auto i = index.globalMatch(table.captured(2)); i.hasNext();) {
            const QRegularExpressionMatch m = i.next();
            upgrade << table.captured(1) + u'|' + m.captured(1) + u'|' + m.captured(2);
        }
    }
    ASSERT_GT(upgrade.size(), 40);

    const QString readme = sourceFile(QStringLiteral("README.md"));
    const qsizetype from = readme.indexOf(QStringLiteral("## Indexes the desk relies on"));
    ASSERT_GE(from, 0);
    const QString section = readme.mid(from, readme.indexOf(QStringLiteral("\n## "), from + 1) - from);
    EXPECT_TRUE(section.contains(QStringLiteral("mariadb <database> < db/upgrade.sql")));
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

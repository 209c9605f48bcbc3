#include "core/U_modul.h"
#include "report_fixture.h"

#include <QFile>

using core::Deliverable;

namespace {

class ServiceReport : public report_testing::ReportFixture {};

const QStringList kTitles = {"Tanggal",
                             "Nama Pasien",
                             "Jenis Pasien",
                             "Poli Tujuan",
                             "Daftar",
                             "Tunggu Pendaftaran",
                             "Panggil Pendaftaran",
                             "Pelayanan Pendaftaran",
                             "SelesaiPendaftaran",
                             "Tunggu Poli",
                             "Panggil Poli",
                             "Pelayanan Poli",
                             "Selesai Poli",
                             "Resep Sampai Farmasi",
                             "Pelayanan Farmasi",
                             "Pasien Mendapatkan Obat",
                             "OnSite",
                             "Online",
                             "MJKN",
                             "No Antrian"};

// The day of the fixture as the base build's report shows it.
QStringList expectedToday(const QString& shortDay) {
    const QString d = shortDay + u'|';
    return {
        d + "Ani & Co|UMUM|Poli Umum|08:00:00|00.05.00|08:05:00|00.05.00|08:10:00|00.20.00|08:30:00|00.15.00|"
            "08:45:00|08:45:00|00.15.00|09:00:00|1|||A001",
        d + "Budi|UMUM|Poli KIA|08:20:00|00.05.00|08:25:00|00.05.00|08:30:00|00.10.00|08:40:00||||||"
            "|1||P001",
        d + "Citra|UMUM|Poli Gigi|08:50:00|00.05.00|08:55:00|00.03.00|08:58:00|00.02.00|09:00:00|00.40.00|"
            "09:40:00|09:40:00|||||1|B001",
        d + "Citra|UMUM|Poli Gigi|08:50:00|00.05.00|08:55:00|00.03.00|08:58:00|00.32.00|09:30:00|00.10.00|"
            "09:40:00|09:40:00|||||1|B001",
        d + "Dodi|UMUM|Poli Umum|||||10:00:00|||||||||||",
    };
}

// The same day as the 2023 build's report shows it.
QStringList expectedTodayBySubqueries(const QString& shortDay) {
    const QString d = shortDay + u'|';
    return {
        "1|" + d +
            "Ani & Co|UMUM|Poli Umum|08:00:00|00.05.00|08:05:00|00.05.00|08:10:00|00.20.00|08:30:00|00.15.00|"
            "08:45:00|08:45:00|00.15.00|09:00:00|1|||A001",
        "2|" + d +
            "Budi|UMUM|Poli KIA|08:20:00|00.05.00|08:25:00|00.05.00|08:30:00|00.10.00|08:40:00||||||"
            "|1||P001",
        // The latest clinic call of the day counts.
        "3|" + d +
            "Citra|UMUM|Poli Gigi|08:50:00|00.05.00|08:55:00|00.03.00|08:58:00|00.32.00|09:30:00|00.10.00|"
            "09:40:00|09:40:00|||||1|B001",
    };
}

// The two clinic calls of one visit come in no fixed order.
QStringList inCallOrder(QStringList rows) {
    if (rows.size() == 5 && rows[2] > rows[3])
        rows.swapItemsAt(2, 3);
    return rows;
}

// Every visit of the day with the times of its steps: the registration, the
// desk call and the clinic call found in the service log by the ticket's
// code, sick-visit and healthy-visit clinics alike; one row per clinic call.
TEST_F(ServiceReport, ListsEveryVisitOfTheDayWithTheTimesOfItsSteps) {
    TFrm_daftar_rincian_pasien& report = openReport();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Daftar Rincian Pasien"));
    EXPECT_EQ(report.dtp1->date(), QDate::currentDate());
    QStringList titles;
    for (const auto& column : report.dbgrd_daftar->datasetModel()->columns())
        titles << column.title;
    EXPECT_EQ(titles, kTitles);

    EXPECT_EQ(lines(inCallOrder(shown(report))), lines(expectedToday(shortDay(today))));
    EXPECT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("5"));
}

TEST_F(ServiceReport, AnotherDayListsItsVisitsAndAnEmptyDayCountsZero) {
    TFrm_daftar_rincian_pasien& report = openReport();
    report.dtp1->setDate(QDate::fromString(yesterday, Qt::ISODate));
    const QStringList rows = shown(report);
    ASSERT_EQ(rows.size(), 1);
    // Without a desk call the registration row is not matched either.
    EXPECT_TRUE(rows[0].startsWith(shortDay(yesterday) + QStringLiteral("|Eko|UMUM|Poli Umum|||||08:00:00|")))
        << rows[0].toStdString();
    EXPECT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("1"));

    report.dtp1->setDate(QDate::fromString(yesterday, Qt::ISODate).addDays(-10));
    EXPECT_TRUE(shown(report).isEmpty());
    EXPECT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("0"));
}

// The 2023 build numbers its rows, names three fields with blanks, builds the
// report from the service log (patients with log rows, one row each) and
// saves the statement that ran.
TEST_F(ServiceReport, EarlierBuildBuildsTheReportFromTheServiceLogAndSavesTheStatement) {
    QFile::remove(workPath(QStringLiteral("onlineselect1.txt")));
    TFrm_daftar_rincian_pasien& report = openReport(Deliverable::TandroReg_2023);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    QStringList titles;
    for (const auto& column : report.dbgrd_daftar->datasetModel()->columns())
        titles << column.title;
    QStringList expectedTitles = kTitles;
    expectedTitles[8] = QStringLiteral("Selesai Pendaftaran");
    expectedTitles.prepend(QStringLiteral("No"));
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(report.exportFields().names.mid(6, 5),
              (QStringList{"Panggil Pendaftaran", "Pelayanan Pendaftaran", "Selesai Pendaftaran",
                           "Tunggu Poli", "Panggil Poli"}));

    EXPECT_EQ(lines(shown(report)), lines(expectedTodayBySubqueries(shortDay(today))));
    EXPECT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("3"));

    QFile trace(workPath(QStringLiteral("onlineselect1.txt")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(trace.readAll()), report.Rincian->lastStatement() + QStringLiteral("\r\n"));
    EXPECT_TRUE(report.Rincian->lastStatement().contains(QStringLiteral("c.tanggal=\"") + today + u'"'));
}

// The same patients came on earlier days, registered online under other
// codes: the day's report shows the day's codes and origins only, in both builds.
TEST_F(ServiceReport, OtherDaysLogRowsOfThePatientsChangeNothing) {
    const QString earlier =
        db.scalar(QStringLiteral("select date_format(curdate() - interval 30 day,'%Y-%m-%d')"));
    for (const Deliverable deliverable : {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(static_cast<int>(deliverable));
        TFrm_daftar_rincian_pasien& before = openReport(deliverable);
        const QStringList expected = shown(before);
        ASSERT_FALSE(expected.isEmpty());
        for (const char* patient : {"P0001", "P0002", "P0003", "P0004"}) {
            log(QStringLiteral("Daftar"), QLatin1String(patient), QStringLiteral("C099"), "07:00:00",
                "ONLINE", earlier);
            log(QStringLiteral("pendaftaran"), QLatin1String(patient), QStringLiteral("c099"), "07:05:00", "",
                earlier);
        }
        TFrm_daftar_rincian_pasien& after = openReport(deliverable);
        QStringList rows = shown(after);
        QStringList want = expected;
        rows.sort();
        want.sort();
        EXPECT_EQ(lines(rows), lines(want));
        db.exec(QStringLiteral("delete from finger_laporan where kode in ('C099','c099')"));
    }
}

TEST_F(ServiceReport, AFailingStatementIsReportedAndLeavesTheGridEmpty) {
    TFrm_daftar_rincian_pasien& report = openReport();
    ASSERT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("5"));
    db.exec(QStringLiteral("drop table histories"));
    dialogs.clear();
    report.btn_cari_daftar->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("histories")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(report.dbgrd_daftar->model()->rowCount(), 0);
}

TEST_F(ServiceReport, KeluarClosesTheReportAndThePatientView) {
    TFrm_daftar_rincian_pasien& report = openReport();
    app->Modul1->TampilanPasien->open();
    report.btn_keluar_daftar->click();
    EXPECT_FALSE(app->Modul1->TampilanPasien->active());
    EXPECT_FALSE(report.isShowing());
}

// A site's tables carry their primary keys and the columns of the service log
// only (no db/upgrade.sql): both builds list the day at open, after a change
// of the date and at "Hitung Rincian", without an error box.
class ServiceReportOnSiteTables : public testing_support::OnTablesWithoutUpgrade,
                                  public report_testing::ReportFixture {};

TEST_F(ServiceReportOnSiteTables, BothBuildsListTheDayAtOpenAtADateChangeAndAtHitungRincian) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    for (const Deliverable deliverable : {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(static_cast<int>(deliverable));
        const bool bySubqueries = deliverable == Deliverable::TandroReg_2023;
        const QStringList expected =
            bySubqueries ? expectedTodayBySubqueries(shortDay(today)) : expectedToday(shortDay(today));
        dialogs.clear();
        TFrm_daftar_rincian_pasien& report = openReport(deliverable);
        EXPECT_EQ(lines(inCallOrder(shown(report))), lines(expected));

        report.dtp1->setDate(QDate::fromString(yesterday, Qt::ISODate));
        const QStringList rows = shown(report);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows[0].contains(QStringLiteral("|Eko|UMUM|Poli Umum|"))) << rows[0].toStdString();

        report.dtp1->setDate(QDate::fromString(today, Qt::ISODate));
        report.btn_cari_daftar->click();
        EXPECT_EQ(lines(inCallOrder(shown(report))), lines(expected));
        EXPECT_EQ(report.lbl_hitung_pasien_daftarsms->text(), QString::number(expected.size()));
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    }
}

} // namespace

/*
 * Builds on AppFixture a fixture for the TFrm_daftar_rincian_pasien report. SetUp stores units,
 * clinic rows, five visits and their histories, and finger_laporan rows, through the visit and log
 * helpers. openReport builds the app and shows the form, and shown reads the grid's dataset model
 * back as text rows for comparison. Every time is stored as a full date-time, formed by putting
 * the ISO day strings today or yesterday in front of a clock time. shortDay turns such a day into
 * dd/MM/yyyy.
 */
#pragma once

#include "core/App.h"
#include "forms/U_daftarRincinapasien.h"
#include "support/AppFixture.h"

namespace report_testing {

// A day of four visits with their histories and service-log rows: a sick-visit
// clinic "A" whose letter a healthy-visit clinic shares, a healthy-visit
// clinic (codes "P.."), a patient called twice at the clinic, and a visit
// without log rows; plus a visit of yesterday.
class ReportFixture : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // The server returns both days as yyyy-MM-dd, which is the form visit and log put in front
        // of each time and the form shortDay parses.
        today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        yesterday = db.scalar(QStringLiteral("select date_format(curdate() - interval 1 day,'%Y-%m-%d')"));
        db.exec(
            QStringLiteral("insert into units (id, unit, aktif) values (12,'Poli Umum',1),(13,'Poli KIA',1),"
                           "(14,'Poli Gigi',1)"));
        db.exec(QStringLiteral("insert into typepatients (id, jenis) values (1,'UMUM'),(2,'BPJS')"));
        // Poli Umum and Poli KIA share the letter 'A' but differ in polisakit ('1' against '0'),
        // and Poli Gigi has 'B'. Both code columns equal the unit ids 12 to 14.
        db.exec(QStringLiteral(
            "insert into bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, aktif) values ('Poli Umum','A','1',12,12,1),('Poli KIA','A','0',13,13,1),"
            "('Poli Gigi','B','1',14,14,1)"));
        // Visit 1 has all three times. Visits 2 and 4 have only an arrival, visit 3 has an arrival
        // and a service time, and visit 5 is yesterday's. Visit 4 gets no finger_laporan row
        // below.
        visit(1, QStringLiteral("P0001"), QStringLiteral("Ani & Co"), 12, today, QStringLiteral("08:10:00"),
              QStringLiteral("08:45:00"), QStringLiteral("09:00:00"));
        visit(2, QStringLiteral("P0002"), QStringLiteral("Budi"), 13, today, QStringLiteral("08:30:00"),
              QString(), QString());
        visit(3, QStringLiteral("P0003"), QStringLiteral("Citra"), 14, today, QStringLiteral("08:58:00"),
              QStringLiteral("09:40:00"), QString());
        visit(4, QStringLiteral("P0004"), QStringLiteral("Dodi"), 12, today, QStringLiteral("10:00:00"),
              QString(), QString());
        visit(5, QStringLiteral("P0005"), QStringLiteral("Eko"), 12, yesterday, QStringLiteral("08:00:00"),
              QString(), QString());
        // The caller screen stores service-point names and codes in lower case.
        log(QStringLiteral("Daftar"), QStringLiteral("P0001"), QStringLiteral("A001"), "08:00:00", "OnSite");
        log(QStringLiteral("pendaftaran 1"), QStringLiteral("P0001"), QStringLiteral("a001"), "08:05:00");
        log(QStringLiteral("poli umum"), QStringLiteral("P0001"), QStringLiteral("a001"), "08:30:00");
        log(QStringLiteral("kasir"), QStringLiteral("P0001"), QStringLiteral("a001"), "09:05:00");
        log(QStringLiteral("Daftar"), QStringLiteral("P0002"), QStringLiteral("P001"), "08:20:00", "Online");
        log(QStringLiteral("pendaftaran"), QStringLiteral("P0002"), QStringLiteral("p001"), "08:25:00");
        log(QStringLiteral("poli kia"), QStringLiteral("P0002"), QStringLiteral("p001"), "08:40:00");
        log(QStringLiteral("Daftar"), QStringLiteral("P0003"), QStringLiteral("B001"), "08:50:00", "M-JKN");
        log(QStringLiteral("pendaftaran"), QStringLiteral("P0003"), QStringLiteral("b001"), "08:55:00");
        log(QStringLiteral("poli gigi"), QStringLiteral("P0003"), QStringLiteral("b001"), "09:00:00");
        log(QStringLiteral("poli gigi"), QStringLiteral("P0003"), QStringLiteral("b001"), "09:30:00");
        // This is yesterday's only row. It reuses code A001 of today's P0001, so the two rows
        // differ only in day and patient.
        log(QStringLiteral("Daftar"), QStringLiteral("P0005"), QStringLiteral("A001"), "08:00:00", "OnSite",
            yesterday);
    }

    void visit(int id, const QString& patient, const QString& name, int unit, const QString& day,
               const QString& arrived, const QString& served, const QString& medicine) {
        // An empty time becomes an unquoted SQL NULL. Any other time becomes a quoted literal of
        // day, a space and the time: 08:10:00 on today gives '<today> 08:10:00'.
        const auto at = [&](const QString& time) {
            return time.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1 %2'").arg(day, time);
        };
        // Every visit gets typepatient_id 1 and a tanggal of the day alone. Its times go into
        // histories under the same visit id.
        db.exec(QStringLiteral(
                    "insert into visits (id, patient_id, nama, unit_id, typepatient_id, tanggal) values "
                    "(%1,'%2','%3',%4,1,'%5')")
                    .arg(QString::number(id), patient, name, QString::number(unit), day));
        db.exec(QStringLiteral(
                    "insert into histories (visit_id, waktu_datang, waktu_dilayani, waktu_terima_obat) "
                    "values (%1,%2,%3,%4)")
                    .arg(QString::number(id), at(arrived), at(served), at(medicine)));
    }

    void log(const QString& name, const QString& patient, const QString& code, const char* time,
             const char* origin = "", QString day = QString()) {
        // An empty day means today. A default argument cannot name the member today, which is why
        // the check happens here.
        if (day.isEmpty())
            day = today;
        // origin is stored in the test column. QLatin1String makes strings of the char* time and
        // origin so that arg can take them.
        db.exec(QStringLiteral("insert into finger_laporan (nama, idpasien, kode, tanggal, test) values "
                               "('%1','%2','%3','%4 %5','%6')")
                    .arg(name, patient, code, day, QLatin1String(time), QLatin1String(origin)));
    }

    TFrm_daftar_rincian_pasien&
    openReport(core::Deliverable deliverable = core::Deliverable::TandroReg_u3_2024) {
        makeApp(deliverable);
        TFrm_daftar_rincian_pasien& report = *app->Frm_daftar_rincian_pasien;
        // Unlike BookingFixture::openList, this does not clear dialogs after showing the form.
        dialogs.showModal(report);
        return report;
    }

    // Each report row as the grid shows it, the fields joined by "|".
    static QStringList shown(const TFrm_daftar_rincian_pasien& report) {
        QStringList rows;
        // Reads the model behind dbgrd_daftar, not the painted cells, taking every column of every
        // row in model order. A row of 'a', '' and 'b' gives 'a||b'.
        const platform::DatasetModel& m = *report.dbgrd_daftar->datasetModel();
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c)
                cells << m.text(r, c);
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Rows one per line, for readable failures.
    static std::string lines(const QStringList& rows) { return rows.join(u'\n').toStdString(); }

    QString shortDay(const QString& day) const {
        // An empty or malformed day gives an empty string, because QDate::fromString then returns
        // an invalid date.
        return QDate::fromString(day, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    }

    QString today;
    QString yesterday;
};

} // namespace report_testing

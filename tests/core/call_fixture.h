#pragma once

#include "core/App.h"
#include "desk/ULayarClient.h"
#include "platform/ui/DataGrid.h"
#include "support/AppFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace call_testing {

// A test server of its own that writes its binary log as statements, as some
// sites set for a backup replica, and the fixture's database on it (a fixture
// derives from this first).
struct StatementLogServer {
    testing_support::RestartableServer server{
        {QStringLiteral("--log-bin"), QStringLiteral("--binlog-format=STATEMENT")}};
    testing_support::ServerAddress address = server.address();
    std::optional<testing_support::DatabasesOn> databasesHere{std::in_place, address};
};

// A small health-centre day for calling and skipping: service points, one
// display-board row per counter, and the queue rows of three registrations of
// today and one of yesterday (same code as today's first ticket).
class CallFixture : public testing_support::AppFixture {
protected:
    void SetUp() override {
        db.exec(QStringLiteral(
            "insert into units_antrian (id, unit, aktif) values (99,'Pendaftaran',1),"
            "(12,'Poli Umum',1),(13,'Poli Gigi',1),(97,'Obat',1),(98,'Kasir',1),(95,'Kasir 2',1)"));
        db.exec(QStringLiteral(
            "insert into units (id, unit, aktif) values (99,'Pendaftaran',1),(12,'Poli Umum',1),"
            "(13,'Poli Gigi',1),(97,'Obat',1),(98,'Kasir',1)"));
        db.exec(QStringLiteral(
            "insert into workers (id, nama, jabatan, aktif) values (1,'dr. Sari','Dokter',1)"));
        today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        yesterday = db.scalar(QStringLiteral("select date_format(curdate() - interval 1 day,'%Y-%m-%d')"));
        fillQueue();
    }

    // Display rows: one per counter id, plus a row found only by its text.
    void fillQueue() {
        for (const char* table : {"finger_unit", "finger_loket", "finger_laporan", "arduino"})
            db.exec(QStringLiteral("delete from ") + QLatin1String(table));
        db.exec(
            QStringLiteral("insert into arduino (id, loket, id_unit) values (1,'Loket 99','99'),"
                           "(2,'Loket 12','12'),(3,'Loket 97','97'),(4,'Loket 98','98'),(5,'Loket 95','95'),"
                           "(9,'Poli Umum','')"));
        registration(today, QStringLiteral("A001"), 3, 1, QStringLiteral("Ani"), QStringLiteral("Poli Umum"));
        registration(today, QStringLiteral("A002"), 4, 2, QStringLiteral("Budi"),
                     QStringLiteral("Poli Umum"));
        registration(today, QStringLiteral("B001"), 5, 1, QStringLiteral("Citra"),
                     QStringLiteral("Poli Gigi"));
        registration(yesterday, QStringLiteral("A001"), 3, 1, QStringLiteral("Ani"),
                     QStringLiteral("Poli Umum"));
    }

    // The four rows a registration writes: desk, clinic, pharmacy, cashier.
    void registration(const QString& date, const QString& code, int deskNo, int clinicNo, const QString& name,
                      const QString& clinic) {
        const QString values =
            QStringLiteral("('%1','%2','%3','%4','%5','%6',%7,'%8','%9','Belum','Belum','Belum')");
        const auto row = [&](const QString& unit, const QString& rujukan, const QString& kodePoli, int no,
                             const QString& index) {
            return values.arg(date, unit, rujukan, clinic, kodePoli, code, QString::number(no), index, name);
        };
        const QString desk = QString::number(deskNo);
        db.exec(QStringLiteral(
                    "insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, kode, "
                    "NoUrut, NoIndex, NamaPasien, status, kasir, obat) values ") +
                row(QStringLiteral("Pendaftaran"), QStringLiteral("Pendaftaran"), code, deskNo, desk) + u',' +
                row(clinic, clinic, QString(), clinicNo, code) + u',' +
                row(QStringLiteral("Obat"), QString(), QString(), deskNo, code) + u',' +
                row(QStringLiteral("Kasir"), QString(), QString(), deskNo, code));
    }

    // Makes the app and sets the screen to a service point in a call state.
    TFLayarClient& start(core::Deliverable deliverable, const QString& kind, const QString& counter,
                         const QString& unit, const QString& point, const QString& awal) {
        makeApp(deliverable);
        TFLayarClient& s = *app->FLayarClient;
        setServicePoint(s, kind, counter, unit, point, awal);
        dialogs.clear();
        return s;
    }
    // Puts a screen (of any App) at a service point in a call state.
    void setServicePoint(TFLayarClient& s, const QString& kind, const QString& counter, const QString& unit,
                         const QString& point, const QString& awal) {
        s.lbl_date = today;
        s.EDLoket->setText(kind);
        s.Edit1->setText(counter);
        s.Edit4 = unit;
        // A started screen has its service points listed.
        if (s.ComboBox1->findText(point) < 0)
            s.ComboBox1->addItem(point);
        s.ComboBox1->setCurrentText(point);
        s.cbb1->setCurrentText(QStringLiteral("dr. Sari"));
        s.lbl_jabatan->setText(QStringLiteral("Dokter"));
        s.edt_tv->setText(QStringLiteral("4"));
        s.lbl_awal = awal;
    }
    TFLayarClient& atClinic(const QString& awal = QStringLiteral("1"),
                            core::Deliverable d = core::Deliverable::TandroReg_u3_2024) {
        return start(d, QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("Poli Umum"),
                     QStringLiteral("Poli Umum"), awal);
    }
    TFLayarClient& atDesk(const QString& awal = QStringLiteral("1"),
                          core::Deliverable d = core::Deliverable::TandroReg_u3_2024) {
        return start(d, QStringLiteral("99"), QStringLiteral("99"), QStringLiteral("Pendaftaran"),
                     QStringLiteral("Pendaftaran"), awal);
    }

    // Makes a ticket current as a row click does.
    static void current(TFLayarClient& s, const QString& code, const QString& no,
                        const QString& name = QStringLiteral("Ani")) {
        s.DisplayNomor->setText(code);
        s.EDPilihNo = no;
        s.lbl_NamaPasien = name;
        s.lbl_NoIndexPasien = QStringLiteral("P-") + code;
    }

    // Clicks the row of a code in the visible list, as the clerk picks it.
    static void pick(TFLayarClient& s, const QString& code) {
        s.Button5Click();
        for (platform::DataGrid* g : s.listGrids()) {
            if (!g->isVisibleTo(&s))
                continue;
            platform::Query* q = g->dataset();
            for (int row = 0; row < q->recordCount(); ++row)
                if (q->value(row, QStringLiteral("kode")) == code) {
                    q->moveTo(row);
                    emit g->rowClicked(row);
                    return;
                }
        }
        FAIL() << "no listed row of " << code.toStdString();
    }

    // Status columns of one queue row: "status|kasir|obat|poli|flag_panggil".
    QString rowOf(const QString& unit, const QString& code, const QString& date) {
        return db.scalar(QStringLiteral("select concat_ws('|', status, kasir, obat, poli, flag_panggil) from "
                                        "finger_unit where UnitID='%1' and kode='%2' and TanggalFingger='%3'")
                             .arg(unit, code, date));
    }
    int count(const QString& table) {
        return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    QString display(const QString& where) {
        return db.scalar(
            QStringLiteral("select concat_ws('|', noantrian, loket, namadokter, jabatan) from arduino "
                           "where ") +
            where);
    }
    QString fileText(const QString& name) {
        QFile f(workPath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QString today;
    QString yesterday;
};

} // namespace call_testing

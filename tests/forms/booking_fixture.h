/*
 * Builds on AppFixture a fixture for the bookings list form. SetUp fills finger_online and the
 * patient tables through db. openList then builds the app for a deliverable and shows the list.
 * clickBooking and listed act on and read the form's Bookings dataset through its antrian column,
 * so a booking is found by its code and not by its row number.
 */
#pragma once

#include "core/App.h"
#include "forms/FCariPasien.h"
#include "forms/FHasilCari.h"
#include "forms/U_daftarpasien.h"
#include "registration/u_RegInbox.h"
#include "support/AppFixture.h"

namespace booking_testing {

// Bookings of today (desk and mobile channel) and of another day, and the
// patients the search can find.
class BookingFixture : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Both days come from the server's curdate(), so stored dates follow the server's day
        // whatever the client clock says. tomorrow gives one booking of another day.
        today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        tomorrow = db.scalar(QStringLiteral("select date_format(curdate() + interval 1 day,'%Y-%m-%d')"));
        // Doubled quotes write O'Neil. That booking has an empty patient_id, the Poli KIA one has
        // status '2' where the others have '1', and antrian '1' occurs twice, once today and once
        // tomorrow.
        db.exec(QStringLiteral("insert into finger_online (patient_id, nama, no_hp, tgl_sms, tgl_kunjungan, "
                               "poli, status, antrian) "
                               "values ('P0002','Budi Santoso','0812','%1','%1','poli umum','1','2'),"
                               "('P0001','Ani Lestari','0813','%1','%1','Poli Gigi','1','1'),"
                               "('','O''Neil','0814','%1','%1','poli umum','1','3'),"
                               "('P0003','Citra Dewi','0815','%1','%1','Poli KIA','2','4'),"
                               "('P0004','Dodi','0816','%2','%2','Poli Umum','1','1')")
                    .arg(today, tomorrow));
        db.exec(QStringLiteral("insert into villages (id, desa) values (1,'Sukamaju')"));
        db.exec(QStringLiteral("insert into typepatients (id, jenis) values (1,'UMUM'),(2,'BPJS')"));
        db.exec(QStringLiteral("insert into sexes (id, singkatan) values (1,'L'),(2,'P')"));
        db.exec(QStringLiteral("insert into schedules (id, nama) values (1,'Prolanis')"));
        // P0002 has a blank no_kartu, P0012 a zero birth date, and Q0001 is an O'Neil under an id
        // that no booking carries.
        db.exec(QStringLiteral(
            "insert into patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, village_id, typepatient_id, "
            "no_kartu, no_hp, schedule_id, tanggal_rutin) values "
            "('P0001','Ani Lestari','Jl. Mawar','1990-04-05','Joko',2,1,2,'0001234','0813',1,'12'),"
            "('P0002','Budi Santoso','Jl. Melati','1985-12-31','Budi Santoso',1,1,1,' ','0812',NULL,''),"
            "('P0012','Budiman','Jl. Kenanga','0000-00-00','Budiman',1,1,1,'0','0817',NULL,''),"
            "('Q0001','O''Neil','Jl. Anggrek','2001-01-02','O''Neil Sr',1,1,1,'0','0814',NULL,'')"));
    }

    TFrm_daftar_pasien& openList(core::Deliverable deliverable = core::Deliverable::TandroReg_2023) {
        makeApp(deliverable);
        TFrm_daftar_pasien& list = *app->Frm_daftar_pasien;
        dialogs.showModal(list);
        // dialogs is cleared after the list has been shown, so the tests start from an emptied
        // dialogs.
        dialogs.clear();
        return list;
    }

    // Makes a booking the current one the way a click on its row does.
    void clickBooking(TFrm_daftar_pasien& list, const QString& antrian) {
        // Rows are scanned in list order and the first match wins, so if both '1' bookings are
        // listed the earlier row is taken. moveTo comes before the click handler so that the
        // handler finds that row current.
        for (int row = 0; row < list.Bookings->recordCount(); ++row)
            if (list.Bookings->value(row, QStringLiteral("antrian")) == antrian) {
                list.Bookings->moveTo(row);
                list.dbgrd_daftarCellClick();
                return;
            }
        // This failure is non-fatal: the test goes on with whatever row was current before.
        ADD_FAILURE() << "no booking " << antrian.toStdString();
    }

    // Codes of the listed bookings, in list order.
    static QStringList listed(const TFrm_daftar_pasien& list) {
        QStringList out;
        for (int row = 0; row < list.Bookings->recordCount(); ++row)
            out << list.Bookings->value(row, QStringLiteral("antrian"));
        return out;
    }

    QString today;
    QString tomorrow;
};

} // namespace booking_testing

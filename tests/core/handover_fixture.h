/*
 * Sets up tests of handing a ticket over from the registration desk's screen to the registration
 * form. SetUp fills the unit, clinic-mapping, look-up and patient tables, then fillTicket writes
 * the five queue rows of ticket A003. A test calls desk() to make the app and point its screen at
 * that ticket, and queues saveWhenShown or onShow before the action that shows the form; each
 * queued step gets the shown form and returns its modal result. filledForAni gives the field list
 * onShow records when the form is filled for Ani, in the same order.
 */
#pragma once

#include "core/App.h"
#include "desk/ULayarClient.h"
#include "registration/RegistrationForm.h"
#include "registration/registration_fixture.h"
#include "support/AppFixture.h"

#include <QFile>

namespace handover_tests {

using core::Deliverable;
using registration::RegistrationForm;

// A registration desk with two mapped clinics, the look-up tables a save
// needs, two patients, and today's ticket A003 of Ani (P002): desk row 7,
// clinic row 3 (the ticket's earliest row), pharmacy and cashier rows, and a
// pharmacy row an earlier on-site re-registration left under the same code.
class HandOver : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Only the desk (99) and POLI UMUM are queue units, while units lists both clinics, POLI
        // UMUM (1) and POLI KIA (5).
        db.exec(QStringLiteral("INSERT INTO units_antrian (id, unit, aktif) VALUES (99,'Pendaftaran',1),"
                               "(1,'POLI UMUM',1)"));
        db.exec(
            QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(5,'POLI KIA',1)"));
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
                               "('001','UMUM','1'),('003','KIA','0')"));
        // Ties each clinic to its BPJS code by unit id: POLI UMUM (1) maps to '001', the code
        // filledForAni expects in lbl_bpjs_kode_poli.
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, aktif) VALUES ('POLI UMUM','A','1',1,1,'001',1),"
            "('POLI KIA','B','0',5,5,'003',1)"));
        registration_tests::insertVisitLookups(db);
        registration_tests::insertChoiceLookups(db);
        // Ani (P002) is the ticket's patient and the only one with a card number, '0001234', which
        // her queue rows carry as NoKartu by default.
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, no_kartu) VALUES "
            "('P001','Budi','1990-05-10','Slamet',1,1,'0'),('P002','Ani','1992-01-02','Joko',2,2,'0001234'"
            ")"));
        // Dates come from the server's clock, so the rows written and the dates expected agree
        // with the server's curdate().
        today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        yesterday = db.scalar(QStringLiteral("select date_format(curdate() - interval 1 day,'%Y-%m-%d')"));
        // The same day as a QDate, to compare with the form's date widgets.
        todayShown = QDate::fromString(today, Qt::ISODate);
        fillTicket();
    }

    void fillTicket() {
        // The clinic row is the earliest of the ticket, so the ticket's number is the clinic's.
        row(today, "POLI UMUM", "POLI UMUM", "A003", 3, "A003", "Ani");
        // A bare date sorts before this 08:00 time, which is what makes the clinic row the
        // earliest of the ticket.
        const QString later = today + QStringLiteral(" 08:00:00");
        // The desk row keeps its own number, 7, as NoIndex and records the clinic ticket A003 in
        // kode_poli.
        row(later, "Pendaftaran", "Pendaftaran", "A003", 7, "7", "Ani", "A003");
        row(later, "Obat", "", "A003", 7, "A003", "Ani");
        row(later, "Kasir", "", "A003", 7, "A003", "Ani");
        // Same unit and code as the row above; only the name tells the re-registration's leftover
        // row apart.
        row(later, "Obat", "", "A003", 7, "A003", "(OnsiteUlang) Ani");
    }

    void row(const QString& day, const char* unit, const char* rujukan, const char* code, int no,
             const char* index, const char* name, const char* kodePoli = "", const char* poli = "POLI UMUM",
             const char* patient = "P002", const char* card = "0001234") {
        // QString::arg takes at most nine strings per call, so a second arg() fills %10 (name) and
        // %11 (card).
        db.exec(QStringLiteral(
                    "INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, kode, "
                    "NoUrut, NoIndex, NoPasien, NamaPasien, NoKartu) VALUES "
                    "('%1','%2','%3','%4','%5','%6',%7,'%8','%9','%10','%11')")
                    .arg(day, QString::fromUtf8(unit), QString::fromUtf8(rujukan), QString::fromUtf8(poli),
                         QString::fromUtf8(kodePoli), QString::fromUtf8(code), QString::number(no),
                         QString::fromUtf8(index), QString::fromUtf8(patient))
                    .arg(QString::fromUtf8(name), QString::fromUtf8(card)));
    }

    // The screen at the registration desk with Ani's ticket selected.
    TFLayarClient& desk(Deliverable deliverable) {
        makeApp(deliverable);
        registration_tests::rememberDeskChoices(app->settings());
        TFLayarClient& screen = *app->FLayarClient;
        screen.lbl_date = today;
        screen.EDLoket->setText(QStringLiteral("99"));
        screen.Edit1->setText(QStringLiteral("99"));
        screen.Edit4 = QStringLiteral("Pendaftaran");
        screen.ComboBox1->setCurrentText(QStringLiteral("Pendaftaran"));
        screen.DisplayNomor->setText(QStringLiteral("A003"));
        screen.lbl_NoIndexPasien = QStringLiteral("P002");
        // Drops dialogs raised while the app started, so a test sees only those of the hand-over.
        dialogs.clear();
        return screen;
    }

    // The form the hand-over shows is saved with its own handler.
    void saveWhenShown() {
        dialogs.modalSteps.push_back([](platform::FormBase& base) {
            // dynamic_cast to a reference throws std::bad_cast if the shown form is not a
            // RegistrationForm.
            auto& form = dynamic_cast<RegistrationForm&>(base);
            form.SpeedButton2Click();
            return form.modalResult();
        });
    }

    // Records the form as the hand-over shows it, then closes it (or saves).
    struct Shown {
        bool shown = false;
        QStringList fields;
    };
    void onShow(Shown& seen, bool save) {
        // The step keeps a reference to seen, so the Shown must outlive the step's run.
        dialogs.modalSteps.push_back([&seen, save](platform::FormBase& base) {
            auto& form = dynamic_cast<RegistrationForm&>(base);
            seen.shown = true;
            seen.fields = {form.objectName(),
                           form.edt_nohpinbox->text(),
                           form.tgl_smsinbox->date().toString(Qt::ISODate),
                           form.tgl_kunjunganinbox->date().toString(Qt::ISODate),
                           form.lbl_poli->text(),
                           form.lbl_bpjs_kode_poli,
                           form.tgl_lahirinbox->date().toString(Qt::ISODate),
                           form.edt_noindexinbox->text(),
                           form.edt_namapasieninbox->text(),
                           form.edt_namajenispasien->text(),
                           form.edt_nobpjsinbox->text(),
                           form.edt_namakkinbox->text(),
                           form.lbl_sex_id,
                           form.edt_jeniskelamininbox->text()};
            if (save)
                form.SpeedButton2Click();
            // Without saving, the step reports mrCancel, as if the clerk closed the form.
            return save ? form.modalResult() : int(platform::mrCancel);
        });
    }
    // The day fills both the message and the visit dates; the other values follow from Ani's
    // patient row and the POLI UMUM mapping.
    QStringList filledForAni(const char* form, const QString& day) const {
        return {QString::fromUtf8(form),
                "0",
                day,
                day,
                "POLI UMUM",
                "001",
                "1992-01-02",
                "P002",
                "Ani",
                "BPJS",
                "0001234",
                "Joko",
                "2",
                "2"};
    }

    // Today's queue rows: unit|kode|NoUrut|NoIndex|name, in insertion order.
    QStringList todaysRows() {
        // The LIKE prefix matches today's rows with or without a time part.
        return db.rows(
            QStringLiteral("SELECT UnitID, kode, NoUrut, NoIndex, NamaPasien FROM finger_unit WHERE "
                           "TanggalFingger LIKE '%1%' ORDER BY id")
                .arg(today));
    }
    bool fileExists(const char* name) const { return QFile::exists(workPath(QString::fromUtf8(name))); }

    QString today, yesterday;
    QDate todayShown;
};

} // namespace handover_tests

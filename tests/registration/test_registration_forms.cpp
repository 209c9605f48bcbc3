/*
 * Drives the three registration forms through the whole app, per edition. Each case opens a form
 * in a freshly made app with a fixed clock and stored desk choices, fills a patient, saves through
 * a modal step, then reads tables, trace files, dialog texts and the modal result. SetUp seeds
 * clinics, the insurer's clinic list, the clinic mapping, look-up tables, two patients and one
 * booking for Budi at poli umum. A failed check, a failed step or a busy numbering lock leaves no
 * row of the save and keeps the form from closing with OK.
 */
#include "core/App.h"
#include "forms/U_daftarpasien.h"
#include "registration/LookupChoices.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "registration/u_RegInputSimpus.h"
#include "registration_fixture.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;
using registration::RegistrationForm;

namespace {

// Which of the app's three registration forms a case opens.
enum class Which { Inbox, Simpus, Antrian };

const QString kDay = QStringLiteral("2024-09-20");

// Clinics of both kinds (POLI UMUM "A" sick, POLI KIA "B" healthy, LAB "C"
// sick, POLI PKPR with a letter outside its kind), clinic 9 next to 90 to
// show exact mapping, look-up tables, a health centre and two patients.
class RegistrationFormsTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        db.exec(
            QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(5,'POLI KIA',1),"
                           "(9,'POLI PKPR',1),(90,'LAB',1)"));
        // Insurer clinic codes, which the mapping links through kdpoli_bpjs; POLI PKPR's 010 is
        // checked on opening.
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
            "('001','UMUM','1'),('003','KIA','0'),('009','LABORATORIUM','1'),('010','PKPR','0')"));
        // POLI PKPR's L is rank 12, past the healthy range of 1 to 10, so it gets no clinic
        // number. LAB's C is rank 3 of a sick clinic.
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, "
            "kdpoli_bpjs, aktif) VALUES ('POLI UMUM','A','1',1,1,'001',1),('POLI KIA','B','0',5,5,'003',1),"
            "('LAB','C','1',90,90,'009',1),('POLI PKPR','L','0',9,9,'010',1)"));
        registration_tests::insertVisitLookups(db);
        registration_tests::insertChoiceLookups(db);
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
            "no_kartu) VALUES ('P001','Budi','Jl. Melati','1990-05-10','Slamet',1,1,'0'),"
            "('P002','Ani','Jl. Mawar','1992-01-02','Joko',2,2,'0001234')"));
        // Budi's booking names the clinic in lower case, with status 1 and number 7; saving him at
        // POLI UMUM through the inbox marks it.
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Budi','%1','poli umum','1','7')")
                .arg(kDay));
    }

    // Makes a new app for the edition on each call, so every case in a loop starts with fresh
    // forms. The clock is fixed at 09:30 on the seeded day, and the desk choices are stored in the
    // settings.
    RegistrationForm& open(Deliverable deliverable, Which which) {
        makeApp(deliverable);
        app->clock().now = [] { return QDateTime(QDate(2024, 9, 20), QTime(9, 30)); };
        registration_tests::rememberDeskChoices(app->settings());
        switch (which) {
        case Which::Inbox:
            return *app->frm_RegInbox;
        case Which::Simpus:
            return *app->frm_RegInputSimpus;
        case Which::Antrian:
            return *app->frm_RegInputAntrian;
        }
        // Reached only with a value outside the three enumerators.
        return *app->frm_RegInbox;
    }

    void fillPatient(RegistrationForm& form, const QString& clinic, bool insured = false) {
        registration_tests::fillPatient(*app, form, clinic, QDate::fromString(kDay, Qt::ISODate), insured);
    }

    // Shows the form modally and presses save inside it, as a desk user would.
    void save(RegistrationForm& form) { registration_tests::saveModally(dialogs, form); }

    QStringList queueRows() {
        return db.rows(
            QStringLiteral("SELECT unitid, kode, NoUrut, NamaPasien FROM finger_unit ORDER BY id"));
    }
    // Row count of a table as text, the form the helper returns.
    QString count(const QString& table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
};

// ---------------------------------------------------------------------------
// What each form writes, per deliverable

TEST_F(RegistrationFormsTest, EachFormAndDeliverableWritesItsRows) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        Which which;
        QString prefix; // empty: no queue rows
        const char* logRows;
        const char* bookingCopies;
        QStringList traceFiles;
        QStringList noTraceFiles;
    };
    // Per case: the name prefix on queue rows (none for the u3_2024 queue form, which writes no
    // queue rows), the log and copy counts, and the trace files that must and must not exist.
    const Case cases[] = {
        {"inboxBase",
         Deliverable::TandroReg_u3_2024,
         Which::Inbox,
         QStringLiteral("(Online) "),
         "1",
         "1",
         {QStringLiteral("test3.sql")},
         {}},
        {"inbox2023",
         Deliverable::TandroReg_2023,
         Which::Inbox,
         QStringLiteral("(Online) "),
         "1",
         "1",
         {},
         {QStringLiteral("test3.sql")}},
        {"simpusBase",
         Deliverable::TandroReg_u3_2024,
         Which::Simpus,
         QStringLiteral("(Online) "),
         "0",
         "0",
         {},
         {}},
        {"queueFormBase",
         Deliverable::TandroReg_u3_2024,
         Which::Antrian,
         QString(),
         "0",
         "0",
         {QStringLiteral("setelah simpan simpus.txt")},
         {QStringLiteral("pendaftaran button3.txt")}},
        {"queueFormU1",
         Deliverable::TandroReg_u1_2024,
         Which::Antrian,
         QStringLiteral("(OnsiteUlang) "),
         "0",
         "0",
         {QStringLiteral("pendaftaran button3.txt")},
         {}},
        {"queueForm2023",
         Deliverable::TandroReg_2023,
         Which::Antrian,
         QStringLiteral("(OnsiteUlang) "),
         "0",
         "0",
         {},
         {QStringLiteral("pendaftaran button3.txt"), QStringLiteral("setelah simpan simpus.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every table a save writes and every trace file, so each case sees only its own
        // save and numbering restarts at A001.
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM finger_laporan"));
        db.exec(QStringLiteral("DELETE FROM finger_online_pasien"));
        for (const char* table : {"visits", "histories", "expenses"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
        for (const char* f : {"test3.sql", "pendaftaran button3.txt", "setelah simpan simpus.txt"})
            QFile::remove(workPath(QString::fromUtf8(f)));
        RegistrationForm& form = open(c.deliverable, c.which);
        fillPatient(form, QStringLiteral("poli umum"));
        save(form);

        const QString name = c.prefix + QStringLiteral("Budi");
        // With no earlier rows that day, all four rows carry A001 and number 1.
        EXPECT_EQ(queueRows(), c.prefix.isEmpty() ? QStringList()
                                                  : (QStringList{QStringLiteral("Pendaftaran|A001|1|") + name,
                                                                 QStringLiteral("POLI UMUM|A001|1|") + name,
                                                                 QStringLiteral("Obat|A001|1|") + name,
                                                                 QStringLiteral("Kasir|A001|1|") + name}));
        // The label holds the padded code after saving, even for the form that writes no queue
        // rows.
        EXPECT_EQ(form.numbers.lbl_NoUrut, QStringLiteral("A001"));
        EXPECT_EQ(count(QStringLiteral("finger_laporan")), QString::fromUtf8(c.logRows));
        EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QString::fromUtf8(c.bookingCopies));
        // Every case writes one visit for P001 at unit 1 on the visit day, and one history.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',patient_id,unit_id,tanggal) FROM visits")),
                  QStringLiteral("P001|1|") + kDay);
        EXPECT_EQ(count(QStringLiteral("histories")), QStringLiteral("1"));
        for (const QString& f : c.traceFiles)
            EXPECT_TRUE(QFile::exists(workPath(f))) << f.toStdString();
        for (const QString& f : c.noTraceFiles)
            EXPECT_FALSE(QFile::exists(workPath(f))) << f.toStdString();
        EXPECT_EQ(form.modalResult(), platform::mrOk);
    }
}

TEST_F(RegistrationFormsTest, InboxRegistersTheBookingAndTellsTheBookingList) {
    // Desk numbers up to 11 and clinic numbers up to 4 were issued today.
    db.exec(
        QStringLiteral(
            "INSERT INTO finger_unit (TanggalFingger, UnitID, NoUrut, kode) VALUES "
            "('%1','Pendaftaran',11,'B002'),('%1','POLI UMUM',4,'A004'),('2024-09-19','POLI UMUM',9,'A009')")
            .arg(kDay));
    // The 2023 inbox asks the desk to check the clinic, naming the patient in capitals, then
    // numbers, marks the booking and fills the booking list's labels.
    RegistrationForm& form = open(Deliverable::TandroReg_2023, Which::Inbox);
    fillPatient(form, QStringLiteral("poli umum"));
    save(form);

    EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Poli Tujuaan Nama Pasien BUDI Adalah POLI UMUM\r\n"
                                                       "Silahkan Periksa Kembali Poli Tujuan"));
    // Desk rows up to 11 give 12; POLI UMUM's 4 today gives 5 and code A005, and yesterday's 9 is
    // ignored.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT unitid, kode_poli, kode, NoUrut, NoIndex FROM finger_unit "
                               "WHERE NamaPasien LIKE '(Online)%' ORDER BY id")),
        (QStringList{QStringLiteral("Pendaftaran|A005|A005|12|12"), QStringLiteral("POLI UMUM||A005|5|A005"),
                     QStringLiteral("Obat||A005|12|A005"), QStringLiteral("Kasir||A005|12|A005")}));
    // The booking for poli umum is marked with the padded code; its copy keeps the booking number
    // 7 in no_apm.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(no_apm,'|',flag) FROM finger_online")),
              QStringLiteral("A005|sudah"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',pesan,no_apm,poli) FROM finger_online_pasien")),
              QStringLiteral("Online|7|POLI UMUM"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',nama,kode,test) FROM finger_laporan")),
              QStringLiteral("Daftar|A005|Online"));
    const TFrm_daftar_pasien& bookings = *app->Frm_daftar_pasien;
    EXPECT_EQ(bookings.lbl_loket, QStringLiteral("12"));
    EXPECT_EQ(bookings.lbl_poli, QStringLiteral("A005"));
    // The booking list shows the visit day as day-month-year.
    EXPECT_EQ(bookings.lbl_tgl_kunjungan, QStringLiteral("20-09-2024"));
    EXPECT_EQ(bookings.lbl_namapoli, QStringLiteral("POLI UMUM"));
    // The staff name is in the settings after the save.
    EXPECT_EQ(app->settings().read(QStringLiteral("Regristasi"), QStringLiteral("petugas")),
              QStringLiteral("Sri Wahyuni"));
}

TEST_F(RegistrationFormsTest, TwoRegistrationsInARowGetConsecutiveNumbers) {
    RegistrationForm& form = open(Deliverable::TandroReg_u3_2024, Which::Simpus);
    fillPatient(form, QStringLiteral("poli kia"));
    save(form);
    fillPatient(form, QStringLiteral("poli kia"));
    save(form);
    // The second save numbers after the first save's rows. KIA is healthy with letter B, so the
    // codes are Q001 then Q002, and each save's desk and clinic rows share one code and number.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT kode, NoUrut FROM finger_unit WHERE unitid IN ('Pendaftaran','POLI KIA') "
                  "ORDER BY id")),
              (QStringList{QStringLiteral("Q001|1"), QStringLiteral("Q001|1"), QStringLiteral("Q002|2"),
                           QStringLiteral("Q002|2")}));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("2"));
    EXPECT_EQ(form.numbers.lbl_NoUrut, QStringLiteral("Q002"));
    // This form's rows carry the "(Online) " prefix as well.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NamaPasien FROM finger_unit ORDER BY id DESC LIMIT 1")),
              QStringLiteral("(Online) Budi"));
}

// A clinic whose letter lies outside its kind gets no number: no form writes
// rows with the previous registration's code.
TEST_F(RegistrationFormsTest, ClinicWithoutANumberIsRefusedBeforeAnyRow) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        Which which;
    };
    const Case cases[] = {
        {"inbox", Deliverable::TandroReg_2023, Which::Inbox},
        {"simpus", Deliverable::TandroReg_u3_2024, Which::Simpus},
        {"queueForm", Deliverable::TandroReg_2023, Which::Antrian},
    };
    // The first save leaves A001 in the labels. The second, for POLI PKPR, must add no row and
    // must name the clinic in a message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationForm& form = open(c.deliverable, c.which);
        fillPatient(form, QStringLiteral("poli umum"));
        save(form);
        fillPatient(form, QStringLiteral("poli pkpr"));
        dialogs.clear();
        const QString rowsBefore = count(QStringLiteral("finger_unit"));
        save(form);
        EXPECT_EQ(count(QStringLiteral("finger_unit")), rowsBefore);
        EXPECT_TRUE(dialogs.texts().join(u'\n').contains(QStringLiteral("Nomor antrian poli POLI PKPR")))
            << dialogs.texts().join(u'\n').toStdString();
        // Clears the queue rows so the next case's first save starts at A001 again.
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
    }
}

// ---------------------------------------------------------------------------
// Checks of saving

TEST_F(RegistrationFormsTest, ChecksStopSavingWithTheFormsMessage) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        Which which;
        bool insured;
        std::function<void(RegistrationForm&)> spoil;
        QStringList messages;
    };
    // Each spoiler changes one field after the patient is filled, just before save is pressed: a
    // combo set to the no-choice text, or an unmapped clinic.
    const auto noStaff = [](RegistrationForm& f) {
        f.cb_namapetugas->setEditText(registration::kNothingChosen);
    };
    const auto noSender = [](RegistrationForm& f) {
        f.cb_pengirim->setEditText(registration::kNothingChosen);
    };
    const auto noInsurer = [](RegistrationForm& f) {
        f.cb_polibpjs->setEditText(registration::kNothingChosen);
    };
    const auto noClinicId = [](RegistrationForm& f) {
        f.cb_namapoliinbox->setEditText(QStringLiteral("GUDANG"));
    };
    // The inbox checks staff, sender and, for an insured patient, the insurer clinic, each with
    // its own message. The Simpus form with no insurer clinic and the queue form with no staff
    // save nothing and show no message. The queue form names an unmapped clinic.
    const Case cases[] = {
        {"inboxStaff",
         Deliverable::TandroReg_2023,
         Which::Inbox,
         false,
         noStaff,
         {QStringLiteral("Silahkan Pilih Nama Petugas Entry")}},
        {"inboxSender",
         Deliverable::TandroReg_2023,
         Which::Inbox,
         false,
         noSender,
         {QStringLiteral("Silahkan Pilih Pingirim")}},
        {"inboxInsurer",
         Deliverable::TandroReg_2023,
         Which::Inbox,
         true,
         noInsurer,
         {QStringLiteral("Silahkan Pilih Poli BPJS")}},
        {"simpusInsurerSilent", Deliverable::TandroReg_u3_2024, Which::Simpus, true, noInsurer, {}},
        {"queueFormStaffSilent", Deliverable::TandroReg_u3_2024, Which::Antrian, false, noStaff, {}},
        {"queueFormClinicId",
         Deliverable::TandroReg_u3_2024,
         Which::Antrian,
         false,
         noClinicId,
         {QStringLiteral("Silahkan Pilih Poli Tujuan")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationForm& form = open(c.deliverable, c.which);
        fillPatient(form, QStringLiteral("poli umum"), c.insured);
        // The step runs while the form is shown modally. Dialogs are cleared first, so only this
        // save's messages are compared.
        dialogs.modalSteps.push_back([&](platform::FormBase&) {
            dialogs.clear();
            c.spoil(form);
            form.SpeedButton2Click();
            return form.modalResult();
        });
        dialogs.showModal(form);
        EXPECT_EQ(dialogs.texts(), c.messages);
        // Neither a visit nor a booking copy is written, and the form does not close with OK.
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
        EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QStringLiteral("0"));
        EXPECT_NE(form.modalResult(), platform::mrOk);
    }
}

TEST_F(RegistrationFormsTest, Queue2023FormHasNoClinicIdCheck) {
    RegistrationForm& form = open(Deliverable::TandroReg_2023, Which::Antrian);
    fillPatient(form, QStringLiteral("poli umum"));
    dialogs.modalSteps.push_back([&](platform::FormBase&) {
        // GUDANG is not in the mapping, so there is neither a clinic id nor a letter.
        form.cb_namapoliinbox->setEditText(QStringLiteral("GUDANG"));
        form.SpeedButton2Click();
        return form.modalResult();
    });
    dialogs.showModal(form);
    EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("Silahkan Pilih Poli Tujuan")));
    // The save ran, was refused for want of a clinic number, and said so.
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_NE(form.modalResult(), platform::mrOk);
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
}

// ---------------------------------------------------------------------------
// The chain's messages and failures

// A paying patient whose card field holds a blank: a general visit, and no
// insurance registration with a blank card.
TEST_F(RegistrationFormsTest, BlankCardIsNoCardAndWritesNoInsuranceRegistration) {
    for (const Which which : {Which::Inbox, Which::Simpus}) {
        SCOPED_TRACE(static_cast<int>(which));
        // Clears the visit and insurance tables so each form's save is counted alone.
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        RegistrationForm& form = open(Deliverable::TandroReg_u3_2024, which);
        fillPatient(form, QStringLiteral("poli umum"));
        // A single blank in the card field counts as no card, so the visit is saved without an
        // insurance registration.
        form.edt_nobpjsinbox->setText(QStringLiteral(" "));
        save(form);
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
        EXPECT_EQ(count(QStringLiteral("bpjs_registrations")), QStringLiteral("0"));
    }
}

TEST_F(RegistrationFormsTest, InsuredLaboratoryVisitShowsTwoBeforeTheVisit) {
    struct Case {
        const char* name;
        Which which;
        bool shows;
    };
    // For an insured LAB patient, the Simpus and queue forms show a dialog reading 2 during the
    // save and the inbox does not. Every form still writes one laboratory request and one
    // insurance registration.
    for (const Case& c : {Case{"simpus", Which::Simpus, true}, Case{"queueForm", Which::Antrian, true},
                          Case{"inbox", Which::Inbox, false}}) {
        SCOPED_TRACE(c.name);
        RegistrationForm& form = open(Deliverable::TandroReg_2023, c.which);
        fillPatient(form, QStringLiteral("lab"), true);
        dialogs.clear();
        save(form);
        EXPECT_EQ(dialogs.texts().contains(QStringLiteral("2")), c.shows);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visitlabs")), QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM bpjs_registrations")), QStringLiteral("1"));
        // Cleared so the next form's counts start at zero.
        db.exec(QStringLiteral("DELETE FROM visitlabs"));
        db.exec(QStringLiteral("DELETE FROM bpjs_registrations"));
    }
}

// A failed save says so and keeps the form open with what the desk typed.
TEST_F(RegistrationFormsTest, FailedChainIsReportedPerFormAndChoicesAreStillRemembered) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        Which which;
        QStringList messages;
    };
    // The database's message as the forms show it.
    const QString refused = QStringLiteral("SQL Error: visit refused");
    // The u3_2024 queue form shows its own message before the database error; the other forms show
    // the error alone.
    const Case cases[] = {
        {"queueFormBase",
         Deliverable::TandroReg_u3_2024,
         Which::Antrian,
         {QStringLiteral("errorrrr simpan onsite ulang"), refused}},
        {"queueForm2023", Deliverable::TandroReg_2023, Which::Antrian, {refused}},
        {"simpus", Deliverable::TandroReg_u3_2024, Which::Simpus, {refused}},
        {"simpusCloud", Deliverable::Tandro, Which::Simpus, {refused}},
    };
    // Every visit insert fails, so each save gets as far as the visit step and fails there.
    db.exec(QStringLiteral("CREATE TRIGGER no_visit BEFORE INSERT ON visits FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'visit refused'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationForm& form = open(c.deliverable, c.which);
        fillPatient(form, QStringLiteral("poli umum"));
        dialogs.modalSteps.push_back([&](platform::FormBase&) {
            dialogs.clear();
            // The staff setting is blanked just before saving and holds the stored name again
            // after the failed save, so the choices are written even when the chain fails.
            app->settings().write(QStringLiteral("Regristasi"), QStringLiteral("petugas"), QString());
            form.SpeedButton2Click();
            return form.modalResult();
        });
        dialogs.showModal(form);
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_NE(form.modalResult(), platform::mrOk);
        // The typed name stays, and the clinic stays chosen as POLI UMUM.
        EXPECT_EQ(form.edt_namapasieninbox->text(), QStringLiteral("Budi"));
        EXPECT_EQ(form.cb_namapoliinbox->currentText(), QStringLiteral("POLI UMUM"));
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
        EXPECT_EQ(app->settings().read(QStringLiteral("Regristasi"), QStringLiteral("petugas")),
                  QStringLiteral("Sri Wahyuni"));
    }
}

TEST_F(RegistrationFormsTest, InboxLeavesAFailedChainToTheErrorReport) {
    db.exec(QStringLiteral("CREATE TRIGGER no_visit BEFORE INSERT ON visits FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'visit refused'"));
    RegistrationForm& form = open(Deliverable::TandroReg_2023, Which::Inbox);
    fillPatient(form, QStringLiteral("poli umum"));
    save(form);
    // The inbox passes the database message to the error report, whose text is the last dialog.
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("visit refused")));
    // The save is one transaction: no queue row and no booking copy stay.
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QStringLiteral("0"));
    // The booking list's desk label stays empty when the save failed.
    EXPECT_TRUE(app->Frm_daftar_pasien->lbl_loket.isEmpty());
    // Nothing was saved: the form stays open with what the desk typed.
    EXPECT_NE(form.modalResult(), platform::mrOk);
    EXPECT_EQ(form.edt_namapasieninbox->text(), QStringLiteral("Budi"));
}

// ---------------------------------------------------------------------------
// One save, one transaction

// Every table a save writes, and the booking's mark.
QStringList savedRows(testing_support::TestDatabase& db) {
    QStringList counts;
    for (const char* table : {"finger_online_pasien", "finger_unit", "finger_laporan", "visits", "histories",
                              "expenses", "bpjs_registrations", "visitlabs"})
        counts << QString::fromLatin1(table) + u'=' +
                      db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table));
    counts << QStringLiteral("marked=") +
                  db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'"));
    return counts;
}

// Also resets the booking marks, so marked counts only the current save.
void clearSavedRows(testing_support::TestDatabase& db) {
    for (const char* table : {"finger_online_pasien", "finger_unit", "finger_laporan", "visits", "histories",
                              "expenses", "bpjs_registrations", "visitlabs"})
        db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    db.exec(QStringLiteral("UPDATE finger_online SET flag='', no_apm=''"));
}

TEST_F(RegistrationFormsTest, AStepThatFailsLeavesNothingOfTheSaveAndTheRetryWritesItOnce) {
    const QStringList nothing = {QStringLiteral("finger_online_pasien=0"),
                                 QStringLiteral("finger_unit=0"),
                                 QStringLiteral("finger_laporan=0"),
                                 QStringLiteral("visits=0"),
                                 QStringLiteral("histories=0"),
                                 QStringLiteral("expenses=0"),
                                 QStringLiteral("bpjs_registrations=0"),
                                 QStringLiteral("visitlabs=0"),
                                 QStringLiteral("marked=0")};
    struct Case {
        const char* name;
        Deliverable deliverable;
        Which which;
        QString clinic;
        // The step made to fail: a trigger on its table, with a condition on NEW.
        QString table;
        QString event;
        QString condition;
        // Rows of the retry that succeeds.
        QStringList saved;
    };
    const QStringList inboxSaved = {QStringLiteral("finger_online_pasien=1"),
                                    QStringLiteral("finger_unit=4"),
                                    QStringLiteral("finger_laporan=1"),
                                    QStringLiteral("visits=1"),
                                    QStringLiteral("histories=1"),
                                    QStringLiteral("expenses=1"),
                                    QStringLiteral("bpjs_registrations=1"),
                                    QStringLiteral("visitlabs=0"),
                                    QStringLiteral("marked=1")};
    // Starts from the inbox's counts; a LAB visit adds one laboratory request.
    QStringList labSaved = inboxSaved;
    labSaved[8] = QStringLiteral("marked=0"); // the booking names another clinic
    labSaved[7] = QStringLiteral("visitlabs=1");
    // The queue form writes the four queue rows but neither a booking copy nor a log row.
    QStringList queueFormSaved = inboxSaved;
    queueFormSaved[0] = QStringLiteral("finger_online_pasien=0");
    queueFormSaved[2] = QStringLiteral("finger_laporan=0");
    // The Tandro Simpus form writes only the visit chain: no queue rows, copy, log or mark.
    const QStringList visitOnlySaved = {QStringLiteral("finger_online_pasien=0"),
                                        QStringLiteral("finger_unit=0"),
                                        QStringLiteral("finger_laporan=0"),
                                        QStringLiteral("visits=1"),
                                        QStringLiteral("histories=1"),
                                        QStringLiteral("expenses=1"),
                                        QStringLiteral("bpjs_registrations=1"),
                                        QStringLiteral("visitlabs=0"),
                                        QStringLiteral("marked=0")};
    const QString umum = QStringLiteral("poli umum");
    const Deliverable inbox = Deliverable::TandroReg_2023;
    const Deliverable queueForm = Deliverable::TandroReg_u1_2024;
    // Each case makes one step fail, and a queue row step is chosen by UnitID. The whole save must
    // then leave nothing, and the retry must write each row exactly once.
    const std::vector<Case> cases = {
        {"inbox: booking copy", inbox, Which::Inbox, umum, "finger_online_pasien", "INSERT", "1", inboxSaved},
        {"inbox: desk row", inbox, Which::Inbox, umum, "finger_unit", "INSERT", "NEW.UnitID='Pendaftaran'",
         inboxSaved},
        {"inbox: booking mark", inbox, Which::Inbox, umum, "finger_online", "UPDATE", "1", inboxSaved},
        {"inbox: log row", inbox, Which::Inbox, umum, "finger_laporan", "INSERT", "1", inboxSaved},
        {"inbox: clinic row", inbox, Which::Inbox, umum, "finger_unit", "INSERT", "NEW.UnitID='POLI UMUM'",
         inboxSaved},
        {"inbox: pharmacy row", inbox, Which::Inbox, umum, "finger_unit", "INSERT", "NEW.UnitID='Obat'",
         inboxSaved},
        {"inbox: cashier row", inbox, Which::Inbox, umum, "finger_unit", "INSERT", "NEW.UnitID='Kasir'",
         inboxSaved},
        {"inbox: visit", inbox, Which::Inbox, umum, "visits", "INSERT", "1", inboxSaved},
        {"inbox: history", inbox, Which::Inbox, umum, "histories", "INSERT", "1", inboxSaved},
        {"inbox: fee", inbox, Which::Inbox, umum, "expenses", "INSERT", "1", inboxSaved},
        {"inbox: insurance registration", inbox, Which::Inbox, umum, "bpjs_registrations", "INSERT", "1",
         inboxSaved},
        {"inbox: laboratory request", inbox, Which::Inbox, QStringLiteral("lab"), "visitlabs", "INSERT", "1",
         labSaved},
        {"queue form: desk row", queueForm, Which::Antrian, umum, "finger_unit", "INSERT",
         "NEW.UnitID='Pendaftaran'", queueFormSaved},
        {"queue form: cashier row", queueForm, Which::Antrian, umum, "finger_unit", "INSERT",
         "NEW.UnitID='Kasir'", queueFormSaved},
        {"queue form: visit", queueForm, Which::Antrian, umum, "visits", "INSERT", "1", queueFormSaved},
        {"queue form: insurance registration", queueForm, Which::Antrian, umum, "bpjs_registrations",
         "INSERT", "1", queueFormSaved},
        {"information-system form: history", Deliverable::Tandro, Which::Simpus, umum, "histories", "INSERT",
         "1", visitOnlySaved},
        {"information-system form: insurance registration", Deliverable::Tandro, Which::Simpus, umum,
         "bpjs_registrations", "INSERT", "1", visitOnlySaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSavedRows(db);
        // Adds the trigger refuse_step, which is dropped by name before the retry.
        registration_tests::refuseStep(db, c.event, c.table, c.condition);
        RegistrationForm& form = open(c.deliverable, c.which);
        fillPatient(form, c.clinic, true);
        save(form);
        EXPECT_EQ(savedRows(db), nothing);
        // Reported after the save had ended: no transaction and no lock is left open.
        EXPECT_EQ(app->connection()
                      .execute(QStringLiteral("SELECT @@in_transaction AS t"))
                      .firstValue(QStringLiteral("t")),
                  QStringLiteral("0"));
        // A fresh connection can take the day's numbering lock without an exception, so the failed
        // save released it.
        EXPECT_NO_THROW(registration::NumberingLock(*registration_tests::connectTo(db), kDay, 0));

        db.exec(QStringLiteral("DROP TRIGGER refuse_step"));
        RegistrationForm& retry = open(c.deliverable, c.which);
        fillPatient(retry, c.clinic, true);
        save(retry);
        // The retry on a freshly made form writes the counts of one normal save.
        EXPECT_EQ(savedRows(db), c.saved);
    }
}

TEST_F(RegistrationFormsTest, InboxSaveRefusedForABusyNumberingLeavesNoCopy) {
    RegistrationForm& form = open(Deliverable::TandroReg_2023, Which::Inbox);
    fillPatient(form, QStringLiteral("poli umum"));
    {
        // Another desk numbers the same day for longer than this one waits.
        auto other = registration_tests::connectTo(db);
        // Another connection holds the lock until the closing brace, so the first save finds
        // numbering busy and the retry after the brace does not.
        const registration::NumberingLock held(*other, kDay);
        save(form);
    }
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("sedang dibuat oleh loket lain")))
        << dialogs.texts().last().toStdString();
    EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
    // Refused before anything was written, the form stays open for the retry.
    EXPECT_NE(form.modalResult(), platform::mrOk);

    // With the lock released, the same form saves in full: one copy, four queue rows and one
    // visit.
    save(form);
    EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("4"));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(RegistrationFormsTest, OpeningSetsPatientTypeClinicAndInsurerClinic) {
    struct Case {
        const char* name;
        QString card;
        QString clinic;
        bool general;
        QString unit;
        QString unitId;
        QString insurerCode;
    };
    // A card of 0, empty or blank makes the patient general: the box reads Umum and the insurer
    // clinic combo is disabled. Card 0001 makes the patient insured, shown as BPJS.
    const Case cases[] = {
        {"generalUmum", QStringLiteral("0"), QStringLiteral("poli umum"), true, QStringLiteral("POLI UMUM"),
         QStringLiteral("1"), QStringLiteral("001")},
        // An empty or blank card field is no card, as "0" is.
        {"generalEmptyCard", QString(), QStringLiteral("poli umum"), true, QStringLiteral("POLI UMUM"),
         QStringLiteral("1"), QStringLiteral("001")},
        {"generalBlankCard", QStringLiteral(" "), QStringLiteral("poli umum"), true,
         QStringLiteral("POLI UMUM"), QStringLiteral("1"), QStringLiteral("001")},
        // Clinic 9 takes its own mapping, not that of clinic 90.
        {"exactClinicId", QStringLiteral("0001"), QStringLiteral("poli pkpr"), false,
         QStringLiteral("POLI PKPR"), QStringLiteral("9"), QStringLiteral("010")},
        {"unknownClinic", QStringLiteral("0"), QStringLiteral("gudang"), true, QString(), QString(),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationForm& form = open(Deliverable::TandroReg_u3_2024, Which::Antrian);
        fillPatient(form, c.clinic);
        form.edt_nobpjsinbox->setText(c.card);
        dialogs.showModal(form);
        // After two openings the combos must still list one staff member and four clinics, so
        // opening does not add their items again.
        dialogs.showModal(form); // a second opening duplicates nothing
        EXPECT_EQ(form.CheckBox1->isChecked(), c.general);
        EXPECT_EQ(form.CheckBox1->text(), c.general ? QStringLiteral("Umum") : QStringLiteral("BPJS"));
        EXPECT_EQ(form.cb_polibpjs->isEnabled(), !c.general);
        // Clinic, id and insurer code come from the mapping row of that exact id, so POLI PKPR
        // gives 9 and 010. An unknown clinic leaves all three empty.
        EXPECT_EQ(form.cb_namapoliinbox->currentText(), c.unit);
        EXPECT_EQ(form.edt_kodepoliinbox->text(), c.unitId);
        EXPECT_EQ(form.edt_polibpjs->text(), c.insurerCode);
        EXPECT_EQ(form.cb_namapetugas->count(), 1);
        EXPECT_EQ(form.cb_namapoliinbox->count(), 4);
        EXPECT_EQ(form.edt_namapetugas->text(), QStringLiteral("3"));
    }
}

} // namespace

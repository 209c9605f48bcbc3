#include "core/App.h"
#include "desk/ULayarClient.h"
#include "forms/uMasukNamaPasien.h"
#include "handover_fixture.h"
#include "platform/db/DatabaseError.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInputAntrian.h"
#include "registration/u_RegInputSimpus.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;
using handover_tests::HandOver;
using registration::RegistrationForm;

namespace {

const QString kMissingIndex = QStringLiteral("No Index Pasien Kosong,\r\nSilahkan di Isi Terlebih Dahulu");

// The whole round: the desk hands Ani over, the queue registration form saves,
// and the screen gives the rows of the re-registration the ticket's code, the
// desk number and the clinic number back.
TEST_F(HandOver, SavedReRegistrationTakesTheTicketsCodeAndNumbers) {
    const QString onsite = QStringLiteral("(OnsiteUlang) Ani");
    const QStringList oldRows{"POLI UMUM|A003|3|A003|Ani", "Pendaftaran|A003|7|7|Ani", "Obat|A003|7|A003|Ani",
                              "Kasir|A003|7|A003|Ani", "Obat|A003|7|A003|" + onsite};
    const QStringList recoded{"Pendaftaran|A003|7|7|" + onsite, "POLI UMUM|A003|3|A003|" + onsite,
                              "Obat|A003|7|A003|" + onsite, "Kasir|A003|7|A003|" + onsite};
    struct Case {
        Deliverable deliverable;
        QString lbl1;
        QStringList rows;
    };
    const Case cases[] = {
        // The base form writes no queue rows, so nothing carries lbl1 and nothing changes.
        {Deliverable::TandroReg_u3_2024, "lbl1", oldRows},
        // Old rows go except those of an earlier on-site re-registration.
        {Deliverable::TandroReg_u1_2024, "A004", QStringList{oldRows.last()} + recoded},
        // Every old row of the code goes.
        {Deliverable::TandroReg_2023, "A004", recoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        TFLayarClient& screen = desk(c.deliverable);
        Shown seen;
        onShow(seen, true);
        screen.S1->trigger();

        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(screen.lbl1, c.lbl1);
        EXPECT_EQ(screen.lbl4, QStringLiteral("7"));
        EXPECT_EQ(screen.Label13->text(), QStringLiteral("satu"));
        EXPECT_EQ(todaysRows(), c.rows);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id='P002'")),
                  QStringLiteral("1"));
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        // Restore the ticket for the next edition.
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM visits"));
        fillTicket();
    }
}

// Budi's ticket A005 as a registration writes it (desk number 11, clinic
// number 5, no times), called at the desk and then handed over: the desk call
// leaves the clinic row out of the clinic mapping, yet the re-registered
// clinic row gets the clinic number back and the desk row the desk number.
TEST_F(HandOver, CalledTicketKeepsItsClinicNumberAfterReRegistration) {
    const auto ticket = [this] {
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE kode='A005'"));
        row(today, "Pendaftaran", "Pendaftaran", "A005", 11, "11", "Budi", "A005", "POLI UMUM", "P001", "0");
        row(today, "POLI UMUM", "POLI UMUM", "A005", 5, "A005", "Budi", "", "POLI UMUM", "P001", "0");
        row(today, "Obat", "", "A005", 11, "A005", "Budi", "", "POLI UMUM", "P001", "0");
        row(today, "Kasir", "", "A005", 11, "A005", "Budi", "", "POLI UMUM", "P001", "0");
    };
    const QStringList called{"Pendaftaran|A005|11|11|Budi", "POLI UMUM|A005|5|A005|Budi",
                             "Obat|A005|11|A005|Budi", "Kasir|A005|11|A005|Budi"};
    const QString onsite = QStringLiteral("(OnsiteUlang) Budi");
    const QStringList reRegistered{"Pendaftaran|A005|11|11|" + onsite, "POLI UMUM|A005|5|A005|" + onsite,
                                   "Obat|A005|11|A005|" + onsite, "Kasir|A005|11|A005|" + onsite};
    struct Case {
        Deliverable deliverable;
        QStringList rows;
    };
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, called}, // its form writes no queue rows
        {Deliverable::TandroReg_u1_2024, reRegistered},
        {Deliverable::TandroReg_2023, reRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        ticket();
        TFLayarClient& screen = desk(c.deliverable);
        screen.lbl_awal = QStringLiteral("1");
        screen.DisplayNomor->setText(QStringLiteral("A005"));
        screen.EDPilihNo = QStringLiteral("11");
        screen.lbl_NoIndexPasien = QStringLiteral("P001");
        screen.BitUlangClick();
        ASSERT_EQ(db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A005' AND UnitID='POLI "
                                           "UMUM'")),
                  QStringLiteral("sudah"));

        // The desk picks the called ticket again and hands it over.
        screen.DisplayNomor->setText(QStringLiteral("A005"));
        screen.lbl_NoIndexPasien = QStringLiteral("P001");
        Shown seen;
        onShow(seen, true);
        screen.S1->trigger();

        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(screen.lbl4, QStringLiteral("11"));
        EXPECT_EQ(screen.lbl3, QStringLiteral("5"));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT UnitID, kode, NoUrut, NoIndex, NamaPasien FROM finger_unit "
                                         "WHERE kode='A005' AND TanggalFingger='%1' ORDER BY id")
                              .arg(today)),
                  c.rows);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    }
}

// The form gets the ticket's and the patient's values; only the 2023 build
// keeps the look-ups in trace files.
TEST_F(HandOver, FillsTheQueueFormFromTheTicketAndThePatient) {
    for (Deliverable d : {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        QFile::remove(workPath(QStringLiteral("button13.txt")));
        QFile::remove(workPath(QStringLiteral("button12.txt")));
        TFLayarClient& screen = desk(d);
        Shown seen;
        onShow(seen, false);
        screen.RzBitBtn7Click();

        EXPECT_EQ(seen.fields, filledForAni("frm_RegInputAntrian", today));
        EXPECT_EQ(screen.lbl_kodeantrian, QStringLiteral("A003"));
        EXPECT_EQ(screen.lbl3, QStringLiteral("3"));
        EXPECT_EQ(screen.lbl_kodepkm, QStringLiteral("1"));
        EXPECT_EQ(screen.lbl_namapolipkm, QStringLiteral("POLI UMUM"));
        EXPECT_EQ(screen.Lbl_tanggal, todayShown.toString(QStringLiteral("dd-MM-yyyy")));
        const bool traced = d == Deliverable::TandroReg_2023;
        EXPECT_EQ(fileExists("button13.txt"), traced);
        EXPECT_EQ(fileExists("button12.txt"), traced);
        EXPECT_TRUE(dialogs.texts().isEmpty());
    }
}

// The same code and patient on an earlier day, at another clinic with another
// desk number: the hand-over carries today's card, clinic and number, and the
// re-coding gives the re-registered rows today's desk number back.
TEST_F(HandOver, SameCodeOnAnEarlierDayIsNotTheRowTaken) {
    row(yesterday, "POLI KIA", "POLI KIA", "A003", 9, "A003", "Ani", "", "POLI KIA");
    row(yesterday, "Pendaftaran", "Pendaftaran", "A003", 2, "2", "Ani", "A003", "POLI KIA");
    for (Deliverable d :
         {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& screen = desk(d);
        Shown seen;
        onShow(seen, true);
        screen.S1Click();
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(screen.lbl_bpjs_poli, QStringLiteral("POLI UMUM"));
        EXPECT_EQ(screen.lbl_bpjs_unit_id, QStringLiteral("001"));
        EXPECT_EQ(screen.lbl4, QStringLiteral("7"));
        EXPECT_EQ(screen.lbl3, QStringLiteral("3"));
        if (d != Deliverable::TandroReg_u3_2024)
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',kode,NoUrut,NoIndex) FROM finger_unit "
                                               "WHERE TanggalFingger='%1' AND UnitID='Pendaftaran' AND "
                                               "NamaPasien LIKE '(Onsite%%'")
                                    .arg(today)),
                      QStringLiteral("A003|7|7"));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT UnitID, kode, NoUrut FROM finger_unit WHERE "
                                         "TanggalFingger='%1' ORDER BY id")
                              .arg(yesterday)),
                  QStringList({"POLI KIA|A003|9", "Pendaftaran|A003|2"}));
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE TanggalFingger LIKE '%1%'").arg(today));
        db.exec(QStringLiteral("DELETE FROM visits"));
        fillTicket();
    }
}

// Cases where the patient is not found: nothing is shown and nothing is said.
TEST_F(HandOver, PatientNotFoundOpensNothingAndSaysNothing) {
    struct Case {
        const char* name;
        QString index;
        const char* setup;
        QString ticketCode; // lbl_kodeantrian afterwards
    };
    const Case cases[] = {
        {"card of the row differs", "P002", "UPDATE finger_unit SET NoKartu='999'", "A003"},
        {"clinic not mapped", "P002", "UPDATE finger_unit SET poli='POLI GIGI'", ""},
        {"index with quotes", "P002\" or \"1\"=\"1", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.setup)
            db.exec(QString::fromUtf8(c.setup));
        TFLayarClient& screen = desk(Deliverable::TandroReg_u3_2024);
        screen.lbl_NoIndexPasien = c.index;
        screen.S1Click();
        EXPECT_TRUE(screen.lbl_bpjs_id.isEmpty());
        EXPECT_EQ(screen.lbl_kodeantrian, c.ticketCode);
        EXPECT_TRUE(dialogs.shownForms.isEmpty());
        EXPECT_TRUE(dialogs.texts().isEmpty());
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        fillTicket();
    }
}

// The popup item of the hand-over, per build.
TEST_F(HandOver, PopupItemCaption) {
    struct Case {
        Deliverable deliverable;
        QString caption;
    };
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "Simpan Ke Simpus/Simklinik"},
        {Deliverable::TandroReg_u1_2024, "Simpan Ke Simpus/Simklinik"},
        {Deliverable::TandroReg_2023, "Simpan Ke Simpus"},
        {Deliverable::TandroCloud, "Simpan Ke Simpus"},
        {Deliverable::Tandro, "Simpan Ke Simpus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        EXPECT_EQ(desk(c.deliverable).S1->text(), c.caption);
    }
}

// Without a patient index the desk is asked; OK opens the patient name dialog.
TEST_F(HandOver, MissingPatientIndexAsksForIt) {
    for (int answer : {int(platform::mrOk), int(platform::mrCancel)}) {
        TFLayarClient& screen = desk(Deliverable::TandroReg_u3_2024);
        screen.lbl_NoIndexPasien.clear();
        dialogs.answers.push_back(answer);
        dialogs.modalSteps.push_back([](platform::FormBase&) { return int(platform::mrCancel); });
        screen.S1Click();
        EXPECT_EQ(dialogs.texts(), QStringList{kMissingIndex});
        EXPECT_EQ(dialogs.shownForms.size(), answer == platform::mrOk ? 1 : 0);
        EXPECT_EQ(screen.lbl_kodeantrian, QStringLiteral("lbl_kodeantrian"));
        dialogs.modalSteps.clear();
    }
}

// A patient whose birth date the register never got: the desk reads in plain
// words what is missing, no form opens, and the next hand-over works again.
TEST_F(HandOver, MissingBirthDateIsToldInPlainWords) {
    const QString missing = QStringLiteral(
        "Tanggal lahir pasien Ani (No Index P002) belum diisi,\r\nSilahkan lengkapi tanggal lahir pasien "
        "terlebih dahulu");
    for (Deliverable d : {Deliverable::TandroReg_u3_2024, Deliverable::TandroReg_u1_2024,
                          Deliverable::TandroReg_2023, Deliverable::TandroCloud, Deliverable::Tandro}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        db.exec(QStringLiteral("UPDATE patients SET tgl_lahir='0000-00-00' WHERE id='P002'"));
        TFLayarClient& screen = desk(d);
        screen.S1Click();
        EXPECT_EQ(dialogs.texts(), QStringList{missing});
        EXPECT_TRUE(dialogs.shownForms.isEmpty());

        db.exec(QStringLiteral("UPDATE patients SET tgl_lahir='1992-01-02' WHERE id='P002'"));
        dialogs.clear();
        Shown seen;
        onShow(seen, false);
        screen.S1Click();
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        dialogs.modalSteps.clear();
    }
}

// Day/month/year texts the program wrote convert whatever their separator;
// anything else is no date.
TEST(WrittenDate, ConvertsWithSlashDashOrDotOnly) {
    const platform::Locale workstation;
    const QDate day(2026, 12, 12);
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"12/12/2026", day},
        {"12-12-2026", day},
        {"12.12.2026", day},
        {"01-02-2026", QDate(2026, 2, 1)},
        {"12-12/2026", {}},
        {"2026-12-12", {}},
        {"12 12 2026", {}},
        {"31-02-2026", {}},
        {"", {}},
        {"0000-00-00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(workstation.parseDate(QString::fromUtf8(c.text)), c.date);
    }
}

// The cloud and plain clients hand today's row of the selected ticket to the
// information-system form, with dates written day-month-year, even when the
// patient has an older row at another clinic under another card.
TEST_F(HandOver, CloudAndPlainHandTodaysRowOfTheTicketToTheInformationSystemForm) {
    const QString twoDaysAgo =
        db.scalar(QStringLiteral("select date_format(curdate() - interval 2 day,'%Y-%m-%d')"));
    row(twoDaysAgo, "POLI KIA", "POLI KIA", "B002", 2, "B002", "Ani", "", "POLI KIA", "P002", "0009999");
    for (Deliverable d : {Deliverable::TandroCloud, Deliverable::Tandro}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& screen = desk(d);
        Shown seen;
        onShow(seen, false);
        screen.S1Click();
        EXPECT_EQ(seen.fields, filledForAni("frm_RegInputSimpus", today));
        EXPECT_EQ(screen.lbl_bpjs_tgl_daftar, todayShown.toString(QStringLiteral("dd-MM-yyyy")));
        // The patient type is read after the row's number.
        EXPECT_EQ(screen.lbl_bpjs_jenispasien, QStringLiteral("BPJS"));
        EXPECT_EQ(screen.lbl_kodeantrian, QStringLiteral("lbl_kodeantrian"));
        EXPECT_EQ(screen.lbl3, QStringLiteral("lbl3"));
        EXPECT_TRUE(dialogs.texts().isEmpty());
    }
}

// Nothing to hand over in the cloud and plain clients: the desk is told why
// instead of a form that silently stays closed.
TEST_F(HandOver, CloudAndPlainSayWhenNothingIsFound) {
    struct Case {
        const char* name;
        const char* setup;
        QString message;
    };
    const Case cases[] = {
        {"the ticket's rows are of another day",
         "UPDATE finger_unit SET TanggalFingger = TanggalFingger - INTERVAL 2 DAY",
         "Antrian A003 dengan No Index P002 tidak ditemukan hari ini,\r\natau polinya tidak ada di pemetaan "
         "Poli BPJS"},
        {"the card changed since the ticket", "UPDATE patients SET no_kartu='0005555' WHERE id='P002'",
         "Pasien dengan No Index P002 dan No Kartu 0001234 tidak ditemukan,\r\nSilahkan Periksa No Kartu "
         "Pasien"},
    };
    for (Deliverable d : {Deliverable::TandroCloud, Deliverable::Tandro}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(core::traitsOf(d).executableName.toStdString() + ": " + c.name);
            db.exec(QString::fromUtf8(c.setup));
            TFLayarClient& screen = desk(d);
            screen.S1Click();
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            EXPECT_TRUE(dialogs.shownForms.isEmpty());
            db.exec(QStringLiteral("DELETE FROM finger_unit"));
            db.exec(QStringLiteral("UPDATE patients SET no_kartu='0001234' WHERE id='P002'"));
            fillTicket();
        }
    }
}

// The deletion of the old rows and the re-coding stand or fall together: a
// refused update leaves the ticket's old rows and the new rows as they were.
TEST_F(HandOver, FailedReCodingKeepsTheOldRows) {
    row(today, "Pendaftaran", "Pendaftaran", "A004", 8, "8", "(OnsiteUlang) Ani", "A004");
    row(today, "POLI UMUM", "POLI UMUM", "A004", 4, "A004", "(OnsiteUlang) Ani");
    db.exec(QStringLiteral("CREATE TRIGGER refuse_desk BEFORE UPDATE ON finger_unit FOR EACH ROW "
                           "IF NEW.UnitID = 'Pendaftaran' AND NEW.kode <> OLD.kode THEN "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF"));
    const QStringList before = todaysRows();
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& screen = desk(d);
        screen.lbl_kodeantrian = QStringLiteral("A003");
        screen.lbl1 = QStringLiteral("A004");
        screen.lbl3 = QStringLiteral("3");
        screen.lbl_bpjs_poli = QStringLiteral("POLI UMUM");
        EXPECT_THROW(screen.btn6Click(), platform::DatabaseError);
        EXPECT_EQ(todaysRows(), before);
    }
}

// Statements of the chain carry their values escaped and keep to the working day.
TEST_F(HandOver, ReCodingTouchesOnlyTheWorkingDaysRowsOfTheNewCode) {
    row(today, "POLI UMUM", "POLI UMUM", "A\"4", 4, "A\"4", "(OnsiteUlang) Ani");
    row(yesterday, "POLI UMUM", "POLI UMUM", "A\"4", 4, "A\"4", "(OnsiteUlang) Ani");
    TFLayarClient& screen = desk(Deliverable::TandroReg_u1_2024);
    screen.lbl_kodeantrian = QStringLiteral("A003");
    screen.lbl1 = QStringLiteral("A\"4");
    screen.lbl3 = QStringLiteral("3");
    screen.lbl_bpjs_poli = QStringLiteral("POLI UMUM");
    screen.btn6Click();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT CONCAT_WS('|',kode,NoUrut) FROM finger_unit WHERE "
                                 "TanggalFingger='%1' AND NamaPasien LIKE '(Onsite%%' AND UnitID='POLI UMUM'")
                      .arg(today)),
        QStringLiteral("A003|3"));
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT kode FROM finger_unit WHERE TanggalFingger='%1'").arg(yesterday)),
        QStringLiteral("A\"4"));
}

} // namespace

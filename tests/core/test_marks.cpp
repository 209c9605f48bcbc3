/*
 * Tests the marks that queue-screen commands write onto finger_unit rows: attendance, onsite,
 * clearing the special flag, clearing the name, print layout, blanking staff on the counter board
 * and the earlier builds' inline absence. Each case refills the queue with fillQueue, opens the
 * screen at a service point through atClinic, atDesk or start, and makes a code current with
 * current(). It then fires the command through a button, a menu item or the handler directly.
 * Checks cover today's and yesterday's rows of the code, the trace file saved before the
 * statement, the dialogs shown or queued with answers, and lbl_awal, which reads "1" when the
 * reload chose the service point again.
 */
#include "call_fixture.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <functional>

using core::Deliverable;

namespace {

// The exact prompt shown when the ticket has no patient index, compared text for text, CRLF
// included.
const QString kMissingIndex = QStringLiteral("No Index Pasien Kosong,\r\nSilahkan di Isi Terlebih Dahulu");

class Marks : public call_testing::CallFixture {
protected:
    // The four rows of a code on a day, desk first: UnitID:<columns joined by "|">.
    QStringList rowsOf(const QString& code, const QString& columns, const QString& date) {
        // Ordering by id gives the rows in insertion order, which the expected lists follow.
        // concat_ws skips NULL arguments, so an expected empty piece stands for an empty string.
        return db.rows(QStringLiteral("select concat(UnitID, ':', concat_ws('|', %1)) from finger_unit "
                                      "where kode='%2' and TanggalFingger='%3' order by id")
                           .arg(columns, code, date));
    }
    // Every row of the code on the day carries the same values.
    QStringList same(const QString& values) {
        // The unit order here must match the id order in which the rows of each code are inserted.
        return {QStringLiteral("Pendaftaran:") + values, QStringLiteral("Poli Umum:") + values,
                QStringLiteral("Obat:") + values, QStringLiteral("Kasir:") + values};
    }
    // Codes the visible list shows.
    static QStringList listed(platform::Query& q) {
        QStringList codes;
        for (int i = 0; i < q.recordCount(); ++i)
            codes << q.value(i, QStringLiteral("kode"));
        return codes;
    }
    // A clinic row whose code carries quotes and a backslash.
    void quotedTicket(const QString& code) {
        // The values go through sqlText on the admin connection, so the quotes and backslash of
        // the code end up stored literally. NoUrut 7 marks this row apart from the queued rows,
        // and the other tests check that no row but NoUrut 7 changes.
        db.exec(platform::sqlText(
            db.admin(),
            QStringLiteral(
                "insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, NoUrut, "
                "NoIndex, NoPasien, NamaPasien, NoKartu, umur, flag) values (\"%1\",\"Poli Umum\","
                "\"Poli Umum\",\"Poli Umum\",\"%2\",7,\"%2\",\"77\",\"Dewi\",\"123\",\"30\",\"Ya-x\")"),
            {today, code}));
    }
};

// Each attendance mark writes its columns on every row of the code of the
// working day, saves the statement that ran, and reloads the screen.
TEST_F(Marks, AttendanceMarksWriteEveryRowOfTheCodeOfTheDayTraceAndRefresh) {
    struct Case {
        const char* name;
        std::function<void(TFLayarClient&)> command;
        QString traceFile;
        QString marked; // flag_panggil|flag_batal|flag_Onsite|keterangan
    };
    // Each mark can be reached from a button and from a popup item, and both must write the same
    // values and the same trace file.
    const Case cases[] = {
        {"HADIR button", [](TFLayarClient& s) { s.RzBitBtn9->click(); }, "hadir.txt", "1|||hadir"},
        {"Hadir item", [](TFLayarClient& s) { s.Hadir->trigger(); }, "hadir.txt", "1|||hadir"},
        {"TIDAK HADIR button", [](TFLayarClient& s) { s.RzBitBtn10->click(); }, "tidak hadir.txt",
         "2|1||tidak hadir"},
        {"Tidak Ada Pasien item", [](TFLayarClient& s) { s.idakAda1->trigger(); }, "tidak hadir.txt",
         "2|1||tidak hadir"},
        {"KirimOnsite item", [](TFLayarClient& s) { s.KirimOnsite->trigger(); }, "kirim onsite.txt",
         "||1|pasien baru onsite"},
    };
    const QString columns = QStringLiteral("flag_panggil, flag_batal, flag_Onsite, keterangan");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillQueue();
        QFile::remove(workPath(c.traceFile));
        // A 13-character card number on every row satisfies the presence condition, so the HADIR
        // cases mark all four rows.
        db.exec(QStringLiteral("update finger_unit set NoKartu='0001234567890'"));
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        c.command(s);

        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        // Only today's A001 rows change. Yesterday's A001 rows and today's A002 rows keep empty
        // values.
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), columns, today), same(c.marked));
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), columns, yesterday), same(QStringLiteral("|||")));
        EXPECT_EQ(rowsOf(QStringLiteral("A002"), columns, today), same(QStringLiteral("|||")));
        const QString trace = fileText(c.traceFile);
        // The traced statement is lowercased and uses the same two-part day condition that
        // dayCondition builds, followed by the code.
        EXPECT_TRUE(trace.startsWith(QStringLiteral("update finger_unit set ")) &&
                    trace.contains(QStringLiteral("substring(tanggalfingger,1,10)=\"") + today +
                                   QStringLiteral("\" and tanggalfingger like \"") + today +
                                   QStringLiteral("%\" and kode=\"a001\"")))
            << trace.toStdString();
        // The reload chose the service point again.
        EXPECT_EQ(s.lbl_awal, QStringLiteral("1"));
    }
}

TEST_F(Marks, PresenceSkipsRowsWithoutACardButStillTracesAndRefreshes) {
    struct Case {
        QString deskCard, clinicCard, pharmacyCard, cashierCard;
        QString marked; // flag_panggil of the four rows
    };
    // With every card empty, no row is marked. Any non-empty card qualifies, whether "123", 13
    // digits or "9", so only the desk row with its empty card is skipped.
    const Case cases[] = {
        {"", "", "", "", "|||"},
        {"", "123", "0001234567890", "9", "|1|1|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked.toStdString());
        fillQueue();
        QFile::remove(workPath(QStringLiteral("hadir.txt")));
        const QStringList cards = {c.deskCard, c.clinicCard, c.pharmacyCard, c.cashierCard};
        const QStringList units = {"Pendaftaran", "Poli Umum", "Obat", "Kasir"};
        // Gives each unit's row its own card value before the mark runs.
        for (int i = 0; i < 4; ++i)
            db.exec(QStringLiteral("update finger_unit set NoKartu='%1' where UnitID='%2'")
                        .arg(cards[i], units[i]));
        TFLayarClient& s = atDesk(QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        s.RzBitBtn9Click();
        EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(flag_panggil order by id separator '|') from "
                                           "finger_unit where kode='A001' and TanggalFingger='%1'")
                                .arg(today)),
                  c.marked);
        // The trace is written with the card condition even when the update matches no row, and
        // the reload still follows.
        EXPECT_EQ(fileText(QStringLiteral("hadir.txt")),
                  QStringLiteral("update finger_unit set flag_panggil=\"1\", keterangan=\"hadir\" where "
                                 "substring(tanggalfingger,1,10)=\"%1\" and tanggalfingger like \"%1%\" and "
                                 "kode=\"a001\" and (nokartu !=\"\" or char_length(nokartu)=13)")
                      .arg(today));
        EXPECT_EQ(s.lbl_awal, QStringLiteral("1"));
    }
}

TEST_F(Marks, ATraceFileThatCannotBeWrittenStopsTheMarkBeforeItRuns) {
    struct Case {
        Deliverable deliverable;
        QString traceFile;
        std::function<void(TFLayarClient&)> command;
    };
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "hadir.txt", [](TFLayarClient& s) { s.RzBitBtn9->click(); }},
        {Deliverable::TandroReg_u3_2024, "tidak hadir.txt", [](TFLayarClient& s) { s.idakAda1->trigger(); }},
        {Deliverable::TandroReg_u3_2024, "kirim onsite.txt",
         [](TFLayarClient& s) { s.KirimOnsite->trigger(); }},
        {Deliverable::TandroReg_2023, "cetak medium.txt",
         [](TFLayarClient& s) { s.CetakAntrian1->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traceFile.toStdString());
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set NoKartu='123'"));
        QFile::remove(workPath(c.traceFile));
        // A directory with the trace file's name makes the file impossible to open for writing.
        ASSERT_TRUE(QDir(workDir.path()).mkdir(c.traceFile));
        TFLayarClient& s = atClinic(QStringLiteral("0"), c.deliverable);
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        // The 2023 print mark filters on this number.
        s.lbl_nourut = QStringLiteral("1");
        c.command(s);
        // The directory is removed before the checks so that the next case starts clean even if an
        // assertion stops this one.
        QDir(workPath(c.traceFile)).removeRecursively();

        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(c.traceFile)) << dialogs.messages[0].text.toStdString();
        // One message naming the file, no mark on any row and lbl_awal still "0" show that the
        // statement never ran and no reload followed.
        EXPECT_EQ(
            count(QStringLiteral("finger_unit where flag_panggil<>'' or flag_Onsite<>'' or printer<>''")), 0);
        EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
    }
}

TEST_F(Marks, ClearingTheSpecialFlagWritesTidakOnTheCodeOfTheDayOnly) {
    db.exec(QStringLiteral("update finger_unit set flag='Ya-alergi' where kode in ('A001','A002')"));
    TFLayarClient& s = atClinic(QStringLiteral("0"));
    // The lowercase code still reaches the rows stored as A001.
    current(s, QStringLiteral("a001"), QStringLiteral("1"));
    s.idakKhusus1->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    // The statement keeps its case: the flag is stored as written.
    EXPECT_EQ(rowsOf(QStringLiteral("A001"), QStringLiteral("flag"), today), same(QStringLiteral("Tidak")));
    EXPECT_EQ(rowsOf(QStringLiteral("A001"), QStringLiteral("flag"), yesterday),
              same(QStringLiteral("Ya-alergi")));
    EXPECT_EQ(rowsOf(QStringLiteral("A002"), QStringLiteral("flag"), today),
              same(QStringLiteral("Ya-alergi")));
    EXPECT_EQ(s.lbl_awal, QStringLiteral("1"));
}

TEST_F(Marks, ClearingThePatientNameAsksFirstAndOnlyOkClears) {
    struct Case {
        int answer;
        QString rows; // NoPasien|NoKartu|NamaPasien|umur of today's A001 rows
        QString awal; // the reload ran ("1") or not
    };
    // OK blanks the four patient columns of today's rows and reloads. Cancel leaves the values and
    // skips the reload.
    const Case cases[] = {{platform::mrOk, "|||", "1"}, {platform::mrCancel, "7|123|Ani|40", "0"}};
    const QString columns = QStringLiteral("NoPasien, NoKartu, NamaPasien, umur");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fillQueue();
        db.exec(QStringLiteral(
            "update finger_unit set NoPasien='7', NoKartu='123', umur='40' where kode='A001'"));
        TFLayarClient& s = atDesk(QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        // The queued answer is consumed by the confirmation that HapusNama1 shows.
        dialogs.answers.push_back(c.answer);
        s.HapusNama1->trigger();

        ASSERT_EQ(dialogs.messages.size(), 1u);
        // The question quotes the patient name of the current ticket.
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Yakin nama Ani,\r\nAkan di Hapus"));
        EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Confirmation);
        EXPECT_EQ(dialogs.messages[0].buttons, platform::Ok | platform::Cancel);
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), columns, today), same(c.rows));
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), columns, yesterday), same(QStringLiteral("7|123|Ani|40")));
        EXPECT_EQ(s.lbl_awal, c.awal);
    }
}

// The print mark picks the layout by the patient name and marks the rows of
// the clicked queue number; the 2023 build saves the statement first.
TEST_F(Marks, PrintMarkIsMediumWithANameAndBasicWithout) {
    struct Case {
        Deliverable deliverable;
        QString name;
        QString printer;
        QString length;
        QString traceFile; // empty: none written
    };
    // A non-empty name picks "medium" and an empty one "basic". lbl_hitungnama records the name's
    // length: "Budi Santoso" counts 12, including the space.
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "Ani", "medium", "3", ""},
        {Deliverable::TandroReg_u3_2024, "", "basic", "0", ""},
        {Deliverable::TandroReg_u1_2024, "Budi Santoso", "medium", "12", ""},
        {Deliverable::TandroReg_2023, "Ani", "medium", "3", "cetak medium.txt"},
        {Deliverable::TandroReg_2023, "", "basic", "0", "cetak basic.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + c.printer).toStdString());
        fillQueue();
        for (const char* f : {"cetak medium.txt", "cetak basic.txt"})
            QFile::remove(workPath(QString::fromLatin1(f)));
        TFLayarClient& s = atDesk(QStringLiteral("0"), c.deliverable);
        current(s, QStringLiteral("A001"), QStringLiteral("3"), c.name);
        // Queue number 3 matches the desk, pharmacy and cashier rows of A001, but not its clinic
        // row.
        s.lbl_nourut = QStringLiteral("3");
        s.CetakAntrian1->trigger();

        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(s.lbl_hitungnama, c.length);
        // The desk, pharmacy and cashier rows carry the desk number; the clinic row its own.
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), QStringLiteral("printer"), today),
                  (QStringList{QStringLiteral("Pendaftaran:") + c.printer, QStringLiteral("Poli Umum:"),
                               QStringLiteral("Obat:") + c.printer, QStringLiteral("Kasir:") + c.printer}));
        EXPECT_EQ(count(QStringLiteral("finger_unit where printer<>''")), 3);
        // No reload follows.
        EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
        // Only the 2023 build writes a trace, and only the file for the chosen layout.
        for (const QString& f : {QStringLiteral("cetak medium.txt"), QStringLiteral("cetak basic.txt")})
            EXPECT_EQ(QFile::exists(workPath(f)), f == c.traceFile) << f.toStdString();
        if (!c.traceFile.isEmpty()) {
            // Unlike the attendance traces, this statement keeps its case.
            EXPECT_EQ(
                fileText(c.traceFile),
                QStringLiteral("update finger_unit set printer=\"%1\" where nourut=\"3\" and "
                               "substring(TanggalFingger,1,10)=\"%2\" and TanggalFingger like \"%2%\" and "
                               "kode=\"A001\"")
                    .arg(c.printer, today));
        }
    }
}

TEST_F(Marks, AdaTindakanBlanksTheStaffOnTheCountersBoardRow) {
    // Every board row starts with the same staff, so a change to a single row can be counted.
    db.exec(QStringLiteral("update arduino set noantrian='A009', namadokter='dr. Sari', jabatan='Dokter'"));
    TFLayarClient& s =
        start(Deliverable::TandroReg_u3_2024, QStringLiteral("98"), QStringLiteral("95"),
              QStringLiteral("Kasir"), QStringLiteral("Kasir \"2\" O'Neil"), QStringLiteral("0"));
    // At this counter the screen offers the "Ada Tindakan" action.
    EXPECT_EQ(s.lbl_tindakan, QStringLiteral("Ada Tindakan"));
    s.RzBitBtn8->click();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    // The counter name with its quotes is stored as typed, followed by the action text, and the
    // two staff fields become blank.
    EXPECT_EQ(display(QStringLiteral("id_unit='95'")),
              QStringLiteral("A009|Kasir \"2\" O'Neil - Ada Tindakan| | "));
    // Five rows still name the doctor, so only the counter's own row lost its staff.
    EXPECT_EQ(count(QStringLiteral("arduino where namadokter='dr. Sari'")), 5);
    EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
}

// "Pasien Khusus" and "Cetak Resep Kosong" need a patient: without an index
// they ask, and OK opens the patient name dialog instead.
TEST_F(Marks, CommandsThatNeedAPatientAskForOneWhenTheTicketHasNone) {
    struct Case {
        const char* name;
        std::function<void(TFLayarClient&)> command;
        QString index;
        int answer;
        bool asks;
        QStringList shown;
    };
    // The special-patient item opens frm_KeteranganKhusus when the ticket has an index.
    const auto khusus = [](TFLayarClient& s) { s.Khusus1->trigger(); };
    // The sheet's item is hidden in the lists; code runs it all the same.
    const auto sheet = [](TFLayarClient& s) { s.CetakResepKosong1Click(); };
    // With an index, the sheet opens no form and asks nothing. Without one, both commands ask, OK
    // opens frm_namapasien, and Cancel opens nothing.
    const Case cases[] = {
        {"special, index", khusus, "7", platform::mrOk, false, {"frm_KeteranganKhusus"}},
        {"special, none, OK", khusus, "", platform::mrOk, true, {"frm_namapasien"}},
        {"special, none, Cancel", khusus, "", platform::mrCancel, true, {}},
        {"sheet, index", sheet, "7", platform::mrOk, false, {}},
        {"sheet, none, OK", sheet, "", platform::mrOk, true, {"frm_namapasien"}},
        {"sheet, none, Cancel", sheet, "", platform::mrCancel, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFLayarClient& s = atDesk(QStringLiteral("0"));
        s.lbl_NoIndexPasien = c.index;
        // An answer is queued even when no prompt is expected. It is cleared at the end of each
        // case so that an unused answer cannot reach the next case.
        dialogs.answers.push_back(c.answer);
        c.command(s);
        if (c.asks) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, kMissingIndex);
            EXPECT_EQ(dialogs.messages[0].buttons, platform::Ok | platform::Cancel);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_EQ(dialogs.shownForms, c.shown);
        dialogs.answers.clear();
    }
}

TEST_F(Marks, RegistrationSheetReadsTheServerDateAndTimeFirst) {
    TFLayarClient& s = atDesk(QStringLiteral("0"));
    s.lbl_NoIndexPasien = QString();
    dialogs.answers.push_back(platform::mrCancel);
    s.CetakResepKosong1Click();
    // The date comes from the server, in day-month-year form, and is read even when the prompt is
    // then cancelled.
    EXPECT_EQ(s.Lbl_tanggal, db.scalar(QStringLiteral("select date_format(curdate(),'%d-%m-%Y')")));
    // Eight characters once trimmed fits a time written as hh:mm:ss.
    EXPECT_EQ(s.LblJam.trimmed().size(), 8) << s.LblJam.toStdString();
}

TEST_F(Marks, DialogCommandsShowTheirFormsModally) {
    struct Case {
        const char* name;
        std::function<void(TFLayarClient&)> command;
        QString form;
    };
    // Each command must open exactly its own form and show no message.
    const Case cases[] = {
        {"Keterangan", [](TFLayarClient& s) { s.K1->trigger(); }, "frm_KeteranganBiasa"},
        {"Pindah Pelayanan", [](TFLayarClient& s) { s.RujukInternal1->trigger(); }, "frm_rujuk"},
        {"Cari Pasien", [](TFLayarClient& s) { s.CariPasien1->trigger(); }, "frm_namapasien"},
        {"Rincian Pelayanan", [](TFLayarClient& s) { s.RzBitBtn3->click(); }, "Frm_daftar_rincian_pasien"},
        {"Sinkronisasi Antrian Online", [](TFLayarClient& s) { s.RzBitBtn2->click(); }, "Frm_daftar_pasien"},
        // The button runs the item's command even while the item is disabled.
        {"Masukkan Nama Pasien",
         [](TFLayarClient& s) {
             // The item is disabled first to show that the button does not go through the item's
             // enabled state.
             s.CariPasien1->setEnabled(false);
             s.RzBitBtn6->click();
         },
         "frm_namapasien"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFLayarClient& s = atClinic(QStringLiteral("0"), Deliverable::TandroReg_u1_2024);
        c.command(s);
        EXPECT_EQ(dialogs.shownForms, QStringList{c.form});
        EXPECT_TRUE(dialogs.messages.empty());
    }
    TFLayarClient& s = atClinic(QStringLiteral("0"));
    // In the base build the filled-recipe item only shows a message and opens no form.
    s.CetakResepIsi1->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("under construction")});
    EXPECT_TRUE(dialogs.shownForms.empty());
}

// The earlier registration builds mark absence themselves, by the kind of the
// service point, and reload the list without choosing the service point again.
TEST_F(Marks, EarlierBuildsMarkAbsenceInlineByKind) {
    struct Case {
        Deliverable deliverable;
        QString kind, unit, point;
        QString code, nourut, label8;
        QString columns;
        QStringList rows; // today's A001 rows, desk first
        bool listsA002;   // A002 stays in the reloaded list
    };
    const QString absence = QStringLiteral("status, poli, flag_batal, keteranganbatal");
    // The expected values are status and poli "tidak ada", then flag_batal and keteranganbatal.
    // The u1 build writes 1 on the clinic row and 0 elsewhere, with the reason "tidak ada pasien".
    // The 2023 build leaves both empty.
    const QString gone = QStringLiteral("tidak ada|tidak ada|");
    const QString reason = QStringLiteral("|tidak ada pasien");
    // At the desk the current code is A002 while Label8 says A001, and A001 is marked. In the
    // clinic cases (kind 12), Label8 says B001 and the current code A001 is marked.
    const Case cases[] = {
        // At the desk the clicked row's clinic code counts, not the current code.
        {Deliverable::TandroReg_u1_2024, "99", "Pendaftaran", "Pendaftaran", "A002", "3", "A001", absence,
         QStringList{"Pendaftaran:" + gone + "0" + reason, "Poli Umum:" + gone + "1" + reason,
                     "Obat:" + gone + "0" + reason, "Kasir:" + gone + "0" + reason},
         true},
        {Deliverable::TandroReg_2023, "99", "Pendaftaran", "Pendaftaran", "A002", "3", "A001", absence,
         QStringList{"Pendaftaran:" + gone + "|", "Poli Umum:" + gone + "|", "Obat:" + gone + "|",
                     "Kasir:" + gone + "|"},
         true},
        {Deliverable::TandroReg_u1_2024, "12", "Poli Umum", "Poli Umum", "A001", "1", "B001", absence,
         QStringList{"Pendaftaran:" + gone + "0" + reason, "Poli Umum:" + gone + "1" + reason,
                     "Obat:" + gone + "0" + reason, "Kasir:" + gone + "0" + reason},
         true},
        {Deliverable::TandroReg_2023, "12", "Poli Umum", "Poli Umum", "A001", "1", "B001", absence,
         QStringList{"Pendaftaran:" + gone + "|", "Poli Umum:" + gone + "|", "Obat:" + gone + "|",
                     "Kasir:" + gone + "|"},
         true},
        // The pharmacy and the cashier put back only their own column of their row.
        {Deliverable::TandroReg_2023, "97", "Obat", "Obat", "A001", "3", "B001",
         QStringLiteral("status, kasir, obat, poli"),
         QStringList{"Pendaftaran:Sudah|Sudah|Sudah|Poli Umum", "Poli Umum:Sudah|Sudah|Sudah|Poli Umum",
                     "Obat:Sudah|Sudah|belum|tidak ada", "Kasir:Sudah|Sudah|Sudah|Poli Umum"},
         true},
        {Deliverable::TandroReg_u1_2024, "98", "Kasir", "Kasir", "A001", "3", "B001",
         QStringLiteral("status, kasir, obat, poli"),
         QStringList{"Pendaftaran:Sudah|Sudah|Sudah|Poli Umum", "Poli Umum:Sudah|Sudah|Sudah|Poli Umum",
                     "Obat:Sudah|Sudah|Sudah|Poli Umum", "Kasir:Sudah|belum|Sudah|tidak ada"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + c.kind).toStdString());
        fillQueue();
        // Pharmacy and cashier list only what the clinic has called.
        db.exec(QStringLiteral("update finger_unit set status='Sudah', kasir='Sudah', obat='Sudah'"));
        TFLayarClient& s = start(c.deliverable, c.kind, c.kind, c.unit, c.point, QStringLiteral("0"));
        current(s, c.code, c.nourut);
        s.lbl_nourut = c.nourut;
        s.Label8 = c.label8;
        s.idakAda1->trigger();

        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), c.columns, today), c.rows);
        // No row outside today's A001 may get poli 'tidak ada'.
        EXPECT_EQ(count(QStringLiteral("finger_unit where poli='tidak ada' and (kode<>'A001' or "
                                       "TanggalFingger<>'%1')")
                            .arg(today)),
                  0);
        // The list was rebuilt: the absent ticket left it, the service point was not chosen again.
        platform::Query* list = c.kind == QStringLiteral("97")   ? s.ZQuery6
                                : c.kind == QStringLiteral("98") ? s.ZQuery7
                                : c.kind == QStringLiteral("99") ? s.ZQuery5
                                                                 : s.ZQuery1;
        EXPECT_FALSE(listed(*list).contains(QStringLiteral("A001")))
            << listed(*list).join(u',').toStdString();
        EXPECT_EQ(listed(*list).contains(QStringLiteral("A002")), c.listsA002);
        // lbl_awal staying "0" and EDLoket keeping the kind show that the list was rebuilt without
        // choosing the service point again.
        EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
        EXPECT_EQ(s.EDLoket->text(), c.kind);
    }
}

// The fifth update finds the registration row by its service point in the
// u1 build and by its unit in the 2023 build.
TEST_F(Marks, InlineAbsenceFindsTheRegistrationRowByTheBuildsColumn) {
    struct Case {
        Deliverable deliverable;
        QString moved; // the row whose poli_rujukan no longer says "Pendaftaran"
    };
    // In u1, X001's desk row keeps "Belum" because its poli_rujukan is not "Pendaftaran". The 2023
    // build matches it by UnitID and marks it "tidak ada".
    const Case cases[] = {{Deliverable::TandroReg_u1_2024, "Belum"},
                          {Deliverable::TandroReg_2023, "tidak ada"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        fillQueue();
        // A second desk row of another ticket carrying the clinic code A001.
        db.exec(
            QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, "
                           "kode, NoUrut) values ('%1','Pendaftaran','Loket 2','Poli Umum','A001','X001',8)")
                .arg(today));
        TFLayarClient& s = atDesk(QStringLiteral("0"), c.deliverable);
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        s.lbl_nourut = QStringLiteral("3");
        s.Label8 = QStringLiteral("A001");
        s.idakAda1->trigger();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select status from finger_unit where kode='X001'")), c.moved);
        // In both builds all four of today's A001 rows are marked.
        EXPECT_EQ(count(QStringLiteral("finger_unit where kode='A001' and TanggalFingger='%1' and "
                                       "status='tidak ada'")
                            .arg(today)),
                  4);
    }
}

TEST_F(Marks, InlineAbsenceUpdatesStandOrFallTogether) {
    // The second update finds the clinic row already marked by the first and is refused.
    db.exec(QStringLiteral("create trigger refuse_second before update on finger_unit for each row begin "
                           "if old.status = 'tidak ada' and old.UnitID = 'Poli Umum' then signal sqlstate "
                           "'45000' set message_text = 'update refused'; end if; end"));
    TFLayarClient& s = atClinic(QStringLiteral("0"), Deliverable::TandroReg_u1_2024);
    current(s, QStringLiteral("A001"), QStringLiteral("1"));
    s.lbl_nourut = QStringLiteral("1");
    s.idakAda1->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("update refused")))
        << dialogs.messages[0].text.toStdString();
    // No row changed at all, so the first update was undone along with the refused second one.
    EXPECT_EQ(count(QStringLiteral("finger_unit where status<>'Belum' or flag_batal<>''")), 0);

    db.exec(QStringLiteral("drop trigger refuse_second"));
    dialogs.clear();
    // With the trigger gone, the same command marks all four A001 rows and shows no message.
    s.idakAda1->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(count(QStringLiteral("finger_unit where status='tidak ada'")), 4);
}

// The cashier's second action button makes the row current and marks it absent.
TEST_F(Marks, CashierSecondActionButtonMarksTheRowAbsent) {
    struct Case {
        Deliverable deliverable;
        QString cashierRow; // status|kasir|poli|flag_panggil|keterangan of A002's cashier row
        QString clinicRow;  // the same of A002's clinic row
        bool stillListed;
    };
    // In u3 the button writes the attendance mark (2, tidak hadir) on every row of A002, which
    // stays listed. In u1 it marks inline absence on the cashier row only (kasir belum, poli tidak
    // ada), which drops A002 from the list.
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "Sudah|Sudah|Poli Umum|2|tidak hadir",
         "Belum|Belum|Poli Umum|2|tidak hadir", true},
        {Deliverable::TandroReg_u1_2024, "Sudah|belum|tidak ada||", "Belum|Belum|Poli Umum||", false},
    };
    const QString columns = QStringLiteral("status, kasir, poli, flag_panggil, keterangan");
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        fillQueue();
        // Served cashier rows are what the cashier list shows.
        db.exec(QStringLiteral("update finger_unit set status='Sudah', kasir='Sudah' where UnitID='Kasir'"));
        TFLayarClient& s = start(c.deliverable, QStringLiteral("98"), QStringLiteral("98"),
                                 QStringLiteral("Kasir 2"), QStringLiteral("Kasir"), QStringLiteral("1"));
        // Builds the cashier list so that ZQuery7 holds the rows the action buttons act on.
        s.Button5Click();
        // Moves the cursor to A002, because the action works on the current record.
        for (int i = 0; i < s.ZQuery7->recordCount(); ++i)
            if (s.ZQuery7->value(i, QStringLiteral("kode")) == QStringLiteral("A002"))
                s.ZQuery7->moveTo(i);
        ASSERT_EQ(s.ZQuery7->field(QStringLiteral("kode")), QStringLiteral("A002"));
        // Index 1 is the second action button.
        s.dbgrdVolgaDBGrid4ActionClick(1);

        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
        EXPECT_EQ(
            db.scalar(QStringLiteral("select concat_ws('|', %1) from finger_unit where UnitID='Kasir' and "
                                     "kode='A002' and TanggalFingger='%2'")
                          .arg(columns, today)),
            c.cashierRow);
        EXPECT_EQ(
            db.scalar(QStringLiteral("select concat_ws('|', %1) from finger_unit where UnitID='Poli Umum' "
                                     "and kode='A002' and TanggalFingger='%2'")
                          .arg(columns, today)),
            c.clinicRow);
        EXPECT_EQ(listed(*s.ZQuery7).contains(QStringLiteral("A002")), c.stillListed);
        // No other code may carry an attendance mark or an absent poli.
        EXPECT_EQ(count(QStringLiteral(
                      "finger_unit where kode<>'A002' and (flag_panggil<>'' or poli='tidak ada')")),
                  0);
    }
}

// Quotes and a backslash in a code are stored and matched as typed.
TEST_F(Marks, QuotesInTheCodeBreakNoMark) {
    // Double quotes, apostrophes and a trailing backslash in one code.
    const QString code = QStringLiteral("Q\"1' or '1'='1\\");
    struct Case {
        const char* name;
        Deliverable deliverable;
        std::function<void(TFLayarClient&)> command;
        QString column;
        QString value;
    };
    // The handlers are called directly so that each mark runs in the build that has it. The value
    // is what the marked column must hold afterwards.
    const Case cases[] = {
        {"HADIR", Deliverable::TandroReg_u3_2024, [](TFLayarClient& s) { s.RzBitBtn9Click(); },
         "flag_panggil", "1"},
        {"TIDAK HADIR", Deliverable::TandroReg_u3_2024, [](TFLayarClient& s) { s.RzBitBtn10Click(); },
         "flag_panggil", "2"},
        {"onsite", Deliverable::TandroReg_u3_2024, [](TFLayarClient& s) { s.KirimOnsiteClick(); },
         "flag_Onsite", "1"},
        {"not special", Deliverable::TandroReg_u3_2024, [](TFLayarClient& s) { s.idakKhusus1Click(); },
         "flag", "Tidak"},
        {"clear name", Deliverable::TandroReg_u3_2024, [](TFLayarClient& s) { s.HapusNama1Click(); },
         "NamaPasien", ""},
        {"print", Deliverable::TandroReg_2023, [](TFLayarClient& s) { s.CetakAntrian1Click(); }, "printer",
         "medium"},
        {"absent", Deliverable::TandroReg_u1_2024, [](TFLayarClient& s) { s.idakAda1Click(); }, "status",
         "tidak ada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillQueue();
        quotedTicket(code);
        TFLayarClient& s = atClinic(QStringLiteral("0"), c.deliverable);
        current(s, code, QStringLiteral("7"), QStringLiteral("Dewi"));
        s.lbl_nourut = QStringLiteral("7");
        c.command(s);
        // Only the clear-name command may ask, and it asks once, as a confirmation. The expected
        // empty name shows that the clearing still ran.
        EXPECT_TRUE(dialogs.messages.size() <= 1u &&
                    (dialogs.messages.empty() || dialogs.messages[0].kind == platform::MsgKind::Confirmation))
            << dialogs.texts().join(u'\n').toStdString();
        // The row with queue number 7 holds the new value, and its code is still stored exactly as
        // typed.
        EXPECT_EQ(db.scalar(QStringLiteral("select %1 from finger_unit where NoUrut=7").arg(c.column)),
                  c.value);
        EXPECT_EQ(db.scalar(QStringLiteral("select kode from finger_unit where NoUrut=7")), code);
        // None of the queued rows took any of the marks.
        EXPECT_EQ(
            count(QStringLiteral("finger_unit where NoUrut<>7 and (flag_panggil<>'' or flag_Onsite<>'' or "
                                 "flag='Tidak' or NamaPasien='' or printer<>'' or status='tidak ada')")),
            0);
    }
}

} // namespace

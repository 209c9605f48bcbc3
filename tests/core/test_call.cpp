/*
 * Tests the call action of the queue screen through CallFixture. Each test builds a screen with
 * atClinic, atDesk or start, giving the build, counter kind, counter id, unit, service point and
 * awal state. It then puts a ticket on the screen with current or Button6Click and fires
 * BitUlangClick or another call control. Finally it checks finger_unit, finger_loket,
 * finger_laporan, the arduino display rows, the trace files and the screen's fields. Tests that
 * loop over cases call fillQueue at the start of each case, so every case runs on the fixture's
 * queue rows and on the shared db, dialogs, today and yesterday.
 */
#include "call_fixture.h"
#include "platform/sys/TraceFile.h"

#include <QFile>

using core::Deliverable;

namespace {

// Dialog text expected when a call is tried after the clinic's queue has no ticket left, as
// checked in the first test.
const QString kNoTicket = QStringLiteral("Nomer Antrian Pasien Sudah Habis");

// Adds nothing to CallFixture; it only gives these tests their group name.
class Calling : public call_testing::CallFixture {};

// Button6Click loads the first ticket. Each BitUlangClick then calls the shown ticket and loads
// the next, so two calls run through A001 and A002. A third call finds nothing and only shows
// kNoTicket.
TEST_F(Calling, ClinicCallsItsWholeDayInQueueOrderUntilNoTicketIsLeft) {
    TFLayarClient& s = atClinic();
    s.Button6Click();
    // The fixed order A001 then A002 is what proves the queue is called in order.
    for (const QString& code : {QStringLiteral("A001"), QStringLiteral("A002")}) {
        SCOPED_TRACE(code.toStdString());
        // ASSERT stops the loop, so a wrong ticket on the display is never called by mistake.
        ASSERT_EQ(s.DisplayNomor->text(), code);
        s.BitUlangClick();
        // RzPanel10 shows the code that was just called, while DisplayNomor already shows the next
        // one.
        EXPECT_EQ(s.RzPanel10->text(), code);
        // Literal values of a lower-cased statement are stored in lower case.
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), code, today),
                  QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    }
    // After the last ticket both the display and EDPilihNo are empty, so there is nothing to call.
    EXPECT_EQ(s.DisplayNomor->text(), QString());
    EXPECT_EQ(s.EDPilihNo, QString());
    // Running out is not announced when the last ticket is loaded, only when a call is tried.
    EXPECT_TRUE(dialogs.messages.empty());

    // This call has nothing to call, so it leaves RzPanel10 empty instead of repeating A002.
    s.BitUlangClick();
    EXPECT_EQ(dialogs.texts(), QStringList{kNoTicket});
    EXPECT_EQ(s.RzPanel10->text(), QString());

    // Each of the two calls writes one record with its queue number, UnitID 12 and tv 4, and the
    // record's status stays belum.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "select Tanggal, NoUrut, UnitID, Status, kode, unit, tv from finger_loket order "
                  "by id")),
              (QStringList{today + QStringLiteral("|1|12|belum|A001|Poli Umum|4"),
                           today + QStringLiteral("|2|12|belum|A002|Poli Umum|4")}));
    // Log rows are stored lower-cased, and "finish is null" returning 1 shows that neither row is
    // finished by the clinic call.
    EXPECT_EQ(
        db.rows(
            QStringLiteral("select nama, idpasien, kode, finish is null from finger_laporan order by id")),
        (QStringList{QStringLiteral("poli umum|a001|a001|1"), QStringLiteral("poli umum|a002|a002|1")}));
    // The display row keeps the case of what it shows; the code is upper-cased.
    EXPECT_EQ(display(QStringLiteral("id_unit='12'")),
              QStringLiteral("A002|Poli Umum - Budi|dr. Sari|Dokter"));
    // The same code from yesterday keeps its marks, so the call only touches rows of the working
    // day.
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), yesterday),
              QStringLiteral("Belum|Belum|Belum|Poli Umum|"));
    // Another clinic's row is left unmarked even though it shares the day.
    EXPECT_EQ(rowOf(QStringLiteral("Poli Gigi"), QStringLiteral("B001"), today),
              QStringLiteral("Belum|Belum|Belum|Poli Gigi|"));
}

// The clinic call marks only today's Kasir and Obat rows of the called code. The pharmacy row is
// marked only while it is still waiting.
TEST_F(Calling, ClinicCallMarksOnlyTheTicketsPharmacyAndCashierRowsOfTheWorkingDay) {
    // pharmacyStatus is written to every Obat row before the call; expected is what today's Obat
    // A001 row must hold after it.
    struct Case {
        QString pharmacyStatus;
        QString expected;
    };
    // A pharmacy row without a prescription ("Tidak") is left as it is.
    const Case cases[] = {{QStringLiteral("Belum"), QStringLiteral("sudah")},
                          {QStringLiteral("Tidak"), QStringLiteral("Tidak")}};
    // Each case reloads the queue, so the first case's marks don't leak into the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pharmacyStatus.toStdString());
        fillQueue();
        db.exec(
            QStringLiteral("update finger_unit set status='%1' where UnitID='Obat'").arg(c.pharmacyStatus));
        TFLayarClient& s = atClinic();
        // Puts A001 with queue number 1 on the screen as the current ticket.
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        s.BitUlangClick();
        // The middle value of the concat is 1 for rows of today and 0 otherwise. Only "Kasir A001
        // 1" and "Obat A001 1" may change, and every other code or day keeps its status.
        EXPECT_EQ(db.rows(QStringLiteral(
                      "select concat(UnitID, ' ', kode, ' ', TanggalFingger = curdate()), status "
                      "from finger_unit where UnitID in ('Obat','Kasir') order by UnitID, id")),
                  (QStringList{QStringLiteral("Kasir A001 1|sudah"), QStringLiteral("Kasir A002 1|Belum"),
                               QStringLiteral("Kasir B001 1|Belum"), QStringLiteral("Kasir A001 0|Belum"),
                               QStringLiteral("Obat A001 1|") + c.expected,
                               QStringLiteral("Obat A002 1|") + c.pharmacyStatus,
                               QStringLiteral("Obat B001 1|") + c.pharmacyStatus,
                               QStringLiteral("Obat A001 0|") + c.pharmacyStatus}));
    }
}

// Each branch writes its own board text and marks its own column; the call
// record and display row carry the counter id, not the listed kind.
TEST_F(Calling, EachBranchAndStateWritesItsBoardTextCallRecordAndMark) {
    // Cases cover three counter kinds, each in awal states 0 and 1. kind, counter, unit, point and
    // awal go to start(), and no is the ticket's queue number.
    struct Case {
        QString kind, counter, unit, point, no, awal;
        QString board;      // arduino row of the counter
        QString record;     // NoUrut|UnitID|unit of the call record
        QString markedRow;  // UnitID of the row whose column the branch marks
        QString marked;     // status|kasir|obat of that row after the call
        bool pharmacyTrace; // "panggilobat.txt" written
    };
    // In the cashier cases kind is 98 but counter is 95: the record and the display row must carry
    // 95. The clinic case marks all three columns only when awal is 1, pharmacy marks obat and
    // cashier marks kasir. The "Sudah" set before the call stays in the status column.
    const Case cases[] = {
        {"12", "12", "Poli Umum", "Poli Umum", "1", "0", "A001|Poli Umum - Ani", "1|12|Poli Umum",
         "Poli Umum", "sudah|Belum|Belum", false},
        {"12", "12", "Poli Umum", "Poli Umum", "1", "1", "A001|Poli Umum - Ani", "1|12|Poli Umum",
         "Poli Umum", "sudah|sudah|sudah", false},
        {"97", "97", "Obat", "Apotek", "3", "0", "A001|Apotek - Ani", "3|97|Obat", "Obat",
         "Sudah|Belum|sudah", true},
        {"97", "97", "Obat", "Apotek", "3", "1", "A001|Obat - Ani", "3|97|Obat", "Obat", "Sudah|Belum|sudah",
         false},
        {"98", "95", "Kasir", "Kasir 2", "3", "0", "A001|Obat- Ani", "3|95|Kasir", "Kasir",
         "Sudah|sudah|Belum", false},
        {"98", "95", "Kasir", "Kasir 2", "3", "1", "A001|Kasir 2 - Ani", "3|95|Kasir", "Kasir",
         "Sudah|sudah|Belum", false},
    };
    // Each case refills the queue and removes panggilobat.txt, so the file's presence can only
    // come from this case's call.
    for (const Case& c : cases) {
        // The trace label reads like "97/0", so a failing case names its kind and state.
        SCOPED_TRACE(QString(c.kind + u'/' + c.awal).toStdString());
        fillQueue();
        QFile::remove(workPath(QStringLiteral("panggilobat.txt")));
        // The clinic has called the ticket: its pharmacy and cashier rows are listed.
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID in ('Obat','Kasir')"));
        // Opens the screen for this case's counter with the TandroReg_u3_2024 build.
        TFLayarClient& s = start(Deliverable::TandroReg_u3_2024, c.kind, c.counter, c.unit, c.point, c.awal);
        current(s, QStringLiteral("A001"), c.no);
        s.BitUlangClick();
        EXPECT_TRUE(dialogs.messages.empty());
        // The display row is looked up by counter id, not by kind, and its staff and role columns
        // keep the fixture's values.
        EXPECT_EQ(display(QStringLiteral("id_unit='") + c.counter + u'\''),
                  c.board + QStringLiteral("|dr. Sari|Dokter"));
        // Exactly one display row holds a ticket, so no other counter's row got the text.
        EXPECT_EQ(count(QStringLiteral("arduino where noantrian<>''")), 1);
        // A single call record whose UnitID is the counter id and whose unit is the listed unit.
        EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', NoUrut, UnitID, unit) from finger_loket")),
                  QStringList{c.record});
        // Reads the three columns of the row this branch marks, for today's A001 only.
        EXPECT_EQ(
            db.scalar(QStringLiteral("select concat_ws('|', status, kasir, obat) from finger_unit where "
                                     "UnitID='%1' and kode='A001' and TanggalFingger='%2'")
                          .arg(c.markedRow, today)),
            c.marked);
        // An empty text stands for a file that was not written.
        const QString trace = fileText(QStringLiteral("panggilobat.txt"));
        // Only the pharmacy call in state 0 writes panggilobat.txt.
        EXPECT_EQ(!trace.isEmpty(), c.pharmacyTrace);
        if (c.pharmacyTrace) {
            // The trace holds the call-record insert, with the code lower-cased in its noindex
            // condition.
            EXPECT_TRUE(
                trace.startsWith(QStringLiteral("insert finger_loket(tanggal,nourut,unitid,status,kode,unit,"
                                                "update_at,tv) select ")) &&
                trace.contains(QStringLiteral("noindex=\"a001\"")))
                << trace.toStdString();
        }
    }
}

// The cashier keeps one log row per called code for the day. A repeat call of the same code
// finishes that row instead of adding another, in both awal states.
TEST_F(Calling, CashierKeepsOneLogRowPerCalledCodeInBothStates) {
    for (const QString& awal : {QStringLiteral("0"), QStringLiteral("1")}) {
        SCOPED_TRACE(awal.toStdString());
        fillQueue();
        // A log row of the same code from yesterday is not today's business.
        db.exec(QStringLiteral("insert into finger_laporan (nama, kode, tanggal) values ('Kasir','a001', "
                               "curdate() - interval 1 day)"));
        TFLayarClient& s = start(Deliverable::TandroReg_u3_2024, QStringLiteral("98"), QStringLiteral("98"),
                                 QStringLiteral("Kasir"), QStringLiteral("Kasir"), awal);
        // Only today's rows are read, so yesterday's row stays out of the expected lists.
        const QString log =
            QStringLiteral("select concat_ws('|', kode, finish is null) from finger_laporan where "
                           "tanggal >= curdate() order by id");
        // Kept so that state 1 can be checked for leaving the counter label unchanged.
        const QString initialCount = s.lbl_lihatlaporan;

        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        // The first call of A001 adds an unfinished row, and lbl_kodelaporan shows the code
        // upper-cased.
        s.BitUlangClick();
        EXPECT_EQ(db.rows(log), QStringList{QStringLiteral("a001|1")});
        EXPECT_EQ(s.lbl_kodelaporan, QStringLiteral("A001"));
        // In state 0 the label counts the finished rows, which is 0 here; in state 1 it is never
        // touched.
        EXPECT_EQ(s.lbl_lihatlaporan, awal == QStringLiteral("0") ? QStringLiteral("0") : initialCount);

        // The same code again: its row is finished, no second row.
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        s.BitUlangClick();
        EXPECT_EQ(db.rows(log), QStringList{QStringLiteral("a001|0")});
        // The count goes from 0 to 1 in state 0 only.
        EXPECT_EQ(s.lbl_lihatlaporan, awal == QStringLiteral("0") ? QStringLiteral("1") : initialCount);

        // The new code A002 with number 4 and patient Budi adds a second row and leaves a001's row
        // finished.
        current(s, QStringLiteral("A002"), QStringLiteral("4"), QStringLiteral("Budi"));
        s.BitUlangClick();
        EXPECT_EQ(db.rows(log), (QStringList{QStringLiteral("a001|0"), QStringLiteral("a002|1")}));
        EXPECT_EQ(s.lbl_kodelaporan, QStringLiteral("A002"));
        // Yesterday's row is still there and untouched.
        EXPECT_EQ(count(QStringLiteral("finger_laporan where tanggal < curdate()")), 1);
        // Each of the three calls writes a call record, the repeated A001 included.
        EXPECT_EQ(count(QStringLiteral("finger_loket")), 3);
    }
}

// For an awal of "lbl_awal", "2" or empty, neither a call nor a skip writes anything. They only
// move the shown code to the current one.
TEST_F(Calling, OutsideTheCallStatesCallAndSkipOnlyShowThePreviousCode) {
    for (const QString& awal : {QStringLiteral("lbl_awal"), QStringLiteral("2"), QString()}) {
        for (const bool skip : {false, true}) {
            SCOPED_TRACE(QString(awal + (skip ? " skip" : " call")).toStdString());
            // atDesk with an awal outside the call states.
            TFLayarClient& s = atDesk(awal);
            current(s, QStringLiteral("A001"), QStringLiteral("3"));
            // The same loop body runs the call button or the skip, depending on skip.
            skip ? s.lewat1Click() : s.BitUlangClick();
            // The second ticket has an empty queue number, and that must still fail without a
            // dialog.
            current(s, QStringLiteral("A002"), QString());
            skip ? s.lewat1Click() : s.BitUlangClick();
            EXPECT_EQ(s.RzPanel10->text(), QStringLiteral("A002"));
            EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
            EXPECT_TRUE(dialogs.messages.empty());
            // No finger_unit row leaves "Belum" and no poli column is set to sudah.
            EXPECT_EQ(count(QStringLiteral("finger_unit where status<>'Belum' or poli='sudah'")), 0);
            // Neither a call record nor a log row is written.
            EXPECT_EQ(count(QStringLiteral("finger_loket")) + count(QStringLiteral("finger_laporan")), 0);
        }
    }
}

// Calling at registration marks the desk row in all three columns and sets the poli column of
// today's clinic row to sudah. It then loads the next desk ticket.
TEST_F(Calling, DeskCallMarksTheClinicRowCalledAtRegistrationAndLoadsTheNextDeskTicket) {
    TFLayarClient& s = atDesk();
    s.Button6Click();
    // ASSERT, because every later check assumes A001 with number 3 was loaded.
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    ASSERT_EQ(s.EDPilihNo, QStringLiteral("3"));
    s.BitUlangClick();
    // Label5 and Label7 show the called code and the clinic it goes to.
    EXPECT_EQ(s.Label5->text(), QStringLiteral("A001"));
    EXPECT_EQ(s.Label7->text(), QStringLiteral("Poli Umum"));
    // The rowOf columns are status|kasir|obat|poli|flag_panggil; the desk row keeps the clinic's
    // name in poli.
    EXPECT_EQ(rowOf(QStringLiteral("Pendaftaran"), QStringLiteral("A001"), today),
              QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    // The clinic row's status columns stay Belum; only its poli column records the registration
    // call.
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today),
              QStringLiteral("Belum|Belum|Belum|sudah|"));
    // Yesterday's clinic row of the same code is not marked.
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), yesterday),
              QStringLiteral("Belum|Belum|Belum|Poli Umum|"));
    // The next ticket's clinic row stays waiting until that ticket is called.
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A002"), today),
              QStringLiteral("Belum|Belum|Belum|Poli Umum|"));
    // A002's queue number 4 and patient Budi fill the screen's fields for the next call.
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("4"));
    EXPECT_EQ(s.PNomor, QStringLiteral("4"));
    EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("Budi"));
    EXPECT_EQ(s.lbl_NoIndexPasien, QStringLiteral("4"));
}

// Pre-existing log rows are today's Poli Umum A001, yesterday's Poli Umum A001 and today's Poli
// Gigi A001. Only the first is replaced.
TEST_F(Calling, LogRowOfTheCodeIsReplacedForTheDayAndPointOnly) {
    db.exec(
        QStringLiteral("insert into finger_laporan (nama, kode, tanggal) values ('Poli Umum','A001',now()),"
                       "('Poli Umum','A001',curdate() - interval 1 day),('Poli Gigi','A001',now())"));
    // Clinic screen in state 0.
    TFLayarClient& s = atClinic(QStringLiteral("0"));
    current(s, QStringLiteral("A001"), QStringLiteral("1"));
    s.BitUlangClick();
    // Ordered by id: yesterday's row and the other clinic's row remain, and the lower-cased new
    // row comes last. So the old row of this day and point was deleted, not updated.
    EXPECT_EQ(
        db.rows(QStringLiteral("select concat_ws('|', nama, kode, tanggal >= curdate()) from finger_laporan "
                               "order by id")),
        (QStringList{QStringLiteral("Poli Umum|A001|0"), QStringLiteral("Poli Gigi|A001|1"),
                     QStringLiteral("poli umum|a001|1")}));
}

// The call statements of the three registration builds.
TEST_F(Calling, RegistrationBuildsDifferInCallFlagDisplayNumberDisplayRowAndTraces) {
    // Each case calls A001 at the clinic after one earlier call, then compares what each build
    // writes.
    struct Case {
        Deliverable deliverable;
        QString awal;
        QString clinicRow; // status|kasir|obat|poli|flag_panggil of the called clinic row
        QString deskFlag;  // flag_panggil of the ticket's desk row
        QString tv;
        QString byCounter; // arduino row of counter 12
        QString byText;    // arduino row found by the service-point name
        bool traces;
    };
    // The full display row of counter 12, with its staff and role.
    const QString shown = QStringLiteral("A001|Poli Umum - Ani|dr. Sari|Dokter");
    // Counter 12's display row as the fixture leaves it.
    const QString untouched = QStringLiteral("|Loket 12||");
    // The row found by point name receives code and patient but no staff or role.
    const QString byText = QStringLiteral("A001|Poli Umum - Ani||");
    // That row as the fixture leaves it.
    const QString textUntouched = QStringLiteral("|Poli Umum||");
    // u1 sets flag_panggil on the clinic row, and on the desk row only in state 1. The 2023 build
    // writes no tv and leaves counter 12's row alone, filling the row found by name instead. Only
    // its state 0 writes the trace files.
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "0", "sudah|Belum|Belum|Poli Umum|", "", "4", shown, textUntouched,
         false},
        {Deliverable::TandroReg_u3_2024, "1", "sudah|sudah|sudah|Poli Umum|", "", "4", shown, textUntouched,
         false},
        {Deliverable::TandroReg_u1_2024, "0", "sudah|Belum|Belum|Poli Umum|1", "", "4", shown, textUntouched,
         false},
        {Deliverable::TandroReg_u1_2024, "1", "sudah|sudah|sudah|Poli Umum|1", "1", "4", shown, textUntouched,
         false},
        // The 2023 build marks only waiting rows: the row called before keeps its "Sudah".
        {Deliverable::TandroReg_2023, "0", "Sudah|Belum|Belum|Poli Umum|", "", "", untouched, byText, true},
        {Deliverable::TandroReg_2023, "1", "Sudah|Belum|Belum|Poli Umum|", "", "", untouched, byText, false},
    };
    // The three files written by the 2023 build in state 0 and by no other case.
    const QStringList traceFiles = {QStringLiteral("q.txt"), QStringLiteral("test123.txt"),
                                    QStringLiteral("q8.txt")};
    for (const Case& c : cases) {
        // The label names the build's executable and the awal state.
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + c.awal).toStdString());
        fillQueue();
        // Removed so that their presence comes from this case's call.
        for (const QString& f : traceFiles)
            QFile::remove(workPath(f));
        // Called once before: the status is "Sudah" while kasir and obat still wait.
        db.exec(QStringLiteral(
            "update finger_unit set status='Sudah' where UnitID='Poli Umum' and kode='A001' and "
            "TanggalFingger=curdate()"));
        TFLayarClient& s = atClinic(c.awal, c.deliverable);
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        s.BitUlangClick();
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today), c.clinicRow);
        EXPECT_EQ(
            db.scalar(QStringLiteral("select flag_panggil from finger_unit where UnitID='Pendaftaran' and "
                                     "kode='A001' and TanggalFingger='%1'")
                          .arg(today)),
            c.deskFlag);
        EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', kode, tv) from finger_loket")),
                  QStringList{QStringLiteral("A001|") + c.tv});
        // id 2 is counter 12's display row and id 9 the one matched by the service-point name.
        EXPECT_EQ(display(QStringLiteral("id=2")), c.byCounter);
        EXPECT_EQ(display(QStringLiteral("id=9")), c.byText);
        // Either all three files exist or none does.
        for (const QString& f : traceFiles)
            EXPECT_EQ(QFile::exists(workPath(f)), c.traces) << f.toStdString();
        if (c.traces) {
            EXPECT_TRUE(
                fileText(QStringLiteral("q.txt")).startsWith(QStringLiteral("update finger_unit set")));
            EXPECT_TRUE(
                fileText(QStringLiteral("test123.txt")).startsWith(QStringLiteral("insert finger_loket")));
            EXPECT_TRUE(
                fileText(QStringLiteral("q8.txt")).startsWith(QStringLiteral("select kode_poli,poli")));
        }
    }
}

// The pharmacy call copies its record from the Obat rows of the code. The extra row with queue
// number 8 shows u3 copies every row of the code while u1 and 2023 copy one.
TEST_F(Calling, PharmacyCallRecordSourceDiffersByBuild) {
    struct Case {
        Deliverable deliverable;
        int records;
        QString tv;
        bool trace;
    };
    // A second pharmacy row of the code (another queue number) shows which rows each build copies.
    const Case cases[] = {{Deliverable::TandroReg_u3_2024, 2, "4", true},
                          {Deliverable::TandroReg_u1_2024, 1, "4", false},
                          {Deliverable::TandroReg_2023, 1, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        fillQueue();
        QFile::remove(workPath(QStringLiteral("panggilobat.txt")));
        // Every pharmacy row is listed, as after a clinic call.
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID='Obat'"));
        db.exec(
            QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, kode, NoUrut, NoIndex, status) "
                           "values ('%1','Obat','A001',8,'A001','Sudah')")
                .arg(today));
        TFLayarClient& s = start(c.deliverable, QStringLiteral("97"), QStringLiteral("97"),
                                 QStringLiteral("Obat"), QStringLiteral("Obat"), QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        s.BitUlangClick();
        // u3 writes two A001 records with tv 4, u1 one with tv 4, and 2023 one with an empty tv.
        EXPECT_EQ(count(QStringLiteral("finger_loket where kode='A001' and tv='") + c.tv + u'\''), c.records);
        // In every build exactly one record carries the called number 3.
        EXPECT_EQ(count(QStringLiteral("finger_loket where NoUrut=3")), 1);
        // Only u3 writes panggilobat.txt on a pharmacy call.
        EXPECT_EQ(QFile::exists(workPath(QStringLiteral("panggilobat.txt"))), c.trace);
    }
}

// A failing display write undoes the record, the log and the marks, and shows one error. The
// screen keeps the ticket so that the call can be repeated.
TEST_F(Calling, FailingStatementRollsTheWholeCallBackAndShowsTheError) {
    struct Case {
        QString kind, unit, point, no;
    };
    // A clinic and a cashier counter, each with its ticket's queue number.
    const Case cases[] = {{"12", "Poli Umum", "Poli Umum", "1"}, {"98", "Kasir", "Kasir", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        fillQueue();
        // Lists the cashier rows; the check below skips them because this update set them to
        // Sudah.
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID='Kasir'"));
        TFLayarClient& s =
            start(Deliverable::TandroReg_u3_2024, c.kind, c.kind, c.unit, c.point, QStringLiteral("1"));
        current(s, QStringLiteral("A001"), c.no);
        // The display row is written after the call record and the log: its failure must take them back.
        db.exec(QStringLiteral("rename table arduino to arduino_away"));
        // Clicks the widget itself. The error is expected to end as exactly one dialog that names
        // the missing table.
        s.BitUlang->click();
        // Restores the table before the checks, so the retry below can succeed.
        db.exec(QStringLiteral("rename table arduino_away to arduino"));

        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("arduino")))
            << dialogs.messages[0].text.toStdString();
        // Neither the call record nor the log row survives.
        EXPECT_EQ(count(QStringLiteral("finger_loket")) + count(QStringLiteral("finger_laporan")), 0);
        // No row of A001 today outside the cashier's was left marked.
        EXPECT_EQ(
            count(QStringLiteral("finger_unit where TanggalFingger='%1' and kode='A001' and "
                                 "(status='Sudah' or kasir='Sudah' or obat='Sudah') and UnitID<>'Kasir'")
                      .arg(today)),
            0);
        // Label5 and lbl_kodelaporan still hold their initial text, so no screen field was filled.
        EXPECT_EQ(s.Label5->text(), QStringLiteral("Label5"));
        EXPECT_EQ(s.lbl_kodelaporan, QStringLiteral("lbl_kodelaporan"));
        // The next ticket is not loaded: the failed call can be repeated.
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
        EXPECT_EQ(s.EDPilihNo, c.no);

        // With the table back, the same click writes exactly one record and one log row.
        dialogs.clear();
        s.BitUlang->click();
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(count(QStringLiteral("finger_loket")), 1);
        EXPECT_EQ(count(QStringLiteral("finger_laporan")), 1);
    }
}

// Quotes and backslashes in patient, staff and role end up as typed. A code full of quotes only
// fails to match.
TEST_F(Calling, QuotesAndBackslashesInValuesAreStoredAsTyped) {
    const QString name = QStringLiteral("O'Hara \"Si\" \\ Tua");
    const QString staff = QStringLiteral("dr. \"Sari\" O'Neil \\");
    struct Case {
        QString code;
        int records;
    };
    // A code with quotes matches no row but breaks nothing.
    const Case cases[] = {{QStringLiteral("A001"), 1}, {QStringLiteral("A\"1' or '1'='1"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        fillQueue();
        TFLayarClient& s = atClinic();
        // Staff and role text, both with quotes, go into the display row.
        s.cbb1->setCurrentText(staff);
        s.lbl_jabatan->setText(QStringLiteral("Kepala \"Poli\""));
        current(s, c.code, QStringLiteral("1"), name);
        s.BitUlangClick();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("finger_loket")), c.records);
        // The display row is written even for the unmatched code, with the code upper-cased and
        // every text kept.
        EXPECT_EQ(display(QStringLiteral("id_unit='12'")), c.code.toUpper() + u'|' +
                                                               QStringLiteral("Poli Umum - ") + name + u'|' +
                                                               staff + QStringLiteral("|Kepala \"Poli\""));
        // The log row stores the code lower-cased, quotes included.
        EXPECT_EQ(db.scalar(QStringLiteral("select kode from finger_laporan")), c.code.toLower());
        // The real code marks three rows; the quoted one marks none.
        EXPECT_EQ(count(QStringLiteral("finger_unit where status='Sudah'")), c.records * 3);
    }
}

// Action 0 on a listed cashier row calls that row. Action 1 only loads it onto the screen.
TEST_F(Calling, CashierActionButtonsCallOrMarkTheClickedRow) {
    // Kasir and Obat rows set to Sudah, so the cashier lists them.
    db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID in ('Kasir','Obat')"));
    TFLayarClient& s = start(Deliverable::TandroReg_u3_2024, QStringLiteral("98"), QStringLiteral("98"),
                             QStringLiteral("Kasir"), QStringLiteral("Kasir"), QStringLiteral("1"));
    // The desk still holds an earlier ticket's patient when the button is pressed.
    s.lbl_NamaPasien = QStringLiteral("Someone Else");
    s.lbl_NoIndexPasien = QStringLiteral("999");
    // Button5Click lists the rows into ZQuery7 and moves to the row with the code. The ASSERT
    // inside the lambda only leaves the lambda.
    const auto listOnRowOf = [&](const QString& code) {
        s.Button5Click();
        for (int i = 0; i < s.ZQuery7->recordCount(); ++i)
            if (s.ZQuery7->value(i, QStringLiteral("kode")) == code)
                s.ZQuery7->moveTo(i);
        ASSERT_EQ(s.ZQuery7->field(QStringLiteral("kode")), code);
    };
    listOnRowOf(QStringLiteral("A002"));
    const QString name = s.ZQuery7->field(QStringLiteral("nama"));
    // Action 0 calls the current row.
    s.dbgrdVolgaDBGrid4ActionClick(0);
    EXPECT_EQ(s.RzPanel10->text(), QStringLiteral("A002"));
    // One record with the row's queue number 4 and counter 98.
    EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', NoUrut, UnitID, kode) from finger_loket")),
              QStringList{QStringLiteral("4|98|A002")});
    // Only the kasir column of A002's cashier row is marked.
    EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QStringLiteral("A002"), today),
              QStringLiteral("Sudah|sudah|Belum|Poli Umum|"));
    // The board and the log name the called patient.
    EXPECT_EQ(db.scalar(QStringLiteral("select loket from arduino where id_unit='98'")),
              QStringLiteral("Kasir - ") + name);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan where idpasien='999'")),
              QStringLiteral("0"));

    // Lists again and changes Edit4 before action 1.
    listOnRowOf(QStringLiteral("A002"));
    s.Edit4 = QStringLiteral("Kasir 2");
    s.dbgrdVolgaDBGrid4ActionClick(1);
    // Action 1 loads number 4 and code A002 and resets Edit4 to the counter's point.
    EXPECT_EQ(s.lbl_nourut, QStringLiteral("4"));
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(s.Edit4, QStringLiteral("Kasir"));
    // Loading writes no second record.
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 1);
}

// The Ulang1 popup action calls even with BitUlang disabled, on the 2023 build in state 1.
TEST_F(Calling, PopupCallWorksWhileTheCallButtonIsDisabled) {
    TFLayarClient& s = atClinic(QStringLiteral("1"), Deliverable::TandroReg_2023);
    s.BitUlang->setEnabled(false);
    current(s, QStringLiteral("A001"), QStringLiteral("1"));
    s.Ulang1->trigger();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 1);
}

} // namespace

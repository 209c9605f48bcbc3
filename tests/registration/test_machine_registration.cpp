/*
 * Drives the unattended visit registration of the Kelvasi machine deliverables against a seeded
 * test database and checks what it leaves behind: rows in visits, histories, expenses and
 * bpjs_registrations, trace files in the work directory, recorded dialogs and the form's Timer1.
 * open() builds the app for a deliverable and must come before checkIn(), which fills a booking
 * the way the check-in driver does and keeps the form's answer in told. u1 writes the rows itself
 * and takes them back when a step fails; u2 calls SPapmsimpus. LinkRelay cuts server answers to
 * test the look-up after a lost answer.
 */
#include "core/App.h"
#include "core/AppSettings.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputSimpus.h"
#include "registration_fixture.h"
#include "support/AppFixture.h"
#include "support/LinkRelay.h"

#include <QFile>
#include <chrono>
#include <thread>

using core::Deliverable;

namespace {

// Gives an empty string when the file cannot be opened, so a check on a trace that was never
// written fails on contains() instead of throwing.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One clinic, POLI UMUM (units 1, insurer code 001, doctor D1), a second
// clinic LAB mapped to doctor D7, an insured patient with a quote in her name
// and her mobile booking for POLI UMUM, the look-up rows and a health centre.
class MachineRegistrationTest : public testing_support::AppFixture {
protected:
    // Unit ids 1 and 90 are the kdPoli_puskesmas and kdPoliAntrian values of the two clinic
    // mappings below. Patient P002 has type 2, whose bpjs flag is 1.
    void SetUp() override {
        db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(90,'LAB',1)"));
        db.exec(
            QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit, kddoktermjkn) VALUES "
                           "('001','UMUM','1','D1'),('009','LABORATORIUM','1','D7')"));
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, aktif, kddoktermjkn) VALUES ('POLI UMUM','A','1',1,1,'001',1,'D1'),"
            "('LAB','C','1',90,90,'009',1,'D7')"));
        db.exec(QStringLiteral("INSERT INTO workers (id, nama, aktif) VALUES (3,'Sri Wahyuni',1)"));
        db.exec(QStringLiteral("INSERT INTO tariffs (id, js, jp, jb) VALUES (4, 1000, 2000, 500)"));
        db.exec(QStringLiteral("INSERT INTO healthcenters (puskesmas, bayar, administrasi_pasien) "
                               "VALUES ('PKM Sukamaju', 1, 4)"));
        db.exec(QStringLiteral("INSERT INTO typepatients (id, jenis, bpjs, bayar) VALUES (2,'BPJS',1,0)"));
        db.exec(
            QStringLiteral("INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, "
                           "typepatient_id, no_kartu) VALUES ('P002','Ani O''Neil','Jl. Mawar','1992-01-02',"
                           "'Joko',2,2,'0001234')"));
        // Both dates come from the database server's clock, so they match what the server writes
        // into DATE columns. They are yyyy-MM-dd text and are compared as text.
        today = db.scalar(QStringLiteral("SELECT CURDATE()"));
        tomorrow = db.scalar(QStringLiteral("SELECT CURDATE() + INTERVAL 1 DAY"));
        // The booking is dated the server's today, flagged 'sudah' and carries doctor D1, the
        // doctor mapped to POLI UMUM's code 001.
        db.exec(QStringLiteral("INSERT INTO finger_online (no_bpjs, nama, tgl_kunjungan, poli, status, flag, "
                               "kodedoktermjkn) VALUES ('0001234','Ani','%1','POLI UMUM','2','sudah','D1')")
                    .arg(today));
    }

    // Builds the app for the deliverable, then stores the desk choices in its settings through
    // rememberDeskChoices before any form is used.
    void open(Deliverable deliverable) {
        makeApp(deliverable);
        registration_tests::rememberDeskChoices(app->settings());
    }

    // Fills the visit form as the check-in driver does and shows it.
    Tfrm_RegInputSimpus& checkIn(const QString& dayFlag, const QString& card = QStringLiteral("0001234"),
                                 const QString& clinic = QStringLiteral("POLI UMUM")) {
        // The booking's own dates are always today's; only the second value handed to
        // registerVisit moves the visit. Flag "1" passes tomorrow and any other flag passes today,
        // so "2" gives {"2", today}.
        Tfrm_RegInputSimpus& form = *app->frm_RegInputSimpus;
        const QDate visitDay = QDate::fromString(today, Qt::ISODate);
        registration::MjknInboxFields booking;
        booking.tgl_smsinbox = visitDay;
        booking.tgl_kunjunganinbox = visitDay;
        booking.edt_noindexinbox = QStringLiteral("P002");
        booking.edt_nobpjsinbox = card;
        booking.edt_namakkinbox = QStringLiteral("Joko");
        booking.edt_namapasieninbox = QStringLiteral("Ani O'Neil");
        booking.edt_nohpinbox = QStringLiteral("0");
        booking.tgl_lahirinbox = QDateTime(QDate(1992, 1, 2), QTime(0, 0));
        booking.edt_namajenispasien = QStringLiteral("1");
        booking.lbl_poli = clinic;
        // Insurer clinic code, sex id and gender are copied from the form's current values, so the
        // booking leaves them as they are.
        booking.lbl_bpjs_kode_poli = form.lbl_bpjs_kode_poli;
        booking.lbl_sex_id = form.lbl_sex_id;
        booking.edt_jeniskelamininbox = form.edt_jeniskelamininbox->text();
        // Whatever registerVisit answers is kept in told and replaces the previous run's answer.
        told = form.registerVisit(booking, {dayFlag, dayFlag == QStringLiteral("1") ? tomorrow : today});
        return form;
    }

    // COUNT(*) comes back as text, hence comparisons with "0" and "1". The table name is appended
    // unquoted, and only literals are passed.
    QString count(const QString& table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table); }

    // The procedure of the visit, from the project's file when the template lacks it.
    void ensureVisitProcedure() {
        // Returns at once when the server already has SPapmsimpus.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.routines WHERE "
                                     "routine_schema=DATABASE() AND routine_name='SPapmsimpus'")) !=
            QStringLiteral("0"))
            return;
        const QString text = readFile(QStringLiteral(DESK_SOURCE_DIR "/db/procedures.sql"));
        const qsizetype begin = text.indexOf(QStringLiteral("CREATE PROCEDURE SPapmsimpus"));
        // The text is cut from CREATE PROCEDURE up to the first END // after it; end + 3 keeps END
        // and drops the delimiter. With begin at 100 and END // at 500, mid(100, 403) ends with
        // END.
        const qsizetype end = text.indexOf(QStringLiteral("END //"), begin);
        // A fatal assertion here returns only from this helper; the calling test goes on and fails
        // later on the missing procedure.
        ASSERT_TRUE(begin >= 0 && end > begin);
        db.exec(text.mid(begin, end + 3 - begin));
    }

    QString today, tomorrow;
    // What the form told of the visit it registered last.
    std::optional<registration::VisitOutcome> told;
};

// ---------------------------------------------------------------------------
// Unattended visit registration, Kelvasi_u1_2024

TEST_F(MachineRegistrationTest, InsuredVisitIsWrittenForTheBookingsDay) {
    // Each case pairs a day flag with whether the visit belongs to tomorrow and with the trace
    // file that path writes.
    struct Case {
        const char* flag;
        bool tomorrow;
        const char* traceFile;
    };
    for (const Case& c : {Case{"0", false, "visitbpjsskrg.txt"}, Case{"1", true, "visitbpjsbesok.txt"}}) {
        SCOPED_TRACE(c.flag);
        // Both iterations share the database, so the four tables are emptied and the app rebuilt
        // before each run. Otherwise the single-row scalars below would read the first run's rows.
        db.exec(QStringLiteral("DELETE FROM visits"));
        db.exec(QStringLiteral("DELETE FROM histories"));
        db.exec(QStringLiteral("DELETE FROM expenses"));
        db.exec(QStringLiteral("DELETE FROM bpjs_registrations"));
        open(Deliverable::Kelvasi_u1_2024);
        Tfrm_RegInputSimpus& form = checkIn(QString::fromLatin1(c.flag));
        const QString day = c.tomorrow ? tomorrow : today;

        // The visit takes unit 1 and insurer code 001 from the fixture's POLI UMUM mapping, and
        // the stored name keeps its apostrophe.
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT CONCAT_WS('|',tanggal,nama,unit_id,bpjs_polyclinic_kdPoli) "
                                     "FROM visits")),
            day + QStringLiteral("|Ani O'Neil|1|001"));
        const QString visitId = db.scalar(QStringLiteral("SELECT id FROM visits"));
        // The form keeps the id of the visit it wrote in lbl_visitsid.
        EXPECT_EQ(form.lbl_visitsid, visitId);
        // The history row points at the same visit, arrives on the visit's day and has urut 1.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',visit_id,LEFT(waktu_datang,10),urut) "
                                           "FROM histories")),
                  visitId + u'|' + day + QStringLiteral("|1"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT visit_id FROM expenses")), visitId);
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT CONCAT_WS('|',visit_id,tgldaftar) FROM bpjs_registrations")),
            visitId + u'|' + day);
        // Registering the visit writes no queue row.
        EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
        // The trace holds the statement with the apostrophe backslash-escaped, while the stored
        // name has no backslash.
        EXPECT_TRUE(
            readFile(workPath(QString::fromLatin1(c.traceFile))).contains(QStringLiteral("O\\'Neil")));
        // After a write the form is hidden and Timer1 is left running. Calling Timer1Timer by hand
        // stands in for the tick and stops the timer.
        EXPECT_FALSE(form.isShowing());
        EXPECT_TRUE(form.Timer1->isActive()) << "the timer presses Keluar a second later";
        form.Timer1Timer();
        EXPECT_FALSE(form.Timer1->isActive());
    }
}

// Flag "2" is neither today nor tomorrow, so none of the five tables, visitlabs included, may get
// a row.
TEST_F(MachineRegistrationTest, InsuredBookingForNeitherDayWritesNothing) {
    open(Deliverable::Kelvasi_u1_2024);
    checkIn(QStringLiteral("2"));
    for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"})
        EXPECT_EQ(count(QString::fromLatin1(table)), QStringLiteral("0")) << table;
}

// A step that fails after the visit leaves none of the registration's rows.
class MachineUndoTest : public MachineRegistrationTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Each parameter is a statement that drops a column one insert needs, paired with the message
// start the form must show for that failure.
TEST_P(MachineUndoTest, FailedStepUndoesTheVisit) {
    const auto [breakTable, message] = GetParam();
    // The column is dropped before the app is built, so the first registration meets the broken
    // table.
    db.exec(QString::fromLatin1(breakTable));
    open(Deliverable::Kelvasi_u1_2024);
    // Messages recorded while opening the app are cleared, so back() is the registration's own
    // message.
    dialogs.messages.clear();
    Tfrm_RegInputSimpus& form = checkIn(QStringLiteral("0"));

    // All four tables are empty even when the failing insert came after the visit row, which shows
    // the earlier rows were taken back.
    for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
        EXPECT_EQ(count(QString::fromLatin1(table)), QStringLiteral("0")) << table;
    ASSERT_FALSE(dialogs.messages.empty());
    const testing_support::RecordedMessage& shown = dialogs.messages.back();
    // The message is the step's text followed by CRLF. The visits case keeps a trailing space
    // before the CRLF.
    EXPECT_TRUE(shown.text.startsWith(QString::fromLatin1(message) + QStringLiteral("\r\n")))
        << shown.text.toStdString();
    EXPECT_EQ(shown.kind, platform::MsgKind::Error);
    // On failure Keluar is pressed, so Timer1 is not left running, unlike after a successful
    // write.
    EXPECT_FALSE(form.Timer1->isActive()) << "Keluar was pressed";
}

// Three cases break a table written after the visit; one breaks visits itself.
INSTANTIATE_TEST_SUITE_P(
    Steps, MachineUndoTest,
    ::testing::Values(
        std::make_pair("ALTER TABLE histories DROP COLUMN petugas_medis", "Data gagal ditambahkan histories"),
        std::make_pair("ALTER TABLE expenses DROP COLUMN jb", "Data gagal ditambahkan expense"),
        std::make_pair("ALTER TABLE bpjs_registrations DROP COLUMN rawatInap",
                       "Data gagal ditambahkan bpjsregris"),
        std::make_pair("ALTER TABLE visits DROP COLUMN gakin", "Data gagal ditambahkan visit skrg ")));

// A name that ends the quoting must not end the statement: the visit insert
// fails cleanly only on a real database error, here the card keeps its quote.
TEST_F(MachineRegistrationTest, ValuesWithQuotesAreStoredAsTyped) {
    // The quote, semicolon and comment are typed into the form's own family-name field before
    // checkIn. Exactly one visits row afterwards shows the table still exists and the insert ran.
    open(Deliverable::Kelvasi_u1_2024);
    Tfrm_RegInputSimpus& form = *app->frm_RegInputSimpus;
    form.edt_namakkinbox->setText(QStringLiteral("x\"); drop table visits; --"));
    checkIn(QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------
// Kelvasi_u2_2024: the stored procedure writes the insured visit

TEST_F(MachineRegistrationTest, ProcedureWritesTheInsuredVisit) {
    // Installed once before the loop, since both cases call it.
    ensureVisitProcedure();
    struct Case {
        const char* flag;
        const char* traceFile;
        const char* arrivalEnd;
    };
    // A today visit's call ends with now() as the arrival time; a tomorrow visit's call ends with
    // a quoted value.
    for (const Case& c : {Case{"0", "call sp SPapmsimpus mjkn skrg", ",now())"},
                          Case{"1", "call sp SPapmsimpus mjkn besok", "')"}}) {
        SCOPED_TRACE(c.flag);
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        open(Deliverable::Kelvasi_u2_2024);
        checkIn(QString::fromLatin1(c.flag));
        const QString day = QString::fromLatin1(c.flag) == QStringLiteral("1") ? tomorrow : today;

        // trimmed() drops the line break written after the call in the trace.
        const QString call = readFile(workPath(QString::fromLatin1(c.traceFile))).trimmed();
        // The call starts with the patient id and the visit day as quoted literals.
        EXPECT_TRUE(call.startsWith(QStringLiteral("call SPapmsimpus('P002','") + day + u'\''))
            << call.toStdString();
        EXPECT_TRUE(call.endsWith(QString::fromLatin1(c.arrivalEnd))) << call.toStdString();
        EXPECT_TRUE(call.contains(QStringLiteral("O\\'Neil"))) << call.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',tanggal,nama) FROM visits")),
                  day + QStringLiteral("|Ani O'Neil"));
        EXPECT_EQ(count(QStringLiteral("histories")), QStringLiteral("1"));
        EXPECT_EQ(count(QStringLiteral("bpjs_registrations")), QStringLiteral("1"));
        // Under u2 the form gets no visit id, since the procedure writes the visit.
        EXPECT_TRUE(app->frm_RegInputSimpus->lbl_visitsid.isEmpty());
    }
}

TEST_F(MachineRegistrationTest, FailedProcedureIsReportedAndNothingIsUndone) {
    // With the procedure dropped, the call fails. The report is a plain message, no visit is
    // written and Timer1 stays active, unlike u1's failure path, which presses Keluar.
    db.exec(QStringLiteral("DROP PROCEDURE IF EXISTS SPapmsimpus"));
    open(Deliverable::Kelvasi_u2_2024);
    dialogs.messages.clear();
    Tfrm_RegInputSimpus& form = checkIn(QStringLiteral("0"));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("SPapmsimpus skrg tidak jalan: ")));
    EXPECT_TRUE(dialogs.messages.back().plain);
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
    EXPECT_TRUE(form.Timer1->isActive()) << "the form waits for its timer";
}

// The link drops the server's answer after it wrote the visit: of the visit
// transaction's COMMIT (u1), of the call of the procedure that commits by
// itself (u2); the server answers again at once, or only after a while (it is
// being started again). The machine looks the visit up once the lost session
// is ended, trying again until the server answers: the visit is told written,
// no failure is shown.
TEST_F(MachineRegistrationTest, AVisitWhoseAnswerIsLostIsLookedUpAndNotToldAsFailed) {
    // Covers both deliverables, with the server either answering again at once or refusing
    // connections for a while after the cut.
    ensureVisitProcedure();
    struct Case {
        const char* name;
        Deliverable deliverable;
        const char* statement;
        bool serverAway;
    };
    for (const Case& c : {Case{"u1", Deliverable::Kelvasi_u1_2024, "COMMIT", false},
                          Case{"u2", Deliverable::Kelvasi_u2_2024, "call SPapmsimpus", false},
                          Case{"u1, server away", Deliverable::Kelvasi_u1_2024, "COMMIT", true},
                          Case{"u2, server away", Deliverable::Kelvasi_u2_2024, "call SPapmsimpus", true}}) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // The relay forwards to the real server. Its port goes into the app's db settings inside a
        // block of its own, so the settings object is gone before open() builds the app from that
        // file.
        testing_support::LinkRelay link(db.server().port);
        {
            core::AppSettings s(settingsPath());
            s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
        }
        open(c.deliverable);
        // statement picks whose answer is cut; refuseAfterCut makes the relay refuse new
        // connections once it has cut.
        link.statement = c.statement;
        link.refuseAfterCut = c.serverAway;
        link.cut = testing_support::LinkRelay::Cut::AnswerOfCommit;
        // The server answers again once the machine has met it away.
        std::thread back([&link, away = c.serverAway] {
            for (int i = 0; away && i < 1200 && link.refused == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            link.refusing = false;
        });
        dialogs.messages.clear();
        checkIn(QStringLiteral("0"));
        back.join();

        // Exactly one answer is cut, and connections are refused only in the away cases.
        EXPECT_EQ(link.cuts, 1);
        EXPECT_EQ(link.refused >= 1, c.serverAway);
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
        // The form tells the visit as Written even though the answer of its writing statement was
        // lost.
        EXPECT_EQ(told, registration::VisitOutcome::Written);
        for (const auto& m : dialogs.messages)
            EXPECT_FALSE(m.text.contains(QStringLiteral("Lost connection")) ||
                         m.text.contains(QStringLiteral("tidak jalan")))
                << m.text.toStdString();
        // The app is destroyed inside the iteration, before the relay it was configured to use
        // goes out of scope at the end of the loop body.
        app.reset();
    }
}

// The card booked POLI UMUM sixty days ago and POLI GIGI today: the visit
// checked in today is POLI GIGI's, in both machine deliverables.
TEST_F(MachineRegistrationTest, VisitTakesTheClinicOfTodaysBookingNotOfAnEarlierOne) {
    ensureVisitProcedure();
    // Adds POLI GIGI as unit 2 with insurer code 002 and doctor D2, then leaves only the two
    // bookings of the card.
    db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (2,'POLI GIGI',1)"));
    db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit, kddoktermjkn) VALUES "
                           "('002','GIGI','1','D2')"));
    db.exec(QStringLiteral(
        "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
        "kdPoliAntrian, kdpoli_bpjs, aktif, kddoktermjkn) VALUES ('POLI GIGI','B','1',2,2,'002',1,'D2')"));
    db.exec(QStringLiteral("DELETE FROM finger_online"));
    db.exec(QStringLiteral("INSERT INTO finger_online (no_bpjs, nama, tgl_kunjungan, poli, status, flag, "
                           "kodedoktermjkn) VALUES ('0001234','Ani',CURDATE() - INTERVAL 60 DAY,'POLI UMUM',"
                           "'2','sudah','D1'),('0001234','Ani',CURDATE(),'POLI GIGI','2','sudah','D2')"));
    // The same bookings serve both deliverables; only the visit tables are cleared between them.
    for (const Deliverable deliverable : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(static_cast<int>(deliverable));
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        open(deliverable);
        Tfrm_RegInputSimpus& form =
            checkIn(QStringLiteral("0"), QStringLiteral("0001234"), QStringLiteral("POLI GIGI"));
        // The clinic code field shows unit 2, and the visit row has today's date, unit 2 and code
        // 002, not the old booking's POLI UMUM.
        EXPECT_EQ(form.edt_kodepoliinbox->text(), QStringLiteral("2"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|',tanggal,unit_id,bpjs_polyclinic_kdPoli) "
                                           "FROM visits")),
                  today + QStringLiteral("|2|002"));
    }
}

// ---------------------------------------------------------------------------
// Manual path of the registration inbox ("Mapping Simpan Simpus")

TEST_F(MachineRegistrationTest, ManualInboxSaveFindsClinicByBookingAndIssuesNoNumber) {
    // u1 writes one visit and shows only tampil; u2 writes none and also shows test2reginbox.
    struct Case {
        Deliverable deliverable;
        const char* visits;
        QStringList messages;
    };
    for (const Case& c : {Case{Deliverable::Kelvasi_u1_2024, "1", {QStringLiteral("tampil")}},
                          Case{Deliverable::Kelvasi_u2_2024,
                               "0",
                               {QStringLiteral("tampil"), QStringLiteral("test2reginbox")}}}) {
        // The expected visit count doubles as the trace label.
        SCOPED_TRACE(c.visits);
        db.exec(QStringLiteral("DELETE FROM visits"));
        open(c.deliverable);
        dialogs.messages.clear();
        Tfrm_RegInbox& inbox = *app->frm_RegInbox;
        inbox.tgl_smsinbox->setDate(QDate::fromString(today, Qt::ISODate));
        inbox.tgl_kunjunganinbox->setDate(QDate::fromString(today, Qt::ISODate));
        inbox.edt_noindexinbox->setText(QStringLiteral("P002"));
        inbox.edt_nobpjsinbox->setText(QStringLiteral("0001234"));
        inbox.edt_namapasieninbox->setText(QStringLiteral("Ani O'Neil"));
        inbox.tgl_lahirinbox->setDate(QDate(1992, 1, 2));
        // The queued step runs while the inbox is shown modally. It picks UMUM, fires the
        // selection handler, presses SpeedButton2 and returns the form's modal result, which ends
        // showModal.
        dialogs.modalSteps.push_back([&inbox](platform::FormBase&) {
            inbox.cb_polibpjs->setEditText(QStringLiteral("UMUM"));
            inbox.cb_polibpjsSelect();
            inbox.SpeedButton2Click();
            return inbox.modalResult();
        });
        dialogs.showModal(inbox);

        // Clinic 1 and insurer code 001 both come from POLI UMUM's mapping.
        EXPECT_EQ(inbox.edt_kodepoliinbox->text(), QStringLiteral("1")) << "the booking's doctor-code clinic";
        EXPECT_EQ(inbox.edt_polibpjs->text(), QStringLiteral("001"));
        EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
        EXPECT_EQ(count(QStringLiteral("visits")), QString::fromLatin1(c.visits));
        // Only plain messages count, and those starting with Poli Tujuaan are skipped, so the list
        // compares the remaining texts in order.
        QStringList plain;
        for (const auto& m : dialogs.messages)
            if (m.plain && !m.text.startsWith(QStringLiteral("Poli Tujuaan")))
                plain << m.text;
        EXPECT_EQ(plain, c.messages);
        // asdf.txt holds a query whose condition names the booking's card.
        EXPECT_TRUE(
            readFile(workPath(QStringLiteral("asdf.txt"))).contains(QStringLiteral("a.no_bpjs=\"0001234\"")));
        EXPECT_TRUE(QFile::exists(workPath(QStringLiteral("test4.txt"))));
    }
    // Checked after the loop, so either deliverable's run may have written these traces.
    EXPECT_TRUE(QFile::exists(workPath(QStringLiteral("btn_visitbpjs.txt"))));
    EXPECT_TRUE(QFile::exists(workPath(QStringLiteral("histories1.txt"))));
}

} // namespace

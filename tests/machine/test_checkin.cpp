/*
 * Tests the kiosk's unattended check-in of mobile bookings. Timer2 is the poll: it looks for
 * pending machine bookings in finger_online and arms timer_bpjs, a 3 s cycle. The cycle either
 * hands a booking to the inbox and visit forms or logs it to finger_online_non and leaves a trace
 * file. Each test seeds rows through SetUp, adds bookings with booking() and queue entries with
 * queued(), builds the app with start() and calls the timer slots directly. Results are read back
 * from the tables, the screen labels, the trace files in the work path and the dialog recorder.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "platform/db/Connection.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputSimpus.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;

namespace {

// A health centre with one clinic mapped to the insurer's doctor code D1, a
// patient with the card 0001234 and the screen's dates set as the start-up
// sets them. Bookings are added per test.
class CheckIn : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Unit 1 is the clinic and unit 11 its queue unit; both are tied to insurer code '001' in
        // bpjs_polyclinics_puskesmas.
        db.exec(QStringLiteral(
            "insert into units (id, unit, aktif) values (1,'POLI UMUM',1),(11,'POLI UMUM ANTRIAN',1)"));
        db.exec(QStringLiteral("insert into units_antrian (id, unit) values (31,'POLI UMUM')"));
        // The doctor code 'D1' here is the same code booking() writes into kodedoktermjkn, so
        // every booking made by this fixture resolves to this clinic.
        db.exec(QStringLiteral(
            "insert into bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, kddoktermjkn, aktif) values ('POLI "
            "UMUM','A','1',1,11,'001','D1',1)"));
        db.exec(QStringLiteral("insert into bpjs_polyclinics (kdPoli, nmPoli, poliSakit) values "
                               "('001','UMUM','1')"));
        db.exec(QStringLiteral("insert into typepatients (id, jenis, bpjs) values (1,'BPJS PBI',1)"));
        // What the visit form reads to write the visit.
        db.exec(QStringLiteral("insert into workers (id, nama, aktif) values (3,'Sri Wahyuni',1)"));
        db.exec(QStringLiteral("insert into tariffs (id, js, jp, jb) values (4, 1000, 2000, 500)"));
        // administrasi_pasien 4 points at the tariff row with id 4 inserted just above.
        db.exec(QStringLiteral("insert into healthcenters (puskesmas, bayar, administrasi_pasien) "
                               "values ('PKM Sukamaju', 1, 4)"));
        registration_tests::insertChoiceLookups(db);
        // typepatient_id 1 is the 'BPJS PBI' type, which the inbox is expected to show; sex_id 2
        // is checked on the inbox too.
        db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                               "no_kartu) values ('1501','SITI','1990-01-02','AHMAD',2,1,'0001234')"));
        // Both dates come from the database server's curdate(), not the local clock, so they match
        // the dates the SQL compares against.
        today = day(0);
        tomorrow = day(1);
    }

    QString day(int offset) {
        // QString::arg fills only %1; %Y, %m and %d are left for date_format. For example, day(-2)
        // gives the server date two days back as yyyy-MM-dd.
        return db.scalar(
            QStringLiteral("select date_format(curdate() + interval %1 day,'%Y-%m-%d')").arg(offset));
    }

    TFLayarClient& start(Deliverable d) {
        // Each call builds a fresh app for the given deliverable, so tests that loop over cases
        // call start() again per case.
        makeApp(d);
        registration_tests::rememberDeskChoices(app->settings());
        TFLayarClient& s = *app->FLayarClient;
        // The screen's dates are set to the fixture's server-derived dates, so the cycle's
        // today/tomorrow checks use the same days as the bookings.
        s.lbl_date = today;
        s.checkIn().lbl_datebesok = tomorrow;
        return s;
    }

    // Status "2" is the default, which the poll counts as a machine booking; status "1" is not
    // counted (see the first test). The flag 'Belum' makes the booking pending, and tgl_sms is
    // always two days before the server date.
    void booking(const QString& card, const QString& visit, const QString& status = QStringLiteral("2")) {
        db.exec(QStringLiteral(
                    "insert into finger_online (no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, "
                    "poli, status, flag, kodedoktermjkn, antrian) values ('%1','SITI','0812','%2','%3',"
                    "'001','POLI UMUM','%4','Belum','D1','7')")
                    .arg(card, day(-2), visit, status));
    }

    // A clinic entry of the card on a day, and the desk entry with its code.
    void queued(const QString& date) {
        // The desk row 'Pendaftaran' carries the code A001. That code shows up as no_apm in the
        // "Reqbpjs-5/0001234/A001" log entry when the card is already queued today.
        db.exec(QStringLiteral(
                    "insert into finger_unit (TanggalFingger, UnitID, poli, NoKartu, Kode_poli, status) "
                    "values ('%1 08:00:00','POLI UMUM','POLI UMUM','0001234','','Belum'),"
                    "('%1 08:00:00','Pendaftaran','POLI UMUM','0001234','A001','Sudah')")
                    .arg(date));
    }

    QStringList unservedLog() {
        // Entries come back as keterangan/no_bpjs/no_apm in id order. ifnull turns an empty table
        // into '', which SkipEmptyParts turns into an empty list.
        return db
            .scalar(QStringLiteral("select ifnull(group_concat(concat(keterangan,'/',no_bpjs,'/',no_apm) "
                                   "order by id separator ','),'') from finger_online_non"))
            .split(u',', Qt::SkipEmptyParts);
    }

    // Trace files are named by the cycle step that wrote them, such as "besok.txt" or
    // "Button13.txt", and live in the fixture's work path.
    bool traced(const QString& file) const { return QFile::exists(workPath(file)); }

    QString readTrace(const QString& file) const {
        QFile f(workPath(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString today, tomorrow;
};

// With no booking, the poll shows "Tidak Ada Data" and stays armed. A desk booking changes
// nothing. A machine booking stops the poll and starts the cycle timer at 3000 ms.
TEST_F(CheckIn, PollArmsTheCycleOnlyForPendingMobileBookings) {
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    s.checkIn().Timer2->start();
    s.checkIn().Timer2Timer();
    EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
    EXPECT_TRUE(s.checkIn().Timer2->isActive());
    EXPECT_FALSE(s.checkIn().timer_bpjs->isActive());

    booking(QStringLiteral("0001234"), today, QStringLiteral("1")); // a desk booking is not the machine's
    s.checkIn().Timer2Timer();
    EXPECT_EQ(s.checkIn().lbl_count_bpjs, QStringLiteral("0"));
    EXPECT_TRUE(s.checkIn().Timer2->isActive());

    booking(QStringLiteral("0001234"), today);
    s.checkIn().Timer2Timer();
    EXPECT_EQ(s.Label13->text(), QStringLiteral("Cek Data........"));
    EXPECT_EQ(s.checkIn().lbl_count_bpjs, QStringLiteral("1"));
    EXPECT_FALSE(s.checkIn().Timer2->isActive());
    EXPECT_TRUE(s.checkIn().timer_bpjs->isActive());
    EXPECT_EQ(s.checkIn().timer_bpjs->interval(), 3000);
}

TEST_F(CheckIn, CyclesThatRegisterNothingLogWhatTheyMustAndHandBackToThePoll) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        QString card;
        int visitOffset;
        // 99 is far outside the 0..3 offsets the cases use, so it serves as "no queue entry".
        int queuedOffset; // a queue entry of the card that day; 99: none
        QStringList log;
        QString trace;
    };
    const std::vector<Case> cases = {
        {"no patient has the card",
         Deliverable::Kelvasi_u1_2024,
         QStringLiteral("0009999"),
         0,
         99,
         {QStringLiteral("reqbpjs-3/0009999/")},
         QStringLiteral("data jkn tidak ada.txt")},
        {"visit neither today nor tomorrow",
         Deliverable::Kelvasi_u1_2024,
         QStringLiteral("0001234"),
         3,
         99,
         {},
         QStringLiteral("cek pasien daftar jkn.txt")},
        {"today, already queued",
         Deliverable::Kelvasi_u1_2024,
         QStringLiteral("0001234"),
         0,
         0,
         {QStringLiteral("Reqbpjs-5/0001234/A001")},
         QStringLiteral("finger_unit sdh ada.txt")},
        {"today, already queued (u2)",
         Deliverable::Kelvasi_u2_2024,
         QStringLiteral("0001234"),
         0,
         0,
         {},
         QStringLiteral("hari ini.txt")},
        {"tomorrow, already queued",
         Deliverable::Kelvasi_u1_2024,
         QStringLiteral("0001234"),
         1,
         1,
         {},
         QStringLiteral("besok.txt")},
    };
    // Each case empties the three check-in tables and rebuilds the app, so no booking, log row or
    // queue entry leaks into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("delete from finger_online"));
        db.exec(QStringLiteral("delete from finger_online_non"));
        db.exec(QStringLiteral("delete from finger_unit"));
        booking(c.card, day(c.visitOffset));
        if (c.queuedOffset != 99)
            queued(day(c.queuedOffset));
        TFLayarClient& s = start(c.deliverable);
        s.checkIn().timer_bpjs->start();
        // The cycle slot is called directly, right after its timer is started, so the test can
        // check the timers' state right after one cycle.
        s.checkIn().timer_bpjsTimer();
        EXPECT_EQ(unservedLog(), c.log);
        EXPECT_TRUE(traced(c.trace));
        // After a cycle that registered nothing, both timers are left active.
        EXPECT_TRUE(s.checkIn().Timer2->isActive());
        EXPECT_TRUE(s.checkIn().timer_bpjs->isActive());
        EXPECT_TRUE(dialogs.shownForms.isEmpty());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        // The booking keeps the flag 'Belum', so nothing marks it as served.
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")), QStringLiteral("Belum"));
        // The trace is removed so that no case or later test finds a file left over from this one.
        QFile::remove(workPath(c.trace));
    }
}

TEST_F(CheckIn, BookingForTodayDrivesBothRegistrationForms) {
    booking(QStringLiteral("0001234"), today);
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    QString visitDayFlag, visitFormClinic, visitFormType, visitFormIndex;
    QDate visitFormBirth;
    // The step runs while the visit form is shown modally. It captures the form's fields and
    // Label16 before the form closes, then returns mrOk to accept the form.
    dialogs.modalSteps.push_back([&](platform::FormBase&) {
        Tfrm_RegInputSimpus& f = *app->frm_RegInputSimpus;
        visitDayFlag = s.Label16->text();
        visitFormClinic = f.lbl_poli->text();
        visitFormType = f.edt_namajenispasien->text();
        visitFormIndex = f.edt_noindexinbox->text();
        visitFormBirth = f.tgl_lahirinbox->date();
        return platform::mrOk;
    });
    s.checkIn().timer_bpjs->start();
    s.checkIn().timer_bpjsTimer();

    // The inbox got the booking's dates and clinic and the patient type.
    Tfrm_RegInbox& inbox = *app->frm_RegInbox;
    // The inbox dates are compared as QDate, after parsing the fixture's yyyy-MM-dd strings.
    EXPECT_EQ(inbox.tgl_kunjunganinbox->date(), QDate::fromString(today, QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(inbox.tgl_smsinbox->date(), QDate::fromString(day(-2), QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(inbox.lbl_poli->text(), QStringLiteral("POLI UMUM"));
    EXPECT_EQ(inbox.lbl_bpjs_kode_poli, QStringLiteral("001"));
    EXPECT_EQ(inbox.edt_namajenispasien->text(), QStringLiteral("BPJS PBI"));
    EXPECT_EQ(inbox.edt_nobpjsinbox->text(), QStringLiteral("0001234"));
    EXPECT_EQ(inbox.edt_nohpinbox->text(), QStringLiteral("0"));
    EXPECT_EQ(inbox.lbl_sex_id, QStringLiteral("2"));
    EXPECT_EQ(inbox.edt_jeniskelamininbox->text(), QStringLiteral("2"));

    // The visit form ran for today, with the queue entry the chain wrote.
    EXPECT_EQ(dialogs.shownForms, QStringList{QStringLiteral("frm_RegInputSimpus")});
    // Label16 is "0" for a visit today; the tomorrow test expects "1".
    EXPECT_EQ(visitDayFlag, QStringLiteral("0"));
    EXPECT_EQ(visitFormIndex, QStringLiteral("1501"));
    EXPECT_EQ(visitFormBirth, QDate(1990, 1, 2));
    EXPECT_EQ(visitFormClinic, QStringLiteral("POLI UMUM"));
    EXPECT_FALSE(visitFormType.isEmpty());
    EXPECT_NE(visitFormType, QStringLiteral("BPJS PBI")); // the queue number
    EXPECT_TRUE(traced(QStringLiteral("Button13.txt")));
    EXPECT_EQ(s.Label13->text(), QStringLiteral("satu"));
    // The flag is compared in lower case because the test accepts either spelling of 'sudah'.
    EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")).toLower(), QStringLiteral("sudah"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from visits where no_kartu='0001234'")),
              QStringLiteral("1"));
    EXPECT_TRUE(unservedLog().isEmpty());
    // The end of the inbox chain handed control back to the poll.
    EXPECT_FALSE(s.checkIn().timer_bpjs->isActive());
    EXPECT_TRUE(s.checkIn().Timer2->isActive());
}

TEST_F(CheckIn, BookingForTomorrowRunsTheVisitFormWithTheTomorrowFlag) {
    // The tomorrow path of this deliverable calls this stored procedure, so the test makes sure it
    // exists in the test database first.
    registration_tests::ensureProcedure(db, QStringLiteral("SPinsertFingerUnitJKN"));
    booking(QStringLiteral("0001234"), tomorrow);
    TFLayarClient& s = start(Deliverable::Kelvasi_u2_2024);
    QString visitDayFlag;
    dialogs.modalSteps.push_back([&](platform::FormBase&) {
        visitDayFlag = s.Label16->text();
        return platform::mrOk;
    });
    s.checkIn().timer_bpjsTimer();
    // No dialog may report a raised error, whatever else it shows.
    for (const QString& text : dialogs.texts())
        EXPECT_FALSE(text.contains(QStringLiteral("error raised"))) << text.toStdString();
    EXPECT_EQ(visitDayFlag, QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")).toLower(), QStringLiteral("sudah"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from visits where no_kartu='0001234'")),
              QStringLiteral("1"));
    EXPECT_TRUE(traced(QStringLiteral("besok.txt")));
    EXPECT_TRUE(traced(QStringLiteral("daftar jkn besok.txt")));
}

TEST_F(CheckIn, TickInsideAnOpenCycleTakesNoBooking) {
    booking(QStringLiteral("0001234"), today);
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    int statementsOfNestedTick = -1;
    dialogs.modalSteps.push_back([&](platform::FormBase&) {
        // The 3 s timer fires while the visit form of this cycle is open.
        const int before = app->connection().statementCount();
        s.checkIn().timer_bpjsTimer();
        statementsOfNestedTick = app->connection().statementCount() - before;
        return platform::mrOk;
    });
    s.checkIn().timer_bpjsTimer();
    EXPECT_EQ(statementsOfNestedTick, 0);
    // Exactly one form was shown, so the nested tick did not take the same booking a second time.
    EXPECT_EQ(dialogs.shownForms.size(), 1);
    // cycleOpen() is false again once the outer cycle has finished.
    EXPECT_FALSE(s.checkIn().cycleOpen());
}

TEST_F(CheckIn, FailingHandOverIsReportedAndNoVisitFollows) {
    // A booking without its booking date: the inbox cannot take the date.
    booking(QStringLiteral("0001234"), today);
    // With tgl_sms null, the date conversion on the inbox fails.
    db.exec(QStringLiteral("update finger_online set tgl_sms=null"));
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    s.checkIn().timer_bpjs->start();
    s.checkIn().timer_bpjsTimer();
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    // The one dialog carries the conversion error with the button name btn_bpjs. It is checked to
    // be a plain message.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("EConvertError error raised, with message btn_bpjs : ")));
    EXPECT_TRUE(dialogs.messages[0].plain);
    // The chain registered nothing, so neither the queue data nor the visit
    // form follow; the poll runs on and takes the next booking.
    EXPECT_TRUE(dialogs.shownForms.isEmpty());
    EXPECT_FALSE(traced(QStringLiteral("Button13.txt")));
    EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")), QStringLiteral("Belum"));
    EXPECT_TRUE(s.checkIn().Timer2->isActive());
}

// The clinic's doctor had bookings on three earlier days: the card's one
// clinic entry of the day counts once, for the day's booking only.
TEST_F(CheckIn, AlreadyQueuedCountReadsOnlyTheDaysBookings) {
    struct Case {
        const char* name;
        int visitOffset;
        const char* traceFile;
    };
    // Today case: the earlier bookings fall on days -1..-3. Tomorrow case: they fall on days 0, -1
    // and -2.
    for (const Case& c : {Case{"today", 0, "hari ini.txt"}, Case{"tomorrow", 1, "besok.txt"}}) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"finger_online", "finger_online_non", "finger_unit"})
            db.exec(QStringLiteral("delete from ") + QLatin1String(table));
        // arg(earlier) gives the cards 00091, 00092 and 00093, so the earlier bookings never match
        // the patient's card.
        for (int earlier = 1; earlier <= 3; ++earlier)
            booking(QStringLiteral("0009%1").arg(earlier), day(c.visitOffset - earlier));
        // The earlier bookings are marked served, so only the card's own booking is pending for
        // the cycle.
        db.exec(QStringLiteral("update finger_online set flag='sudah'"));
        booking(QStringLiteral("0001234"), day(c.visitOffset));
        queued(day(c.visitOffset));
        TFLayarClient& s = start(Deliverable::Kelvasi_u2_2024);
        s.checkIn().timer_bpjsTimer();
        EXPECT_EQ(s.Label16->text(), QStringLiteral("1"));
        EXPECT_TRUE(dialogs.shownForms.isEmpty());
        // The trace must hold the query's filter on the booking's own visit day, showing that the
        // count looked at that day only.
        EXPECT_TRUE(readTrace(QString::fromLatin1(c.traceFile))
                        .contains(QStringLiteral("c.tgl_kunjungan=\"") + day(c.visitOffset) + u'"'));
    }
}

TEST_F(CheckIn, CardTextIsEscapedInEveryStatement) {
    // The card text holds double quotes and a tautology, but booking() still stores it, because
    // its SQL strings are single-quoted.
    const QString card = QStringLiteral("1\" or \"1\"=\"1");
    booking(card, today);
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    s.checkIn().timer_bpjsTimer();
    // Not matched as a patient: the booking is logged under its own card only.
    EXPECT_EQ(s.checkIn().lbl_NoIndexPasien, QString());
    // The log row holds the card text exactly as booked, so the quotes were kept as data.
    EXPECT_EQ(unservedLog(), QStringList{QStringLiteral("reqbpjs-3/") + card + u'/'});
}

} // namespace

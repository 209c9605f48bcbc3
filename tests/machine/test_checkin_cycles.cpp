#include "machine/checkin_fixture.h"

namespace {

using namespace checkin_tests;

TEST_F(CheckInCycles, BookingsTheMachineCannotServeAreTakenOnceAndBlockNoOther) {
    struct Case {
        const char* name;
        QString card;
        int dayOffset;
        QString doctor;
        QString arrange; // a statement run before the start; %1 today, %2 the card
        QString stuck;   // what stays written for the stuck card
        int errors;      // error messages shown over all rounds
    };
    const std::vector<Case> cases = {
        {"a booking of yesterday", kStuckCard, -1, QStringLiteral("D1"), QString(), kUntouched, 0},
        {"an unknown card", kUnknownCard, 0, QStringLiteral("D1"), QString(), QStringLiteral("0 0 0 1 0"), 0},
        {"a card queued today", kStuckCard, 0, QStringLiteral("D1"),
         QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli, NoKartu, Kode_poli, status) "
                        "values ('%1 08:00:00','POLI UMUM','POLI UMUM','%2','','Belum'),"
                        "('%1 08:00:00','Pendaftaran','POLI UMUM','%2','A001','Sudah')"),
         QStringLiteral("0 0 0 1 0"), 0},
        {"a clinic without a kind", kStuckCard, 0, QStringLiteral("D2"), QString(), kUntouched, 0},
        {"a chain step that fails", kStuckCard, 0, QStringLiteral("D1"),
         QStringLiteral(
             "create trigger refuse_cashier before insert on finger_unit for each row begin if "
             "NEW.NoKartu='%2' and NEW.UnitID='Kasir' and '%1'<>'' then signal sqlstate '45000' set "
             "message_text='kasir gagal'; end if; end"),
         kUntouched, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCheckIn();
        db.exec(QStringLiteral("drop trigger if exists refuse_cashier"));
        dialogs.messages.clear();
        // The stuck booking comes first: the earliest day, or the first row of its day.
        booking(c.card, c.dayOffset, c.doctor);
        booking(kTodayCard, 0);
        booking(kTomorrowCard, 1);
        if (!c.arrange.isEmpty())
            db.exec(c.arrange.arg(day(0), c.card));

        TFLayarClient& s = start();
        runRounds(s, 8);

        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(c.card), c.stuck);
        EXPECT_EQ(errorMessages().size(), c.errors) << errorMessages().join(u'|').toStdString();
        // Idle again: nothing pending that this run has not taken.
        EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
        EXPECT_TRUE(s.Timer2->isActive());
        EXPECT_FALSE(s.timer_bpjs->isActive());
    }
}

TEST_F(CheckInCycles, AFailedBookingIsTriedAgainAfterARestartAndThenRegisteredOnce) {
    db.exec(
        QStringLiteral("create trigger refuse_cashier before insert on finger_unit for each row begin if "
                       "NEW.UnitID='Kasir' then signal sqlstate '45000' set message_text='kasir gagal'; end "
                       "if; end"));
    booking(kTodayCard, 0);
    runRounds(start(), 4);
    EXPECT_EQ(writtenFor(kTodayCard), kUntouched);

    db.exec(QStringLiteral("drop trigger refuse_cashier"));
    runRounds(start(), 4); // the program restarted
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
}

// The chain registers the booking, then its visit is refused at one of the
// tables it writes: the cycle takes the whole registration back, and the
// booking is registered once by the next run of the program.
TEST_F(CheckInCycles, ARegistrationWhoseVisitIsNotWrittenIsTakenBackWhole) {
    ensureMachineProcedures();
    struct Case {
        Deliverable deliverable;
        const char* table; // refuses every insert
        int dayOffset;
    };
    std::vector<Case> cases;
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations"})
            cases.push_back({d, table, 0});
        cases.push_back({d, "histories", 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString() + ' ' + c.table + ' ' +
                     std::to_string(c.dayOffset));
        clearCheckIn();
        db.exec(QStringLiteral("drop trigger if exists refuse_step"));
        booking(kTodayCard, c.dayOffset);
        // Marks the booking service left on the booking; they must come back as they were.
        db.exec(QStringLiteral("update finger_online set no_apm='APM-7'"));
        registration_tests::refuseStep(db, QStringLiteral("INSERT"), QString::fromLatin1(c.table),
                                       QStringLiteral("1"));
        dialogs.messages.clear();

        TFLayarClient& s = start(c.deliverable);
        runRounds(s, 4);
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        EXPECT_EQ(db.rows(QStringLiteral("select concat(flag,'|',no_apm) from finger_online")),
                  QStringList{QStringLiteral("Belum|APM-7")});
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("0"));
        for (const char* table : {"histories", "expenses", "bpjs_registrations"})
            EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)),
                      QStringLiteral("0"))
                << table;
        // One box: the visit's own; the taking back shows none.
        QStringList shown = errorMessages();
        for (const QString& text : dialogs.texts())
            if (text.contains(QStringLiteral("step refused")) && !shown.contains(text))
                shown << text;
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.front().contains(QStringLiteral("step refused"))) << shown.front().toStdString();
        EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
        EXPECT_TRUE(s.Timer2->isActive());

        db.exec(QStringLiteral("drop trigger refuse_step"));
        runRounds(start(c.deliverable), 4); // the program restarted
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("1"));
    }
}

TEST_F(CheckInCycles, TheVisitCarriesTheBookingsOwnDayAndClinic) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        QString card;
        int dayOffset;
        QString doctor;
        QString unit;      // visits.unit_id
        QString sickVisit; // visits.kunj_sakit and bpjs_registrations.kunjsakit
    };
    const std::vector<Case> cases = {
        {"today", Deliverable::Kelvasi_u1_2024, kTodayCard, 0, QStringLiteral("D1"), QStringLiteral("1"),
         QStringLiteral("1")},
        {"tomorrow", Deliverable::Kelvasi_u1_2024, kTomorrowCard, 1, QStringLiteral("D1"),
         QStringLiteral("1"), QStringLiteral("1")},
        {"a healthy-visit clinic", Deliverable::Kelvasi_u1_2024, kTodayCard, 0, QStringLiteral("D3"),
         QStringLiteral("5"), QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table :
             {"finger_online", "finger_online_pasien", "finger_unit", "visits", "bpjs_registrations"})
            db.exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // Older queue rows of the same clinics, of other patients.
        db.exec(
            QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli, NoKartu, NoUrut, status) "
                           "values ('%1','POLI UMUM','POLI UMUM','0005555',1,'Sudah'),"
                           "('%1','POLI KIA','POLI KIA','0005555',1,'Sudah')")
                .arg(day(-3)));
        booking(c.card, c.dayOffset, c.doctor);
        runRounds(start(c.deliverable), 3);

        EXPECT_EQ(db.rows(QStringLiteral("select tanggal, unit_id, kunj_sakit from visits")),
                  QStringList{day(c.dayOffset) + u'|' + c.unit + u'|' + c.sickVisit});
        EXPECT_EQ(db.rows(QStringLiteral("select tgldaftar, kunjsakit from bpjs_registrations")),
                  QStringList{day(c.dayOffset) + u'|' + c.sickVisit});
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
    }
}

// The server ends the kiosk's session while the visit is being written: the
// registration is taken back on a new session, the booking waits for the
// next run of the program and is then registered once.
TEST_F(CheckInCycles, ARegistrationWhoseVisitLostTheConnectionIsTakenBackOnANewSession) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = startWithOneBooking(d);
        cycleWithAWaitingVisit(s, [](platform::Connection& admin, const QString& session) {
            admin.execute(QStringLiteral("KILL ") + session);
            admin.execute(QStringLiteral("drop trigger slow_visit"));
        });

        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("0"));
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")), QStringLiteral("Belum"));

        runRounds(start(d), 4); // the program restarted
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    }
}

TEST_F(CheckInCycles, ALostConnectionIsReportedOnceAndTheCheckInGoesOnWhenItIsBack) {
    booking(kTodayCard, 0);
    TFLayarClient& s = start();
    s.Timer2->start();
    s.Timer2Timer();
    ASSERT_TRUE(s.timer_bpjs->isActive());

    // The server ends the session between the poll and the cycle.
    db.exec(QStringLiteral("KILL ") + app->connection()
                                          .execute(QStringLiteral("SELECT CONNECTION_ID() AS id"))
                                          .firstValue(QStringLiteral("id")));
    s.timer_bpjsTimer();
    EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
    // The cycle took nothing: the booking is not set aside, and the cycle's
    // timer fires again.
    EXPECT_TRUE(s.checkInTaken.isEmpty());
    EXPECT_TRUE(s.timer_bpjs->isActive() || s.Timer2->isActive());

    // The next statement opens a new session by itself.
    runRounds(s, 3);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
}

// The kiosk's database on a server of the test's own, which is killed and
// started again while the kiosk runs.
struct OwnServer {
    testing_support::RestartableServer server;
    testing_support::ServerAddress address = server.address();
    std::optional<testing_support::DatabasesOn> databasesHere{std::in_place, address};
};

class KioskAcrossRestart : protected OwnServer, public CheckInCycles {
protected:
    KioskAcrossRestart() { databasesHere.reset(); }
};

TEST_F(KioskAcrossRestart, CheckInResumesAfterTheServerIsKilledAndStartedAgain) {
    booking(kTodayCard, 0);
    TFLayarClient& s = start();
    s.Timer2->start();
    s.Timer2Timer();
    ASSERT_TRUE(s.timer_bpjs->isActive());

    server.kill();
    server.start();
    s.timer_bpjsTimer();
    EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(writtenFor(kTodayCard), kUntouched);

    // A booking that arrives once the server is back is checked in as well.
    booking(kTomorrowCard, 1);
    runRounds(s, 6);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);
    EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
}

// The server goes down while the visit is written: the taking back cannot
// reach it either, and is done, without a box of its own, by the first tick
// once the server is back.
TEST_F(KioskAcrossRestart, ATakeBackThatFindsTheServerDownIsDoneByTheNextTick) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = startWithOneBooking(d);
        cycleWithAWaitingVisit(s, [this](platform::Connection& admin, const QString&) {
            admin.disconnect();
            server.stop();
        });
        // The visit's box only.
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();

        server.start();
        db.exec(QStringLiteral("drop trigger slow_visit"));
        EXPECT_EQ(writtenFor(kTodayCard), QStringLiteral("1 0 1 0 4"));
        ASSERT_TRUE(s.Timer2->isActive());
        s.Timer2Timer();
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("0"));
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")), QStringLiteral("Belum"));
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();

        runRounds(start(d), 4); // the program restarted
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    }
}

} // namespace

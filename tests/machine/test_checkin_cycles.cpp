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
        EXPECT_TRUE(s.checkIn().Timer2->isActive());
        EXPECT_FALSE(s.checkIn().timer_bpjs->isActive());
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
        EXPECT_TRUE(s.checkIn().Timer2->isActive());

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

using registration_tests::sessionOf;
using registration_tests::waitsForALock;

// Two machines took the same booking, and each found no queue entry of the
// card. The one that gets the numbering lock first is held inside its first
// queue-row insert until the other waits for that lock. One of them is this
// kiosk's whole cycle, the other the registration chain of a second machine
// on a connection of its own.
TEST_F(CheckInCycles, TwoMachinesThatTookTheSameBookingRegisterItOnce) {
    ensureMachineProcedures();
    struct Case {
        Deliverable deliverable;
        bool kioskFirst;
        QString written; // for the card: served visits copies logs queue-rows
    };
    const std::vector<Case> cases = {
        {Deliverable::Kelvasi_u1_2024, true, kRegisteredOnce},
        {Deliverable::Kelvasi_u1_2024, false, QStringLiteral("1 0 1 0 4")},
        {Deliverable::Kelvasi_u2_2024, true, kRegisteredOnce},
        {Deliverable::Kelvasi_u2_2024, false, QStringLiteral("1 0 1 0 4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString() +
                     (c.kioskFirst ? " kiosk first" : " other machine first"));
        TFLayarClient& s = startWithOneBooking(c.deliverable);
        std::unique_ptr<platform::Connection> gateKeeper = registration_tests::connectTo(db);
        std::unique_ptr<platform::Connection> watcher = registration_tests::connectTo(db);
        std::unique_ptr<platform::Connection> otherMachine = registration_tests::connectTo(db);
        const QString gate = QStringLiteral("gate_") + db.name();
        db.exec(QStringLiteral("drop trigger if exists hold_first_row"));
        db.exec(
            QStringLiteral("create trigger hold_first_row before insert on finger_unit for each row begin "
                           "do get_lock('%1', 60); do release_lock('%1'); end")
                .arg(gate));
        ASSERT_EQ(gateKeeper->execute(QStringLiteral("select get_lock('%1', 0) as g").arg(gate))
                      .firstValue(QStringLiteral("g")),
                  QStringLiteral("1"));
        const QString kioskSession = sessionOf(app->connection());
        const QString otherSession = sessionOf(*otherMachine);

        registration::MjknInboxFields fields = otherMachinesBooking();
        bool otherRegistered = false;
        QString otherFailure;
        auto otherChain = [&] {
            try {
                otherRegistered =
                    registration::MjknChain(*otherMachine, app->traits(), app->clock()).run(fields).completed;
            } catch (const std::exception& e) {
                otherFailure = QString::fromUtf8(e.what());
            }
        };
        // Lets the held machine go on once the other one waits for the lock.
        bool secondWaited = false;
        auto openGateWhenWaiting = [&](const QString& second, std::thread* chain) {
            std::unique_ptr<platform::Connection> look = registration_tests::connectTo(db);
            secondWaited = waitsForALock(*look, second);
            gateKeeper->execute(QStringLiteral("do release_lock('%1')").arg(gate));
            if (chain)
                chain->join();
        };

        std::thread keeper;
        std::thread chain;
        if (c.kioskFirst) {
            keeper = std::thread([&] {
                std::unique_ptr<platform::Connection> look = registration_tests::connectTo(db);
                std::thread other;
                if (waitsForALock(*look, kioskSession))
                    other = std::thread(otherChain);
                openGateWhenWaiting(otherSession, other.joinable() ? &other : nullptr);
            });
        } else {
            chain = std::thread(otherChain);
            const bool held = waitsForALock(*watcher, otherSession);
            // held by value: the thread outlives this block.
            keeper = std::thread(
                [&, held] { openGateWhenWaiting(held ? kioskSession : QStringLiteral("0"), nullptr); });
        }
        runRounds(s, 3);
        keeper.join();
        if (chain.joinable())
            chain.join();
        db.exec(QStringLiteral("drop trigger hold_first_row"));
        ASSERT_TRUE(secondWaited) << "the second machine did not wait for the numbering lock";

        EXPECT_EQ(otherFailure, QString());
        EXPECT_EQ(otherRegistered, !c.kioskFirst);
        EXPECT_EQ(writtenFor(kTodayCard), c.written);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(distinct kode) from finger_unit where NoKartu='%1'")
                                .arg(kTodayCard)),
                  QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("1"));
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
        EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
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

        expectTakenBackOrLeftWhole();
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();

        runRounds(start(d), 4); // the program restarted
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    }
}

TEST_F(CheckInCycles, ALostConnectionIsReportedOnceAndTheCheckInGoesOnWhenItIsBack) {
    booking(kTodayCard, 0);
    TFLayarClient& s = start();
    s.checkIn().Timer2->start();
    s.checkIn().Timer2Timer();
    ASSERT_TRUE(s.checkIn().timer_bpjs->isActive());

    // The server ends the session between the poll and the cycle.
    db.exec(QStringLiteral("KILL ") + app->connection()
                                          .execute(QStringLiteral("SELECT CONNECTION_ID() AS id"))
                                          .firstValue(QStringLiteral("id")));
    s.checkIn().timer_bpjsTimer();
    EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(u'|').toStdString();
    // The cycle took nothing: the booking is not set aside, and the cycle's
    // timer fires again.
    EXPECT_TRUE(s.checkIn().retries().isEmpty());
    EXPECT_TRUE(s.checkIn().timer_bpjs->isActive() || s.checkIn().Timer2->isActive());

    // The next statement opens a new session by itself.
    runRounds(s, 3);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
}

// The server ends the kiosk's session while a step of the registration waits
// in it (the chain's queue rows, the visit, its history): whatever the step
// did with its error, the booking is checked in by a later cycle of the same
// run.
TEST_F(CheckInCycles, ABookingWhoseCycleLostItsSessionIsCheckedInInTheSameRun) {
    ensureMachineProcedures();
    struct Case {
        Deliverable deliverable;
        const char* table; // the insert that waits
    };
    const std::vector<Case> cases = {{Deliverable::Kelvasi_u1_2024, "finger_unit"},
                                     {Deliverable::Kelvasi_u1_2024, "visits"},
                                     {Deliverable::Kelvasi_u1_2024, "histories"},
                                     {Deliverable::Kelvasi_u2_2024, "finger_unit"},
                                     {Deliverable::Kelvasi_u2_2024, "visits"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString() + ' ' + c.table);
        TFLayarClient& s = startWithOneBooking(c.deliverable);
        cycleWithAWaitingVisit(
            s,
            [](platform::Connection& admin, const QString& session) {
                admin.execute(QStringLiteral("KILL ") + session);
                admin.execute(QStringLiteral("drop trigger slow_visit"));
            },
            QString::fromLatin1(c.table));
        expectTakenBackOrLeftWhole();

        runRounds(s, 4);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("1"));
    }
}

// The first booking's visit is refused and its box waits for a person; the
// real timers go on meanwhile and check the next booking in.
TEST_F(CheckInCycles, OtherBookingsAreServedWhileTheBoxOfAFailedOneWaits) {
    booking(kStuckCard, 0);
    booking(kTomorrowCard, 1);
    refuseVisitsOf(kStuckCard);
    TFLayarClient& s = start();
    QString servedBefore;
    bool servedMeanwhile = false;
    dialogs.messageSteps.push_back([&] {
        servedBefore = writtenFor(kTomorrowCard);
        servedMeanwhile =
            machine_tests::pumpUntil([&] { return writtenFor(kTomorrowCard) == kRegisteredOnce; }, 60000);
    });
    s.checkIn().Timer2->start();
    EXPECT_TRUE(machine_tests::pumpUntil(
        [&] { return dialogs.messageSteps.empty() && dialogs.openBoxes == 0; }, 90000));
    s.checkIn().Timer2->stop();
    s.checkIn().timer_bpjs->stop();

    EXPECT_EQ(servedBefore, kUntouched);
    EXPECT_TRUE(servedMeanwhile);
    EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);
    EXPECT_EQ(dialogs.mostOpenBoxes, 1);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.front().text.contains(QStringLiteral("step refused")))
        << dialogs.texts().join(u'|').toStdString();
}

// A cause that passes: the booking rests for a while, then a cycle of the
// same run takes it again and checks it in once.
TEST_F(CheckInCycles, ABookingThatFailedForAPassingCauseIsTriedAgainAfterAPause) {
    ensureMachineProcedures();
    std::unique_ptr<platform::Connection> desk;
    std::optional<registration::NumberingLock> deskLock;
    const auto holdNumbering = [&] {
        desk = registration_tests::connectTo(db);
        deskLock.emplace(*desk, day(0), 0);
    };
    const auto releaseNumbering = [&] {
        deskLock.reset();
        desk.reset();
    };
    const auto removeCounter = [this] { db.exec(QStringLiteral("delete from units_antrian where id=31")); };
    const auto restoreCounter = [this] {
        db.exec(QStringLiteral("insert into units_antrian (id, unit) values (31,'POLI UMUM')"));
    };
    const auto refuseVisit = [this] {
        registration_tests::refuseStep(db, QStringLiteral("INSERT"), QStringLiteral("visits"),
                                       QStringLiteral("1"));
    };
    const auto admitVisit = [this] { db.exec(QStringLiteral("drop trigger refuse_step")); };
    struct Case {
        const char* name;
        Deliverable deliverable;
        std::function<void()> arrange;
        std::function<void()> mend;
    };
    const std::vector<Case> cases = {
        {"the numbering lock held by a desk", Deliverable::Kelvasi_u1_2024, holdNumbering, releaseNumbering},
        {"the numbering lock held by a desk (u2)", Deliverable::Kelvasi_u2_2024, holdNumbering,
         releaseNumbering},
        {"the clinic's counter removed", Deliverable::Kelvasi_u1_2024, removeCounter, restoreCounter},
        {"the visit taken back", Deliverable::Kelvasi_u1_2024, refuseVisit, admitVisit},
        {"the visit taken back (u2)", Deliverable::Kelvasi_u2_2024, refuseVisit, admitVisit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFLayarClient& s = startWithOneBooking(c.deliverable);
        now = QDateTime(QDate::currentDate(), QTime(8, 0));
        useTestClock();
        c.arrange();
        runRounds(s, 3);
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);

        c.mend();
        runRounds(s, 3); // the pause has not passed yet
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        now = now.addSecs(5 * 60);
        runRounds(s, 3);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    }
}

TEST_F(CheckInCycles, AFailureThatLastsIsTriedABoundedNumberOfTimesADay) {
    booking(kStuckCard, 0);
    booking(kTodayCard, 0);
    refuseVisitsOf(kStuckCard);
    TFLayarClient& s = start();
    useTestClock();
    for (int hour = 0; hour < 12; ++hour) {
        runRounds(s, 3);
        now = now.addSecs(60 * 60);
    }
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    // Given up for the day: its one row for the desks.
    EXPECT_EQ(writtenFor(kStuckCard), QStringLiteral("0 0 0 1 0"));
    EXPECT_EQ(dialogs.texts().filter(QStringLiteral("step refused")).size(), 6)
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
}

// A booking without a card is nobody's, and a patient without a birth date
// cannot be handed over: each is logged once and set aside, without a box,
// and the next booking is checked in.
TEST_F(CheckInCycles, ABookingWithoutACardOrABirthDateIsLoggedOnceAndTheOthersGoOn) {
    const QString undated = QStringLiteral("0004444");
    // Patients registered without a card, with the card "0", and without a birth date.
    db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                           "no_kartu) values ('1504','TANPA KARTU','1970-01-01','X',1,2,''),"
                           "('1505','KARTU NOL','1971-01-01','Y',1,2,'0'),"
                           "('1506','TANPA TANGGAL','0000-00-00','Z',1,2,'%1')")
                .arg(undated));
    struct Case {
        const char* name;
        QString card;
        QString reason; // keterangan of the log row
    };
    const std::vector<Case> cases = {
        {"an empty card", QString(), QStringLiteral("reqbpjs-3")},
        {"a blank card", QStringLiteral("   "), QStringLiteral("reqbpjs-3")},
        {"the card 0", QStringLiteral("0"), QStringLiteral("reqbpjs-3")},
        {"a patient without a birth date", undated, QStringLiteral("tgl_lahir kosong")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCheckIn();
        dialogs.messages.clear();
        booking(c.card, 0);
        booking(kTodayCard, 0);
        TFLayarClient& s = start();
        runRounds(s, 6);

        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from visits where patient_id<>'1502'")),
                  QStringLiteral("0"));
        EXPECT_EQ(db.rows(QStringLiteral("select concat(keterangan,'/',no_bpjs,'/',flag) from "
                                         "finger_online_non")),
                  QStringList{c.reason + u'/' + c.card + QStringLiteral("/Belum")});
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online where flag='Belum'")),
                  QStringLiteral("1"));
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    }
}

TEST_F(KioskAcrossRestart, CheckInResumesAfterTheServerIsKilledAndStartedAgain) {
    booking(kTodayCard, 0);
    TFLayarClient& s = start();
    s.checkIn().Timer2->start();
    s.checkIn().Timer2Timer();
    ASSERT_TRUE(s.checkIn().timer_bpjs->isActive());

    server.kill();
    server.start();
    // The restart outlasts the machine's idle check: the cycle finds its
    // session ended before it sends anything, and checks the booking in.
    s.checkIn().timer_bpjsTimer();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);

    // A booking that arrives once the server is back is checked in as well.
    booking(kTomorrowCard, 1);
    runRounds(s, 6);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}

// The server goes down while the visit is written: the taking back cannot
// reach it either, and is done, without a box of its own, by the first tick
// once the server is back; a later cycle of the same run then checks the
// booking in. Where the visit's outcome is not known (a procedure that
// commits by itself), that tick finishes the booking instead.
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
        ASSERT_TRUE(s.checkIn().Timer2->isActive());
        s.checkIn().Timer2Timer();
        // The procedure's answer was lost with the server: its visit may have
        // been written, so nothing is taken back, and the first tick finds the
        // booking without its visit and finishes it.
        const bool unknown = core::traitsOf(d).machineVisitByProcedure;
        EXPECT_EQ(writtenFor(kTodayCard), unknown ? kRegisteredOnce : kUntouched);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")),
                  unknown ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")),
                  unknown ? QStringLiteral("sudah") : QStringLiteral("Belum"));
        EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join(u'|').toStdString();

        runRounds(s, 4);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("1"));
    }
}

// The server is killed with nobody at the machine: the first failing poll
// leaves a box open, and while it waits the real timers go on polling
// without opening another; once the server is back the booking is checked in.
TEST_F(KioskAcrossRestart, TheCheckInServesWhileTheBoxOfAnOutageWaits) {
    booking(kTodayCard, 0);
    TFLayarClient& s = start();
    platform::Connection& connection = app->connection();
    int connects = 0;
    const std::function<void()> settingsConnect = connection.beforeConnect;
    connection.beforeConnect = [&] {
        ++connects;
        if (settingsConnect)
            settingsConnect();
    };
    bool pollsWentOn = false;
    bool servedMeanwhile = false;
    dialogs.messageSteps.push_back([&] {
        const int before = connects;
        pollsWentOn = machine_tests::pumpUntil([&] { return connects >= before + 3; }, 30000);
        server.start();
        servedMeanwhile =
            pollsWentOn &&
            machine_tests::pumpUntil([&] { return writtenFor(kTodayCard) == kRegisteredOnce; }, 60000);
    });
    server.kill();
    s.checkIn().Timer2->start();
    EXPECT_TRUE(machine_tests::pumpUntil(
        [&] { return dialogs.messageSteps.empty() && dialogs.openBoxes == 0; }, 120000));
    s.checkIn().Timer2->stop();
    s.checkIn().timer_bpjs->stop();

    EXPECT_TRUE(pollsWentOn);
    EXPECT_TRUE(servedMeanwhile);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    EXPECT_EQ(dialogs.mostOpenBoxes, 1);
}

} // namespace

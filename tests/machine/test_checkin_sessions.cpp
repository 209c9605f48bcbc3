#include "machine/checkin_fixture.h"

namespace {

using namespace checkin_tests;
using registration_tests::connectTo;
using registration_tests::sessionOf;

// Waits (up to a minute) until a session waits for a table another session
// has locked, in a statement that contains the given text.
bool waitsForTheTable(platform::Connection& watcher, const QString& session, const QString& statement) {
    for (int i = 0; i < 1200; ++i) {
        if (watcher
                .execute(
                    QStringLiteral("select count(*) as n from information_schema.processlist where id=%1 "
                                   "and state like 'Waiting for table%%' and info like '%%%2%%'")
                        .arg(session, statement))
                .firstValue(QStringLiteral("n")) == QStringLiteral("1"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

using CheckInSessions = CheckInCycles;

// The chain has committed the booking's queue rows; the machine's session is
// killed while it reads its new queue entry. The claim on the booking must not
// outlive the session: the next rounds open a new one, give the booking its
// visit and serve the next patient.
TEST_F(CheckInSessions, ASessionKilledWhileTheNewQueueEntryIsReadLeavesNoLockThatStopsTheMachine) {
    clearCheckIn();
    booking(kTodayCard, 0);
    booking(kTomorrowCard, 1);
    TFLayarClient& s = start(Deliverable::Kelvasi_u1_2024);
    const QString gate = QStringLiteral("gate_") + db.name();
    // The chain's last queue row waits at the gate, inside its transaction.
    db.exec(
        QStringLiteral("create trigger hold_last_row before insert on finger_unit for each row begin if "
                       "NEW.UnitID='Kasir' then do get_lock('%1', 60); do release_lock('%1'); end if; end")
            .arg(gate));
    std::unique_ptr<platform::Connection> gateKeeper = connectTo(db);
    std::unique_ptr<platform::Connection> holder = connectTo(db);
    std::unique_ptr<platform::Connection> admin = connectTo(db);
    ASSERT_EQ(gateKeeper->execute(QStringLiteral("select get_lock('%1', 0) as g").arg(gate))
                  .firstValue(QStringLiteral("g")),
              QStringLiteral("1"));
    const QString kiosk = sessionOf(app->connection());
    const QString holderSession = sessionOf(*holder);
    bool killedAtTheEntry = false;
    std::thread other([&] {
        const bool chainHeld = registration_tests::waitsForALock(*admin, kiosk);
        // The clinic mapping is locked as soon as the chain has committed, so
        // that the read of the new queue entry waits behind it.
        std::thread locker([&] {
            if (chainHeld)
                holder->execute(QStringLiteral("lock tables bpjs_polyclinics_puskesmas write"));
        });
        if (chainHeld)
            waitsForTheTable(*admin, holderSession, QStringLiteral("lock tables"));
        gateKeeper->execute(QStringLiteral("do release_lock('%1')").arg(gate));
        killedAtTheEntry = chainHeld && waitsForTheTable(*admin, kiosk, QStringLiteral("a.nourut as id"));
        if (killedAtTheEntry)
            admin->execute(QStringLiteral("KILL ") + kiosk);
        locker.join();
        holder->execute(QStringLiteral("unlock tables"));
    });
    s.checkIn().Timer2->start();
    s.checkIn().Timer2Timer();
    s.checkIn().timer_bpjsTimer();
    other.join();
    db.exec(QStringLiteral("drop trigger hold_last_row"));
    ASSERT_TRUE(killedAtTheEntry) << "the session was not killed while it read the new queue entry";
    EXPECT_EQ(writtenFor(kTodayCard), QStringLiteral("1 0 1 0 4"));

    runRounds(s, 6);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);
    EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
    EXPECT_TRUE(app->connection().connected());
}

// Two machines took the same booking. The other one registers it while this
// one is between its take and its already-queued count: this one must not
// log the booking as queued already, nor register it again.
TEST_F(CheckInSessions, ABookingAnotherMachineRegisteredMeanwhileIsNotLoggedAsQueuedAlready) {
    TFLayarClient& s = startWithOneBooking(Deliverable::Kelvasi_u1_2024);
    std::unique_ptr<platform::Connection> holder = connectTo(db);
    std::unique_ptr<platform::Connection> admin = connectTo(db);
    std::unique_ptr<platform::Connection> otherMachine = connectTo(db);
    s.checkIn().Timer2->start();
    s.checkIn().Timer2Timer();
    ASSERT_TRUE(s.checkIn().timer_bpjs->isActive());
    const QString kiosk = sessionOf(app->connection());
    // The look-up of the booking's patient waits until the other machine is done.
    holder->execute(QStringLiteral("lock tables patients write"));
    bool otherRegistered = false;
    bool heldAtThePatient = false;
    std::thread other([&] {
        heldAtThePatient = waitsForTheTable(*admin, kiosk, QStringLiteral("a.no_kartu="));
        registration::MjknInboxFields fields = otherMachinesBooking();
        if (heldAtThePatient)
            otherRegistered =
                registration::MjknChain(*otherMachine, app->traits(), app->clock()).run(fields).completed;
        holder->execute(QStringLiteral("unlock tables"));
    });
    s.checkIn().timer_bpjsTimer();
    other.join();
    ASSERT_TRUE(heldAtThePatient);
    ASSERT_TRUE(otherRegistered);

    runRounds(s, 3);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online_non")), QStringLiteral("0"));
    EXPECT_EQ(writtenFor(kTodayCard), QStringLiteral("1 0 1 0 4"));
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
}

// A booking whose card no patient holds is logged once and looked at again
// after a pause: once the desk has entered the card in the patient's record,
// it is checked in the same day.
TEST_F(CheckInSessions, ABookingOfAnUnknownCardIsCheckedInOnceTheDeskEntersTheCard) {
    booking(kUnknownCard, 0);
    booking(kTomorrowCard, 1);
    TFLayarClient& s = start();
    useTestClock();
    runRounds(s, 6);
    EXPECT_EQ(writtenFor(kUnknownCard), QStringLiteral("0 0 0 1 0"));
    EXPECT_EQ(writtenFor(kTomorrowCard), kRegisteredOnce);

    // Looked at again after each pause, but logged no more.
    for (int pause = 0; pause < 3; ++pause) {
        now = now.addSecs(core::CheckInRetries::kUnknownCardPauseSeconds);
        runRounds(s, 3);
    }
    EXPECT_EQ(writtenFor(kUnknownCard), QStringLiteral("0 0 0 1 0"));
    EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));

    db.exec(
        QStringLiteral("insert into patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                       "no_kartu) values ('1507','RINA','Jl. Anggrek','1992-07-08','HADI',2,2,'%1')")
            .arg(kUnknownCard));
    runRounds(s, 3); // within the pause
    EXPECT_EQ(writtenFor(kUnknownCard), QStringLiteral("0 0 0 1 0"));
    now = now.addSecs(core::CheckInRetries::kUnknownCardPauseSeconds);
    runRounds(s, 3);
    EXPECT_EQ(writtenFor(kUnknownCard), QStringLiteral("1 1 1 1 4"));
    EXPECT_EQ(
        db.rows(
            QStringLiteral("select keterangan from finger_online_non where no_bpjs='%1'").arg(kUnknownCard)),
        QStringList{QStringLiteral("reqbpjs-3")});
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

// A booking that fails for a cause that lasts is given up for the day after
// its tries and leaves one row for the desks, whether its failure showed a
// box or not.
TEST_F(CheckInSessions, ABookingGivenUpForTheDayLeavesOneRowForTheDesks) {
    struct Case {
        const char* name;
        QString doctor;
        bool refuseVisit;
    };
    const std::vector<Case> cases = {
        {"a clinic without a kind", QStringLiteral("D2"), false},
        {"a visit that is refused", QStringLiteral("D1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCheckIn();
        db.exec(QStringLiteral("drop trigger if exists refuse_step"));
        booking(kStuckCard, 0, c.doctor);
        booking(kTodayCard, 0);
        if (c.refuseVisit)
            refuseVisitsOf(kStuckCard);
        TFLayarClient& s = start();
        now = QDateTime(QDate::currentDate(), QTime(8, 0));
        useTestClock();
        for (int hour = 0; hour < 12; ++hour) {
            runRounds(s, 3);
            if (hour == 3) {
                EXPECT_EQ(writtenFor(kStuckCard), kUntouched);
            }
            now = now.addSecs(60 * 60);
        }
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(kStuckCard), QStringLiteral("0 0 0 1 0"));
        EXPECT_EQ(db.rows(QStringLiteral("select concat(keterangan,'/',tgl_kunjungan) from finger_online_non "
                                         "where no_bpjs='%1'")
                              .arg(kStuckCard)),
                  QStringList{QStringLiteral("Reqbpjs-7/") + day(0)});
        EXPECT_EQ(s.Label13->text(), QStringLiteral("Tidak Ada Data"));
    }
}

} // namespace

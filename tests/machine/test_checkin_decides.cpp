#include "core/AppSettings.h"
#include "desk/CheckInState.h"
#include "machine/checkin_fixture.h"
#include "support/LinkRelay.h"

#include <atomic>
#include <chrono>

namespace {

using namespace checkin_tests;
using registration_tests::connectTo;
using registration_tests::sessionOf;
using testing_support::LinkRelay;

// The check-in decides from what the database holds: a registration whose
// visit may be written, or whose booking another machine or a desk went on
// with, is never taken back or registered again.
class CheckInDecides : public CheckInCycles {
protected:
    // A day with one booking of kTodayCard, and a kiosk whose link to its
    // server runs through the relay.
    TFLayarClient& startThrough(LinkRelay& link, Deliverable d) {
        clearCheckIn();
        booking(kTodayCard, 0);
        {
            core::AppSettings settings(settingsPath());
            settings.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
        }
        return start(d);
    }

    QString count(const char* table, const QString& condition) {
        return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table) +
                         QStringLiteral(" where ") + condition);
    }

    // The codes of a card's queue rows of today.
    QString codesOf(const QString& card) {
        return db.scalar(QStringLiteral("select ifnull(group_concat(distinct kode order by kode),'') from "
                                        "finger_unit where NoKartu='%1'")
                             .arg(card));
    }

    // Another machine finishes the booking of kTodayCard: it takes the
    // booking's claim and writes its visit.
    bool otherMachineWritesTheVisit(platform::Connection& other) {
        // Waits up to 5 s for the claim, as a machine that is about to finish it.
        const desk_checkin::BookingRef booking{kTodayCard, day(0)};
        std::optional<desk_checkin::BookingClaim> claim;
        for (int i = 0; i < 50; ++i) {
            claim.emplace(other, booking);
            if (claim->held())
                break;
            claim.reset();
            QThread::msleep(100);
        }
        if (!claim)
            return false;
        other.execute(QStringLiteral("insert into visits (patient_id, tanggal, unit_id, no_kartu, "
                                     "bpjs_polyclinic_kdPoli) values ('1502','%1',1,'%2','001')")
                          .arg(day(0), kTodayCard));
        return true;
    }
};

struct Edition {
    const char* name;
    Deliverable deliverable;
};
constexpr Edition kEditions[] = {{"u1", Deliverable::Kelvasi_u1_2024}, {"u2", Deliverable::Kelvasi_u2_2024}};

// The answer to the visit's COMMIT (u1) or to the call of the procedure that
// writes it (u2) is lost after the server wrote the visit, and the server
// stays away longer than the machine's look-up. Once it is back, the booking
// keeps its one visit, its queue rows and its code: nothing is taken back and
// nothing registered again.
TEST_F(CheckInDecides, AVisitWhoseAnswerIsLostWhileTheServerStaysAwayIsNeverTakenBack) {
    ensureMachineProcedures();
    for (const Edition& e : kEditions) {
        SCOPED_TRACE(e.name);
        LinkRelay link(db.server().port);
        TFLayarClient& s = startThrough(link, e.deliverable);
        const bool procedure = app->traits().machineVisitByProcedure;
        const QString kiosk = sessionOf(app->connection());
        std::unique_ptr<platform::Connection> gateKeeper = connectTo(db);
        std::unique_ptr<platform::Connection> admin = connectTo(db);
        const QString gate = QStringLiteral("gate_") + db.name();
        // u1 commits its chain first: the cut is armed once the visit is being written.
        db.exec(QStringLiteral("create trigger gate_visit before insert on visits for each row begin do "
                               "get_lock('%1', 60); do release_lock('%1'); end")
                    .arg(gate));
        gateKeeper->execute(QStringLiteral("do get_lock('%1', 0)").arg(gate));
        link.statement = procedure ? "call SPapmsimpus" : "COMMIT";
        link.refuseAfterCut = true;
        if (procedure)
            link.cut = LinkRelay::Cut::AnswerOfCommit;
        std::atomic<bool> gateOpened{false};
        std::thread away([&] {
            if (!procedure && registration_tests::waitsForALock(*admin, kiosk))
                link.cut = LinkRelay::Cut::AnswerOfCommit;
            gateKeeper->execute(QStringLiteral("do release_lock('%1')").arg(gate));
            gateOpened = true;
            for (int i = 0; i < 1200 && link.cuts == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Longer than the machine looks the visit up.
            std::this_thread::sleep_for(std::chrono::seconds(platform::kUnattendedLookUpSeconds + 8));
            link.refusing = false;
        });
        if (procedure)
            while (!gateOpened)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runRounds(s, 1);
        away.join();
        db.exec(QStringLiteral("drop trigger gate_visit"));
        ASSERT_EQ(link.cuts, 1);
        ASSERT_GE(link.refused, 1);
        const QString code = codesOf(kTodayCard);

        runRounds(s, 8);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(codesOf(kTodayCard), code);
        for (const char* table : {"expenses", "bpjs_registrations", "histories"})
            EXPECT_EQ(count(table, QStringLiteral("1")), QStringLiteral("1")) << table;
        app.reset();
    }
}

// Machine A has committed its chain and is frozen before its visit form reads
// the clinic; the server ends its session (and with it A's claim) meanwhile,
// and machine B finishes the booking. When A goes on, its statement fails on
// the lost session: it takes the booking's claim again and finds the visit B
// wrote, so it leaves the booking, its rows and its code as they are.
TEST_F(CheckInDecides, AMachineThatLostItsClaimLeavesTheBookingAnotherMachineFinished) {
    ensureMachineProcedures();
    for (const Edition& e : kEditions) {
        SCOPED_TRACE(e.name);
        LinkRelay link(db.server().port);
        TFLayarClient& s = startThrough(link, e.deliverable);
        const QString kiosk = sessionOf(app->connection());
        std::unique_ptr<platform::Connection> admin = connectTo(db);
        std::unique_ptr<platform::Connection> other = connectTo(db);
        link.statement = "select a.unit,a.id from units a";
        link.holdMs = 60000;
        link.cut = LinkRelay::Cut::HoldCommit;
        bool finishedElsewhere = false;
        QString code;
        std::thread machineB([&] {
            for (int i = 0; i < 1200 && link.cuts == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (link.cuts == 1) {
                admin->execute(QStringLiteral("KILL ") + kiosk);
                code = codesOf(kTodayCard);
                finishedElsewhere = otherMachineWritesTheVisit(*other);
            }
            link.releaseHeld = true;
        });
        runRounds(s, 1);
        machineB.join();
        ASSERT_TRUE(finishedElsewhere);
        ASSERT_FALSE(code.isEmpty());

        runRounds(s, 8);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(codesOf(kTodayCard), code);
        app.reset();
    }
}

// A booking whose clinic has no counter kind fails at every try; one of a
// card no patient holds is logged as unknown. One machine gives the first up
// for the day and logs the second; then another machine (another edition)
// starts, and the first is started again: neither tries the given-up booking
// again nor logs either booking a second time.
TEST_F(CheckInDecides, ABookingGivenUpForTheDayLeavesOneRowWhateverTheMachinesAndRestarts) {
    ensureMachineProcedures();
    clearCheckIn();
    booking(kStuckCard, 0, QStringLiteral("D2"));
    booking(kUnknownCard, 0);
    const auto logRows = [this](const QString& card) {
        return db.rows(QStringLiteral("select concat(keterangan,'/',tgl_kunjungan) from finger_online_non "
                                      "where no_bpjs='%1'")
                           .arg(card));
    };
    for (const Deliverable d :
         {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024, Deliverable::Kelvasi_u1_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = start(d);
        now = QDateTime(QDate::currentDate(), QTime(8, 0));
        useTestClock();
        dialogs.messages.clear();
        for (int hour = 0; hour < 12; ++hour) {
            runRounds(s, 3);
            now = now.addSecs(60 * 60);
        }
        EXPECT_EQ(logRows(kStuckCard), QStringList{QStringLiteral("Reqbpjs-7/") + day(0)});
        EXPECT_EQ(logRows(kUnknownCard), QStringList{QStringLiteral("reqbpjs-3/") + day(0)});
        EXPECT_EQ(writtenFor(kStuckCard), QStringLiteral("0 0 0 1 0"));
        app.reset();
    }
}

} // namespace

/*
 * Checks the daily restart of the two machine editions, which alone get the clock label Lbl_jam,
 * the two one-second timers Timer3 and tmr1, and a tray icon. Some tests stop the clock thread,
 * set the label text by hand and call the timer handlers directly. Others give the app a fixed
 * time of day and pump events until the clock thread and the timers act on their own. The
 * fixture's startedInstances and quitCount count restarts; tests that loop over cases reset them
 * before each case.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "editions/machine/ClassThreadWaktu.h"
#include "editions/machine/MachineClock.h"
#include "event_pump.h"
#include "support/AppFixture.h"

#include <QSystemTrayIcon>
#include <atomic>

using core::Deliverable;
using editions::machine::clockOf;
using editions::machine::MachineClock;
using machine_tests::pumpUntil;

namespace {

class DailyRestart : public testing_support::AppFixture {
protected:
    TFLayarClient& screen() { return *app->FLayarClient; }
    // clockOf returns null for non-machine editions, so call this only after making a machine
    // edition.
    MachineClock& clock() { return *clockOf(screen()); }

    // A machine program whose clock thread is stopped, so the label keeps
    // whatever text a test gives it.
    void makeMachineWithStoppedClock() {
        makeApp(Deliverable::Kelvasi_u1_2024);
        // The thread is stopped so it cannot overwrite the text a test sets between setText and
        // the handler call.
        clock().clockThread()->stop();
    }
    // A machine program whose clock reads a fixed time of day.
    void makeMachineAt(QTime time) {
        makeApp(Deliverable::Kelvasi_u2_2024, false);
        // The clock is replaced before createForms runs, so the clock thread reads the fixed time
        // from its first update onward.
        app->clock().now = [time] { return QDateTime(QDate(2024, 5, 1), time); };
        app->createForms();
    }
    // Counts the ticks of both restart timers from now on.
    struct Ticks {
        int timer3 = 0;
        int tmr1 = 0;
        // Example: both(2) holds only once Timer3 and tmr1 have each fired at least twice since
        // countTicks.
        bool both(int atLeast) const { return timer3 >= atLeast && tmr1 >= atLeast; }
    };
    void countTicks(Ticks& ticks) {
        // The handlers take ticks by reference, so the Ticks object must outlive the pumping that
        // follows.
        QObject::connect(screen().Timer3, &QTimer::timeout, &screen(), [&ticks] { ++ticks.timer3; });
        QObject::connect(screen().tmr1, &QTimer::timeout, &screen(), [&ticks] { ++ticks.tmr1; });
    }
};

TEST_F(DailyRestart, OnlyTheMachineEditionsHaveTheClockTheRestartTimersAndTheTrayIcon) {
    for (Deliverable d : core::allDeliverables()) {
        const bool machine = d == Deliverable::Kelvasi_u1_2024 || d == Deliverable::Kelvasi_u2_2024;
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        makeApp(d);
        // Non-machine editions must leave every restart-related member null.
        if (!machine) {
            EXPECT_EQ(screen().Lbl_jam, nullptr);
            EXPECT_EQ(screen().Timer3, nullptr);
            EXPECT_EQ(screen().tmr1, nullptr);
            EXPECT_EQ(clockOf(screen()), nullptr);
            continue;
        }
        ASSERT_NE(screen().Lbl_jam, nullptr);
        EXPECT_EQ(screen().Lbl_jam->text(), QStringLiteral("..."));
        EXPECT_EQ(screen().Lbl_jam->window(), &screen());
        for (QTimer* timer : {screen().Timer3, screen().tmr1}) {
            ASSERT_NE(timer, nullptr);
            EXPECT_TRUE(timer->isActive());
            EXPECT_EQ(timer->interval(), 1000);
        }
        ASSERT_NE(clockOf(screen()), nullptr);
        EXPECT_TRUE(clock().clockThread()->isRunning());
        ASSERT_NE(clock().CoolTrayIcon1, nullptr);
        EXPECT_FALSE(clock().CoolTrayIcon1->icon().isNull());
    }
}

// Example: with "07.15.01" Timer3 restarts once and tmr1 does not. Any other separator, extra
// second or leading space means no restart.
TEST_F(DailyRestart, RestartsOnlyWhenTheClockTextIsOneOfTheTwoTimes) {
    enum class Check { Timer3, Tmr1 };
    struct Case {
        QString label;
        Check check;
        int restarts;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("00.01.01"), Check::Timer3, 1},
        {QStringLiteral("00.01.01"), Check::Tmr1, 1},
        {QStringLiteral("07.15.01"), Check::Timer3, 1},
        {QStringLiteral("07.15.01"), Check::Tmr1, 0},   // the second timer knows midnight only
        {QStringLiteral("00:01:01"), Check::Timer3, 0}, // any other separator: never
        {QStringLiteral("00:01:01"), Check::Tmr1, 0},
        {QStringLiteral("07:15:01"), Check::Timer3, 0},
        {QStringLiteral("00.01.02"), Check::Timer3, 0},
        {QStringLiteral("07.15.00"), Check::Timer3, 0},
        {QStringLiteral(" 00.01.01"), Check::Timer3, 0},
        {QStringLiteral("..."), Check::Timer3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString() + (c.check == Check::Timer3 ? " Timer3" : " tmr1"));
        // The counters are cleared for each case because the fixture persists across loop
        // iterations.
        quitCount = 0;
        startedInstances = 0;
        makeMachineWithStoppedClock();
        screen().Lbl_jam->setText(c.label);
        if (c.check == Check::Timer3)
            clock().Timer3Timer();
        else
            clock().tmr1Timer();
        EXPECT_EQ(startedInstances, c.restarts);
        EXPECT_EQ(quitCount, c.restarts);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(DailyRestart, BothTimersAtMidnightStartOneNewInstance) {
    makeMachineWithStoppedClock();
    screen().Lbl_jam->setText(QStringLiteral("00.01.01"));
    clock().Timer3Timer();
    clock().tmr1Timer();
    // A second Timer3 call on the same midnight text starts nothing more, so the total stays at
    // one restart.
    clock().Timer3Timer();
    EXPECT_EQ(startedInstances, 1);
    EXPECT_EQ(quitCount, 1);
}

TEST_F(DailyRestart, ClockReachingTheRestartTimeRestartsThroughTheTimers) {
    makeMachineAt(QTime(0, 1, 1));
    EXPECT_TRUE(pumpUntil([&] { return startedInstances > 0; }, 60000));
    EXPECT_EQ(screen().Lbl_jam->text(), QStringLiteral("00.01.01"));
    // Both timers fire again on the same text, but the restart is done.
    Ticks ticks;
    countTicks(ticks);
    // Both timers must fire again after the restart, so the counts below show that a repeated
    // match is ignored.
    EXPECT_TRUE(pumpUntil([&] { return ticks.both(1); }, 60000));
    EXPECT_EQ(startedInstances, 1);
    EXPECT_EQ(quitCount, 1);
}

TEST_F(DailyRestart, AClockOneSecondPastTheRestartTimeNeverRestarts) {
    makeMachineAt(QTime(0, 1, 2));
    Ticks ticks;
    countTicks(ticks);
    // Each timer checks the label twice after it shows the clock's text.
    ASSERT_TRUE(pumpUntil([&] { return screen().Lbl_jam->text() == QStringLiteral("00.01.02"); }, 60000));
    // Ticks are counted only from the moment the label shows the clock's text. Ticks on the old
    // text would prove nothing.
    ticks = Ticks();
    EXPECT_TRUE(pumpUntil([&] { return ticks.both(2); }, 60000));
    EXPECT_EQ(screen().Lbl_jam->text(), QStringLiteral("00.01.02"));
    EXPECT_EQ(startedInstances, 0);
    EXPECT_EQ(quitCount, 0);
}

TEST_F(DailyRestart, EndingTheProgramStopsTheClockThread) {
    makeApp(Deliverable::Kelvasi_u1_2024);
    QThread* thread = clock().clockThread();
    std::atomic<bool> finished{false};
    QObject::connect(
        thread, &QThread::finished, thread, [&] { finished = true; }, Qt::DirectConnection);
    ASSERT_TRUE(pumpUntil([&] { return screen().Lbl_jam->text() != QStringLiteral("..."); }));
    app.reset();
    // finished is set from the thread itself through a direct connection, so it is checked right
    // after reset with no pumping.
    EXPECT_TRUE(finished);
}

} // namespace

#include "editions/ProgramStart.h"
#include "machine/checkin_fixture.h"

#include <QFile>

namespace {

using namespace checkin_tests;
using editions::ProgramStart;

class StartBeforeServer : public KioskAcrossRestart {
protected:
    void SetUp() override {
        KioskAcrossRestart::SetUp();
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    void TearDown() override { stopCheckIn(); }
    void stopCheckIn() {
        if (app && app->FLayarClient) {
            app->FLayarClient->checkIn().Timer2->stop();
            app->FLayarClient->checkIn().timer_bpjs->stop();
        }
    }

    // A start of the program as its block runs it, each try with a new App.
    std::unique_ptr<ProgramStart> programStart(Deliverable d) {
        return std::make_unique<ProgramStart>(
            dialogs,
            [this, d]() -> core::App& {
                ++tries;
                core::App& a = makeApp(d, false);
                if (clockAt.isValid())
                    a.clock().now = [this] { return clockAt; };
                return a;
            },
            [this](int code) { exitCodes << code; });
    }

    int tries = 0;
    QList<int> exitCodes;
    QDateTime clockAt;
};

// A power cut: the machine boots before its database server. It says so on a
// screen of its own, keeps trying, and serves the waiting booking once the
// server answers, with no box for anybody to close.
TEST_F(StartBeforeServer, AMachineStartedWhileItsServerIsDownWaitsAndServesOnceItAnswers) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        clearCheckIn();
        booking(kTodayCard, 0);
        dialogs.messages.clear();
        tries = 0;
        server.stop();

        const std::unique_ptr<ProgramStart> start = programStart(d);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting);
        ASSERT_NE(start->waitScreen(), nullptr);
        EXPECT_TRUE(start->waitScreen()->isVisible());
        EXPECT_TRUE(
            start->waitScreen()->text().startsWith(QStringLiteral("Tidak dapat terhubung ke database")))
            << start->waitScreen()->text().toStdString();
        EXPECT_TRUE(start->waitScreen()->text().contains(QStringLiteral("dicoba lagi")));
        // It tries again while the server stays down.
        EXPECT_TRUE(machine_tests::pumpUntil([&] { return tries >= 2; }, 30000));
        EXPECT_NE(start->waitScreen(), nullptr);

        server.start();
        EXPECT_TRUE(
            machine_tests::pumpUntil([&] { return writtenFor(kTodayCard) == kRegisteredOnce; }, 90000));
        EXPECT_EQ(start->waitScreen(), nullptr);
        EXPECT_TRUE(app->FLayarClient->isVisible());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_TRUE(exitCodes.isEmpty());
        EXPECT_EQ(quitCount, 0);
        stopCheckIn();
    }
}

// While it waits for its server the machine still restarts at its daily time.
TEST_F(StartBeforeServer, AMachineWaitingForItsServerRestartsAtItsDailyTime) {
    server.stop();
    clockAt = QDateTime(QDate::currentDate(), QTime(7, 14, 50));
    const std::unique_ptr<ProgramStart> start = programStart(Deliverable::Kelvasi_u1_2024);
    ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting);
    machine_tests::pumpFor(1500);
    EXPECT_EQ(startedInstances, 0);
    clockAt = QDateTime(QDate::currentDate(), QTime(7, 15, 2));
    EXPECT_TRUE(machine_tests::pumpUntil([&] { return startedInstances == 1 && quitCount == 1; }, 10000));
    server.start();
}

// A desk edition keeps ending after its box: a clerk starts it again.
TEST_F(StartBeforeServer, ADeskStartedWhileItsServerIsDownEndsAfterItsBox) {
    server.stop();
    const std::unique_ptr<ProgramStart> start = programStart(Deliverable::TandroReg_u3_2024);
    EXPECT_EQ(start->begin(), ProgramStart::Outcome::Ended);
    EXPECT_EQ(start->exitCode(), 1);
    EXPECT_EQ(start->waitScreen(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(
        dialogs.messages.front().text.startsWith(QStringLiteral("Tidak dapat terhubung ke database")));
    server.start();
}

} // namespace

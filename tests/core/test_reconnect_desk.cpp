#include "../machine/event_pump.h"
#include "call_fixture.h"
#include "core/Unit2.h"
#include "core/uSettingJam.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QThread>
#include <optional>

namespace {

// The desk's database on a server of the test's own.
struct OwnServer {
    testing_support::RestartableServer server;
    testing_support::ServerAddress address = server.address();
    std::optional<testing_support::DatabasesOn> databasesHere{std::in_place, address};
};

// A desk whose database server is killed and started again between two of
// its actions, as when the server machine crashes and comes back.
class DeskAcrossRestart : protected OwnServer, public call_testing::CallFixture {
protected:
    DeskAcrossRestart() { databasesHere.reset(); }

    void restartServer() {
        server.kill();
        server.start();
    }
    // A restart the desk's idle check cannot see: the desk's next statement
    // comes sooner after its last one than the check looks (as when the
    // server goes down in the middle of a clerk's work), and meets the loss.
    void restartWithinTheIdleCheck() {
        app->connection().idleCheckMs = 3600 * 1000;
        restartServer();
    }
    // Waits until the desk has been idle for longer than its idle check.
    void idleBeyondTheCheck(const QElapsedTimer& sinceLastStatement) {
        const qint64 left = app->connection().idleCheckMs + 300 - sinceLastStatement.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    }
    QStringList errors() const {
        QStringList out;
        for (const auto& m : dialogs.messages)
            if (m.kind == platform::MsgKind::Error)
                out << m.text;
        return out;
    }
    static platform::Query& shownList(TFLayarClient& s) {
        for (platform::DataGrid* g : {s.VolgaDBGrid1, s.VolgaDBGrid2, s.VolgaDBGrid3})
            if (!g->isHidden())
                return *g->dataset();
        throw std::runtime_error("no queue list is shown");
    }
};

TEST_F(DeskAcrossRestart, CallButtonThatMeetsTheLostLinkFailsOnceAndThenCallsTheSameTicket) {
    TFLayarClient& s = atClinic();
    s.Button6Click();
    ASSERT_TRUE(s.BitUlang->isEnabled());
    s.BitUlang->click();
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));

    restartWithinTheIdleCheck();
    s.BitUlang->click();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().front().startsWith(QStringLiteral("SQL Error: "))) << errors().front().toStdString();
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A002"), today),
              QStringLiteral("Belum|Belum|Belum|Poli Umum|"));

    s.BitUlang->click();
    EXPECT_EQ(errors().size(), 1) << "the call after the failed one works";
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A002"), today),
              QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 2);
    EXPECT_EQ(display(QStringLiteral("id_unit='12'")),
              QStringLiteral("A002|Poli Umum - Budi|dr. Sari|Dokter"));
}

// A clerk presses "Panggil" a while after the server was restarted: the
// call is made at the first press.
TEST_F(DeskAcrossRestart, CallButtonAfterARestartCallsAtTheFirstPress) {
    TFLayarClient& s = atClinic();
    s.Button6Click();
    s.BitUlang->click();
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));

    QElapsedTimer idle;
    idle.start();
    restartServer();
    idleBeyondTheCheck(idle);
    s.BitUlang->click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A002"), today),
              QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 2);
}

// The list reload after the server ended the idle session (an
// administrator's KILL, or a restart) reloads without a box.
TEST_F(DeskAcrossRestart, ListReloadAfterTheIdleSessionWasKilledOrTheServerRestartedShowsNoBox) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "killed");
        fillQueue();
        TFLayarClient& s = atClinic();
        s.btn_refresh->click();
        const int before = shownList(s).recordCount();
        ASSERT_GT(before, 0);
        QElapsedTimer idle;
        idle.start();
        if (restart)
            restartServer();
        else
            db.exec(QStringLiteral("KILL %1").arg(app->connection().currentSession().threadId));
        registration(today, QStringLiteral("A003"), 6, 3, QStringLiteral("Dewi"),
                     QStringLiteral("Poli Umum"));
        idleBeyondTheCheck(idle);
        s.Timer1Timer();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(shownList(s).recordCount(), before + 1);
    }
}

// While the server is away the reloads fail without a box and go on; the
// first once it is back shows the queue again.
TEST_F(DeskAcrossRestart, ReloadTimerGoesOnWithoutABoxWhileTheServerIsAwayAndShowsTheQueueOnceItIsBack) {
    TFLayarClient& s = atClinic();
    s.btn_refresh->click();
    const int before = shownList(s).recordCount();
    ASSERT_GT(before, 0);
    int connects = 0;
    const std::function<void()> settingsConnect = app->connection().beforeConnect;
    app->connection().beforeConnect = [&connects, settingsConnect] {
        ++connects;
        settingsConnect();
    };

    server.kill();
    s.Timer1->setInterval(20);
    s.Timer1->start();
    EXPECT_TRUE(machine_tests::pumpUntil([&] { return connects >= 3; }, 10000)) << "the reloads stopped";
    server.start();
    registration(today, QStringLiteral("A003"), 6, 3, QStringLiteral("Dewi"), QStringLiteral("Poli Umum"));
    EXPECT_TRUE(machine_tests::pumpUntil([&] { return shownList(s).recordCount() == before + 1; }, 10000));
    s.Timer1->stop();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

// A reload that fails for another cause shows its box once, outside the
// timer's own event: the reloads go on while the box waits for a person,
// and a later reload that works shows the queue behind it.
TEST_F(DeskAcrossRestart, AReloadFailureIsShownOnceAndTheReloadsGoOnWhileItsBoxIsOpen) {
    TFLayarClient& s = atClinic();
    s.btn_refresh->click();
    const int before = shownList(s).recordCount();
    platform::Connection& c = app->connection();
    bool reloadsWentOn = false;
    bool reloadedMeanwhile = false;
    dialogs.messageSteps.push_back([&] {
        const int statements = c.statementCount();
        reloadsWentOn = machine_tests::pumpUntil([&] { return c.statementCount() >= statements + 3; }, 10000);
        db.exec(QStringLiteral("RENAME TABLE units_antrian_away TO units_antrian"));
        registration(today, QStringLiteral("A003"), 6, 3, QStringLiteral("Dewi"),
                     QStringLiteral("Poli Umum"));
        reloadedMeanwhile =
            machine_tests::pumpUntil([&] { return shownList(s).recordCount() == before + 1; }, 10000);
    });
    db.exec(QStringLiteral("RENAME TABLE units_antrian TO units_antrian_away"));
    s.Timer1->setInterval(20);
    s.Timer1->start();
    EXPECT_TRUE(machine_tests::pumpUntil(
        [&] { return dialogs.messageSteps.empty() && dialogs.openBoxes == 0; }, 30000));
    s.Timer1->stop();
    EXPECT_TRUE(reloadsWentOn) << "the reloads waited for the box";
    EXPECT_TRUE(reloadedMeanwhile);
    ASSERT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
    EXPECT_TRUE(errors().front().contains(QStringLiteral("units_antrian"))) << errors().front().toStdString();
}

// The hours form of the settings form: an edited holiday is stored when the
// grid's current row moves on.
TEST_F(DeskAcrossRestart, HolidayEditOfTheSettingsFormIsStoredAgainAfterOneReportedFailure) {
    db.exec(QStringLiteral("insert into finger_libur (id, Tanggal, Keterangan, flag) values "
                           "(1,'2026-12-25','Natal','Sudah'),(2,'2027-01-01','Tahun Baru','Sudah')"));
    makeApp();
    app->Form2->SpeedButton1->click();
    Tfrm_settingjam& hours = *app->frm_settingjam;
    QAbstractItemModel& grid = *hours.DBGrid2->model();
    const auto editDateAndLeave = [&](int row, const QString& date, int next) {
        hours.DBGrid2->setCurrentIndex(grid.index(row, 1));
        grid.setData(grid.index(row, 1), date, Qt::EditRole);
        hours.DBGrid2->setCurrentIndex(grid.index(next, 1));
    };
    const auto dates = [&] {
        return db.rows(QStringLiteral("select Tanggal from finger_libur order by id")).join(u' ');
    };
    editDateAndLeave(0, QStringLiteral("2026-12-26"), 1);
    ASSERT_EQ(dates(), QStringLiteral("2026-12-26 2027-01-01"));
    ASSERT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();

    restartWithinTheIdleCheck();
    editDateAndLeave(1, QStringLiteral("2027-01-02"), 0);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(dates(), QStringLiteral("2026-12-26 2027-01-01"));

    // The row still holds the edit; leaving it again stores it.
    hours.DBGrid2->setCurrentIndex(grid.index(1, 1));
    hours.DBGrid2->setCurrentIndex(grid.index(0, 1));
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(dates(), QStringLiteral("2026-12-26 2027-01-02"));
}

} // namespace

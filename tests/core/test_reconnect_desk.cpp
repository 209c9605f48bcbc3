#include "../machine/event_pump.h"
#include "call_fixture.h"
#include "core/Unit2.h"
#include "core/uSettingJam.h"
#include "support/TestDatabase.h"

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

TEST_F(DeskAcrossRestart, CallButtonFailsOnceAndThenCallsTheSameTicket) {
    TFLayarClient& s = atClinic();
    s.Button6Click();
    ASSERT_TRUE(s.BitUlang->isEnabled());
    s.BitUlang->click();
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));

    restartServer();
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

TEST_F(DeskAcrossRestart, ReloadTimerShowsTheQueueAgainAfterOneReportedFailure) {
    TFLayarClient& s = atClinic();
    s.btn_refresh->click();
    const int before = shownList(s).recordCount();
    ASSERT_GT(before, 0);

    restartServer();
    registration(today, QStringLiteral("A003"), 6, 3, QStringLiteral("Dewi"), QStringLiteral("Poli Umum"));
    s.Timer1->setInterval(20);
    s.Timer1->start();
    EXPECT_TRUE(machine_tests::pumpUntil([&] { return shownList(s).recordCount() == before + 1; }, 10000));
    s.Timer1->stop();
    EXPECT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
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

    restartServer();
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

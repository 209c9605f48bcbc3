#include "core/AppSettings.h"
#include "desk/CheckInState.h"
#include "machine/checkin_fixture.h"
#include "support/LinkRelay.h"

namespace {

using namespace checkin_tests;
using testing_support::LinkRelay;

// Rows the site expects once per booking, day and reason, and the boxes an
// unattended machine leaves for the person who comes by.
class CheckInOnce : public CheckInCycles {
protected:
    QStringList logRows(const QString& card) {
        return db.rows(QStringLiteral("select concat(keterangan,'/',tgl_kunjungan) from finger_online_non "
                                      "where no_bpjs='%1'")
                           .arg(card));
    }

    // Another machine in the same health centre, running beside this one.
    std::unique_ptr<core::App> aside() { return std::move(app); }

    // Makes the kiosk reach its server through the relay from its next start on.
    void throughRelay(const LinkRelay& link) {
        core::AppSettings settings(settingsPath());
        settings.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
    }

    // Counts the log rows written without their booking's claim held by the
    // writing session (unclaimed_log), whoever writes them.
    void watchClaims() {
        db.exec(QStringLiteral("create table if not exists unclaimed_log (n int)"));
        db.exec(QStringLiteral(
            "create trigger claimed_log after insert on finger_online_non for each row if "
            "ifnull(is_used_lock(left(concat('mjkn-booking:', NEW.no_bpjs, '|', NEW.tgl_kunjungan, ':', "
            "left(sha1(database()),16)),64)),0) <> connection_id() then insert into unclaimed_log values "
            "(1); end if"));
    }
    QString unclaimedRows() { return db.scalar(QStringLiteral("select count(*) from unclaimed_log")); }

    QStringList boxesWith(const QString& words) const {
        QStringList found;
        for (const QString& text : dialogs.texts())
            if (text.contains(words))
                found << text;
        return found;
    }
};

// A booking whose patient has no valid birth date, and a booking whose card
// is queued today already (logged in Kelvasi_u1_2024): two machines serve the
// health centre, and one of them is started again. Each booking keeps one row.
TEST_F(CheckInOnce, EachLogRowIsWrittenOnceWhateverTheMachinesAndRestarts) {
    const QString undated = QStringLiteral("0004444");
    db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                           "no_kartu) values ('1506','TANPA TANGGAL','0000-00-00','Z',1,2,'%1')")
                .arg(undated));
    booking(undated, 0);
    booking(kTodayCard, 0);
    // kTodayCard came to the desk this morning: its desk and clinic rows of today.
    db.exec(QStringLiteral("insert into finger_unit (kode_poli, poli, NoIndex, NoPasien, NamaPasien, "
                           "TanggalFingger, UnitID, status, NoUrut, kode, NoKartu, poli_rujukan) values "
                           "('A001','POLI UMUM','1','1502','BUDI','%1','Pendaftaran','Belum',1,'A001','%2',"
                           "'Pendaftaran'),('','POLI UMUM','A001','1502','BUDI','%1','POLI UMUM','Belum',1,"
                           "'A001','%2','POLI UMUM')")
                .arg(day(0), kTodayCard));

    watchClaims();

    runRounds(start(), 4);
    std::unique_ptr<core::App> machineOne = aside();
    runRounds(start(), 4);
    std::unique_ptr<core::App> machineTwo = aside();
    machineOne.reset();
    runRounds(start(), 4); // machine 1 started again
    runRounds(*machineTwo->FLayarClient, 4);

    EXPECT_EQ(logRows(undated), QStringList{QStringLiteral("tgl_lahir kosong/") + day(0)});
    EXPECT_EQ(logRows(kTodayCard), QStringList{QStringLiteral("Reqbpjs-5/") + day(0)});
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online where flag='Belum'")),
              QStringLiteral("2"));
    EXPECT_EQ(unclaimedRows(), QStringLiteral("0"));
}

// A take-back the server refuses is given up: its one "given up" row is
// written under the booking's claim, and none while another machine holds
// the booking.
TEST_F(CheckInOnce, AGivenUpTakeBackIsLoggedOnceUnderItsBookingsClaim) {
    watchClaims();
    booking(kTodayCard, 0);
    refuseVisitsOf(kTodayCard);
    db.exec(QStringLiteral("create trigger refuse_delete before delete on finger_online_pasien for each row "
                           "signal sqlstate '45000' set message_text='delete command denied'"));
    TFLayarClient& s = start();
    runRounds(s, 1); // registered, its visit refused, its take-back refused
    ASSERT_EQ(writtenFor(kTodayCard), QStringLiteral("1 0 1 0 4"));

    std::unique_ptr<platform::Connection> other = registration_tests::connectTo(db);
    {
        desk_checkin::BookingClaim held(*other, {kTodayCard, day(0)});
        ASSERT_TRUE(held.held());
        runRounds(s, 4); // the take-back's last tries, given up
        EXPECT_EQ(logRows(kTodayCard), QStringList());
    }
    runRounds(s, 12);
    EXPECT_EQ(logRows(kTodayCard), QStringList{QStringLiteral("Reqbpjs-7/") + day(0)});
    EXPECT_EQ(unclaimedRows(), QStringLiteral("0"));
}

// The booking service deletes a booking while a machine holds it (between
// the machine's read of the booking and its marks): nothing of it is left
// written, and the box says that the booking is gone.
TEST_F(CheckInOnce, ABookingDeletedWhileHeldIsSaidToBeGoneAndNothingIsWritten) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = startWithOneBooking(d);
        db.exec(QStringLiteral("create trigger slow_copy before insert on finger_online_pasien for each row "
                               "do sleep(2)"));
        std::thread service([this] {
            std::unique_ptr<platform::Connection> admin = registration_tests::connectTo(db);
            for (int i = 0; i < 200; ++i) {
                if (admin
                        ->execute(QStringLiteral("select count(*) as n from information_schema.processlist "
                                                 "where state='User sleep' and db=database()"))
                        .firstValue(QStringLiteral("n")) != QStringLiteral("0")) {
                    admin->execute(QStringLiteral("delete from finger_online"));
                    return;
                }
                QThread::msleep(20);
            }
        });
        runRounds(s, 1);
        service.join();
        db.exec(QStringLiteral("drop trigger slow_copy"));
        runRounds(s, 3);

        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online")), QStringLiteral("0"));
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("0"));
        EXPECT_EQ(boxesWith(QStringLiteral("sudah tidak ada")).size(), 1u)
            << dialogs.texts().join(u'|').toStdString();
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
        app.reset();
    }
}

// The answer to giving back the numbering lock is lost after the chain has
// committed: the booking is registered, so no box reports the registration as
// failed, and its visit is written once by the next ticks.
TEST_F(CheckInOnce, ALostAnswerToTheLocksReleaseAfterTheChainIsNoFailedRegistration) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        clearCheckIn();
        booking(kTodayCard, 0);
        dialogs.messages.clear();
        LinkRelay link(db.server().port);
        throughRelay(link);
        TFLayarClient& s = start(d);
        link.statement = "SELECT RELEASE_LOCK(\"queue-numbering";
        link.cut = LinkRelay::Cut::AnswerOfCommit;
        runRounds(s, 1);
        ASSERT_EQ(link.cuts, 1);
        runRounds(s, 4);

        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(boxesWith(QStringLiteral("btn_bpjs")), QStringList());
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
        app.reset();
    }
}

} // namespace

#pragma once

// The unattended check-in of a small health centre, run through its real
// timer handlers and both real registration forms.

#include "core/App.h"
#include "core/Edition.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "event_pump.h"
#include "platform/db/Connection.h"
#include "registration/MjknChain.h"
#include "registration/QueueNumbering.h"
#include "registration/registration_fixture.h"
#include "support/AppFixture.h"
#include "support/TestDatabase.h"

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace checkin_tests {

using core::Deliverable;

// Cards of the patients of the health centre; 0009999 belongs to nobody.
const QString kStuckCard = QStringLiteral("0001111");
const QString kTodayCard = QStringLiteral("0002222");
const QString kTomorrowCard = QStringLiteral("0003333");
const QString kUnknownCard = QStringLiteral("0009999");
// What the check-in wrote for a card (writtenFor): served visits copies logs queue-rows.
const QString kRegisteredOnce = QStringLiteral("1 1 1 0 4");
const QString kUntouched = QStringLiteral("0 0 0 0 0");

// A health centre whose clinics POLI UMUM (sick visits) and POLI KIA (healthy
// visits) are mapped to the insurer's doctor codes D1 and D3, and POLI GIGI
// (doctor code D2) that has no counter and so no kind. The check-in runs
// through its real timer handlers and both real registration forms; bookings
// are added per test.
class CheckInCycles : public testing_support::AppFixture {
protected:
    void SetUp() override {
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (1,'POLI UMUM',1),(2,'POLI "
                               "GIGI',1),(5,'POLI KIA',1)"));
        db.exec(
            QStringLiteral("insert into units_antrian (id, unit) values (31,'POLI UMUM'),(35,'POLI KIA')"));
        db.exec(QStringLiteral("insert into bpjs_polyclinics (kdPoli, nmPoli, poliSakit) values "
                               "('001','UMUM','1'),('002','GIGI','1'),('003','KIA','0')"));
        db.exec(QStringLiteral(
            "insert into bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, kddoktermjkn, aktif) values ('POLI UMUM','A','1',1,1,'001','D1',1),"
            "('POLI GIGI','B','1',2,2,'002','D2',1),('POLI KIA','A','0',5,5,'003','D3',1)"));
        registration_tests::insertVisitLookups(db);
        registration_tests::insertChoiceLookups(db);
        db.exec(QStringLiteral("insert into patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, "
                               "typepatient_id, no_kartu) "
                               "values ('1501','SITI','Jl. Melati','1990-01-02','AHMAD',2,2,'%1'),"
                               "('1502','BUDI','Jl. Mawar','1985-03-04','JOKO',1,2,'%2'),"
                               "('1503','ANI','Jl. Kenanga','1995-05-06','SLAMET',2,2,'%3')")
                    .arg(kStuckCard, kTodayCard, kTomorrowCard));
    }

    TFLayarClient& start(Deliverable d = Deliverable::Kelvasi_u1_2024) {
        makeApp(d);
        registration_tests::rememberDeskChoices(app->settings());
        TFLayarClient& s = *app->FLayarClient;
        s.lbl_date = day(0);
        s.checkIn().lbl_datebesok = day(1);
        return s;
    }

    QString day(int offset) {
        return db.scalar(
            QStringLiteral("select date_format(curdate() + interval %1 day,'%Y-%m-%d')").arg(offset));
    }

    // A pending mobile booking of a card for a day at the clinic of a doctor code.
    void booking(const QString& card, int dayOffset, const QString& doctor = QStringLiteral("D1")) {
        const QString clinic = db.scalar(
            QStringLiteral("select b.nmPoli from bpjs_polyclinics b join bpjs_polyclinics_puskesmas m on "
                           "m.kdpoli_bpjs=b.kdPoli where m.kddoktermjkn='%1'")
                .arg(doctor));
        const QString code = db.scalar(
            QStringLiteral("select kdpoli_bpjs from bpjs_polyclinics_puskesmas where kddoktermjkn='%1'")
                .arg(doctor));
        db.exec(QStringLiteral(
                    "insert into finger_online (no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, "
                    "status, flag, kodedoktermjkn, antrian) values ('%1','PASIEN','0812','%2','%3','%4','%5',"
                    "'2','Belum','%6','7')")
                    .arg(card, day(-2), day(dayOffset), code, clinic, doctor));
    }

    // Runs the poll and the cycle as their timers would, round after round.
    void runRounds(TFLayarClient& s, int rounds) {
        s.checkIn().Timer2->start();
        for (int i = 0; i < rounds; ++i) {
            if (s.checkIn().Timer2->isActive())
                s.checkIn().Timer2Timer();
            if (s.checkIn().timer_bpjs->isActive())
                s.checkIn().timer_bpjsTimer();
        }
    }

    // What the check-in wrote for a card: bookings served, visits, booking
    // copies, log rows of unserved bookings, queue rows.
    QString writtenFor(const QString& card) {
        return QStringList{
            db.scalar(QStringLiteral("select count(*) from finger_online where no_bpjs='%1' and flag='sudah'")
                          .arg(card)),
            db.scalar(QStringLiteral("select count(*) from visits where no_kartu='%1'").arg(card)),
            db.scalar(
                QStringLiteral("select count(*) from finger_online_pasien where no_bpjs='%1'").arg(card)),
            db.scalar(QStringLiteral("select count(*) from finger_online_non where no_bpjs='%1'").arg(card)),
            db.scalar(
                QStringLiteral("select count(*) from finger_unit where NoKartu='%1' and NamaPasien like "
                               "'(M-JKN%%'")
                    .arg(card))}
            .join(u' ');
    }

    // After the server killed the machine's session mid-registration: the
    // client hears of the kill before the server has ended that session and
    // given back its claim, so the take-back either ran (nothing of the booking
    // is left) or found the claim still held and left the registration whole,
    // without its visit, to the left-over search. Nothing is half-written.
    void expectTakenBackOrLeftWhole() {
        const bool takenBack = writtenFor(kTodayCard) == kUntouched;
        EXPECT_EQ(writtenFor(kTodayCard), takenBack ? kUntouched : QStringLiteral("1 0 1 0 4"));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")),
                  takenBack ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")),
                  takenBack ? QStringLiteral("Belum") : QStringLiteral("sudah"));
    }

    // Empties what a check-in reads and writes, bookings included.
    void clearCheckIn() {
        for (const char* table : {"finger_online", "finger_online_pasien", "finger_online_non", "finger_unit",
                                  "finger_laporan", "visits", "histories", "expenses", "bpjs_registrations"})
            db.exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
    }

    // The stored procedures Kelvasi_u2_2024 registers with.
    void ensureMachineProcedures() {
        registration_tests::ensureProcedure(db, QStringLiteral("SPinsertFingerUnitJKN"));
        registration_tests::ensureProcedure(db, QStringLiteral("SPapmsimpus"));
    }

    // A kiosk started with one pending booking of today and nothing else.
    TFLayarClient& startWithOneBooking(Deliverable d) {
        clearCheckIn();
        booking(kTodayCard, 0);
        dialogs.messages.clear();
        return start(d);
    }

    // Runs the poll and one cycle while the visit's insert (or the first
    // insert into another table) waits in the server; meanwhile whileWaiting
    // gets a connection of its own and the waiting session's id.
    using WhileWaiting = std::function<void(platform::Connection&, const QString&)>;
    void cycleWithAWaitingVisit(TFLayarClient& s, const WhileWaiting& whileWaiting,
                                const QString& table = QStringLiteral("visits")) {
        db.exec(QStringLiteral("create trigger slow_visit before insert on %1 for each row do sleep(20)")
                    .arg(table));
        std::thread other([this, &whileWaiting] {
            std::unique_ptr<platform::Connection> admin = registration_tests::connectTo(db);
            for (int i = 0; i < 200; ++i) {
                const QString id = admin
                                       ->execute(QStringLiteral(
                                           "select id from information_schema.processlist where state='User "
                                           "sleep' and db=database() and id<>connection_id() limit 1"))
                                       .firstValue(QStringLiteral("id"));
                if (!id.isEmpty()) {
                    whileWaiting(*admin, id);
                    return;
                }
                QThread::msleep(50);
            }
        });
        s.checkIn().Timer2->start();
        s.checkIn().Timer2Timer();
        s.checkIn().timer_bpjsTimer();
        other.join();
    }

    // The registration chain's fields of a second machine for the booking of kTodayCard.
    registration::MjknInboxFields otherMachinesBooking() {
        registration::MjknInboxFields fields =
            registration_tests::mjknBooking(QStringLiteral("001"), QDate::fromString(day(0), Qt::ISODate));
        fields.edt_noindexinbox = QStringLiteral("1502");
        fields.edt_namapasieninbox = QStringLiteral("BUDI");
        fields.edt_nobpjsinbox = kTodayCard;
        fields.tgl_lahirinbox = QDateTime(QDate(1985, 3, 4), QTime(0, 0));
        fields.tgl_smsinbox = QDate::fromString(day(-2), Qt::ISODate);
        fields.lbl_poli = QStringLiteral("UMUM");
        return fields;
    }

    // Every insert of a visit of the card is refused.
    void refuseVisitsOf(const QString& card) {
        registration_tests::refuseStep(db, QStringLiteral("INSERT"), QStringLiteral("visits"),
                                       QStringLiteral("NEW.no_kartu='%1'").arg(card));
    }

    // The machine's clock from now on: 08:00 today, moved by the test.
    QDateTime now{QDate::currentDate(), QTime(8, 0)};
    void useTestClock() {
        app->clock().now = [this] { return now; };
    }

    QStringList errorMessages() const {
        QStringList errors;
        for (const QString& text : dialogs.texts())
            if (text.contains(QStringLiteral("error")) || text.contains(QStringLiteral("gagal")))
                errors << text;
        return errors;
    }
};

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

} // namespace checkin_tests

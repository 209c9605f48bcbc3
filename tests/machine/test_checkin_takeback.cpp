#include "machine/checkin_fixture.h"

namespace {

using namespace checkin_tests;

// The check-in beside the desks of the health centre: registrations whose
// visit fails, desks that call their tickets, and runs of the machine that
// end halfway through a booking.
class CheckInTakeBack : public CheckInCycles {
protected:
    // A desk at POLI UMUM calls today's ticket with the code: its rows are
    // marked and a call record is written, as a counter's call does. Returns
    // the card called, empty when no ticket has the code.
    QString deskCalls(const QString& code) {
        const QString today = day(0);
        const QString card = db.scalar(
            QStringLiteral("select NoKartu from finger_unit where UnitID='POLI UMUM' and kode='%1' and "
                           "substring(TanggalFingger,1,10)='%2'")
                .arg(code, today));
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID='POLI UMUM' and kode='%1' "
                               "and substring(TanggalFingger,1,10)='%2'")
                    .arg(code, today));
        db.exec(QStringLiteral(
                    "insert into finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at) "
                    "select substring(TanggalFingger,1,10), NoUrut, '31', 'Belum', kode, "
                    "poli_rujukan, curtime() from finger_unit where UnitID='POLI UMUM' and kode='%1' "
                    "and substring(TanggalFingger,1,10)='%2'")
                    .arg(code, today));
        return card;
    }

    // The cards holding today's POLI UMUM ticket with the code.
    QString holders(const QString& code) {
        return db.scalar(
            QStringLiteral("select ifnull(group_concat(distinct NoKartu),'') from finger_unit where "
                           "UnitID='POLI UMUM' and kode='%1' and substring(TanggalFingger,1,10)='%2'")
                .arg(code, day(0)));
    }

    // The visit of a card's patient refused where the edition writes it.
    void refuseVisitOf(Deliverable d, const QString& card) {
        if (core::traitsOf(d).machineVisitByProcedure)
            registration_tests::refuseStep(db, QStringLiteral("INSERT"), QStringLiteral("visits"),
                                           QStringLiteral("NEW.no_kartu='%1'").arg(card));
        else
            registration_tests::refuseStep(
                db, QStringLiteral("INSERT"), QStringLiteral("histories"),
                QStringLiteral("NEW.visit_id in (select id from visits where no_kartu='%1')").arg(card));
    }

    void dropTriggers() {
        for (const char* name :
             {"refuse_step", "refuse_copy", "refuse_delete", "refuse_row_delete", "slow_visit"})
            db.exec(QStringLiteral("drop trigger if exists ") + QString::fromLatin1(name));
    }

    // The cycle as far as the chain for a card's booking at an insurer clinic;
    // then the program ends.
    void registerWithoutVisit(TFLayarClient& s, const QString& card, const QString& insurerCode,
                              const QString& clinic) {
        s.checkIn().booking.lbl_bpjs = card;
        s.checkIn().Label17 = day(0);
        s.checkIn().booking.lbl_bpjs_tgl_daftar = day(-2);
        s.checkIn().booking.lbl_bpjs_tgl_kunjungan = day(0);
        s.checkIn().booking.lbl_bpjs_unit_id = insurerCode;
        s.checkIn().booking.lbl_bpjs_poli = clinic;
        s.Label16->setText(QStringLiteral("0"));
        s.checkIn().Button12Click();
        s.checkIn().btn_bpjsClick();
    }

    // A card's bookings of a day as "clinic:flag:code", by id.
    QString bookingsOf(const QString& card, const QString& visitDay) {
        return db.scalar(
            QStringLiteral("select ifnull(group_concat(concat(poli,':',flag,':',no_apm) order by "
                           "id separator '|'),'') from finger_online where no_bpjs='%1' and "
                           "tgl_kunjungan='%2'")
                .arg(card, visitDay));
    }

    // How many queue rows of the chain a card has today, and their codes.
    QString todaysRowsOf(const QString& card) {
        return db.scalar(QStringLiteral("select concat(count(*),' ',ifnull(group_concat(distinct kode),'')) "
                                        "from finger_unit where NoKartu='%1' and NamaPasien like '(M-JKN%%' "
                                        "and TanggalFingger='%2'")
                             .arg(card, day(0)));
    }

    // Yesterday's registered booking of the card at POLI UMUM with the code,
    // its desk and clinic rows, and no visit (the patient did not come).
    void yesterdaysTicket(const QString& card, const QString& code) {
        const QString yesterday = day(-1);
        db.exec(QStringLiteral("insert into finger_online (no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, "
                               "unit_id, poli, status, flag, no_apm, kodedoktermjkn, antrian) values "
                               "('%1','PASIEN','0812','%2','%3','001','UMUM','2','sudah','%4','D1','7')")
                    .arg(card, day(-3), yesterday, code));
        db.exec(
            QStringLiteral(
                "insert into finger_unit (kode_poli, poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, "
                "UnitID, status, NoUrut, kode, NoKartu, poli_rujukan, flag_jkn) values "
                "('%2','POLI UMUM','1','1502','(M-JKN) BUDI','%3','Pendaftaran','Belum',1,'%2','%1',"
                "'Pendaftaran','1'),('','POLI UMUM','%2','1502','(M-JKN) BUDI','%3','POLI UMUM','Belum',1,"
                "'%2','%1','POLI UMUM','')")
                .arg(card, code, yesterday));
    }

    // A day with nothing checked in, no call and no fault yet, and one pending booking of today.
    void freshDayWithOneBooking() {
        clearCheckIn();
        dropTriggers();
        db.exec(QStringLiteral("delete from finger_loket"));
        booking(kTodayCard, 0);
        dialogs.messages.clear();
    }
};

const std::vector<Deliverable> kMachines = {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024};

std::string nameOf(Deliverable d) {
    return core::traitsOf(d).executableName.toStdString();
}

// The visit of the first booking is refused and its box stays open while a
// desk tries to call the ticket: the registration was taken back before the
// box, so there is nothing to call, and the next patient gets the code once.
TEST_F(CheckInTakeBack, ARegistrationIsTakenBackBeforeTheVisitsBoxSoNoDeskCanCallIt) {
    ensureMachineProcedures();
    for (Deliverable d : kMachines) {
        SCOPED_TRACE(nameOf(d));
        freshDayWithOneBooking();
        refuseVisitOf(d, kTodayCard);

        TFLayarClient& s = start(d);
        QString atTheBox = QStringLiteral("no box");
        QString called = QStringLiteral("no box");
        dialogs.messageSteps.push_back([&] {
            atTheBox = writtenFor(kTodayCard);
            called = deskCalls(QStringLiteral("A001"));
        });
        runRounds(s, 3);
        booking(kStuckCard, 0); // the next patient
        runRounds(s, 4);

        EXPECT_EQ(atTheBox, kUntouched) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(called, QString());
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_loket")), QStringLiteral("0"));
        EXPECT_EQ(writtenFor(kTodayCard), kUntouched);
        EXPECT_EQ(writtenFor(kStuckCard), kRegisteredOnce);
        EXPECT_EQ(holders(QStringLiteral("A001")), kStuckCard);
    }
}

// A desk calls the ticket while the machine still writes its visit, which
// then fails: the called ticket is kept, its visit is finished by a later
// tick, and the next patient gets the next code.
TEST_F(CheckInTakeBack, ATicketADeskCalledIsNeverTakenBackAndItsCodeNeverIssuedAgain) {
    ensureMachineProcedures();
    for (Deliverable d : kMachines) {
        SCOPED_TRACE(nameOf(d));
        freshDayWithOneBooking();

        TFLayarClient& s = start(d);
        QString called;
        cycleWithAWaitingVisit(s, [&](platform::Connection& admin, const QString& session) {
            called = deskCalls(QStringLiteral("A001"));
            admin.execute(QStringLiteral("KILL ") + session);
            admin.execute(QStringLiteral("drop trigger slow_visit"));
        });
        EXPECT_EQ(called, kTodayCard);
        booking(kStuckCard, 0); // the next patient
        runRounds(s, 6);

        EXPECT_EQ(holders(QStringLiteral("A001")), kTodayCard);
        EXPECT_EQ(db.scalar(QStringLiteral("select status from finger_unit where UnitID='POLI UMUM' and "
                                           "NoKartu='%1'")
                                .arg(kTodayCard)),
                  QStringLiteral("Sudah"));
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(kStuckCard), kRegisteredOnce);
        EXPECT_EQ(holders(QStringLiteral("A002")), kStuckCard);
    }
}

// The take-back of a failed visit is refused by the server (no right to
// delete booking copies): it is tried a bounded number of times, logged once
// with one box, and the machine serves the other bookings, also after its
// daily restart.
TEST_F(CheckInTakeBack, ATakeBackTheServerRefusesIsLoggedOnceAndTheMachineGoesOn) {
    booking(kTodayCard, 0);
    booking(kStuckCard, 0);
    refuseVisitOf(Deliverable::Kelvasi_u1_2024, kTodayCard);
    db.exec(QStringLiteral("create trigger refuse_delete before delete on finger_online_pasien for each row "
                           "signal sqlstate '45000' set message_text='delete command denied'"));
    // served visits copies logs queue-rows: registered, without its visit, logged once
    const QString leftLogged = QStringLiteral("1 0 1 1 4");

    runRounds(start(), 10);
    EXPECT_EQ(writtenFor(kStuckCard), kRegisteredOnce);
    EXPECT_EQ(writtenFor(kTodayCard), leftLogged);
    // The visit's box and the one telling what was left.
    EXPECT_EQ(dialogs.messages.size(), 2u) << dialogs.texts().join(u'|').toStdString();

    runRounds(start(), 10); // the daily restart
    EXPECT_EQ(writtenFor(kTodayCard), leftLogged);
    EXPECT_EQ(writtenFor(kStuckCard), kRegisteredOnce);
    EXPECT_EQ(dialogs.messages.size(), 2u) << dialogs.texts().join(u'|').toStdString();
}

// The program ends between the chain's commit and the visit (a crash, a
// power cut, a kill while the visit waited on the day's visit lock): the next
// start writes the missing visit before it takes a new booking.
TEST_F(CheckInTakeBack, WhatAnEndedRunLeftBetweenTheChainAndTheVisitIsFinishedAtTheNextStart) {
    ensureMachineProcedures();
    for (Deliverable d : kMachines) {
        SCOPED_TRACE(nameOf(d));
        freshDayWithOneBooking();

        // The cycle as far as the chain: the booking taken, its patient read,
        // the chain run; then the program ends.
        registerWithoutVisit(start(d), kTodayCard, QStringLiteral("001"), QStringLiteral("UMUM"));
        ASSERT_EQ(writtenFor(kTodayCard), QStringLiteral("1 0 1 0 4"));

        booking(kStuckCard, 0);
        TFLayarClient& next = start(d);
        next.checkIn().Timer2->start();
        next.checkIn().Timer2Timer(); // the first tick, before any booking is taken
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(kStuckCard), kUntouched);

        runRounds(next, 4);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(writtenFor(kStuckCard), kRegisteredOnce);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan")), QStringLiteral("2"));
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
    }
}

// The patient was registered at a desk today at POLI GIGI and then checks in
// a booking for POLI UMUM; the run ends right after the booking chain
// committed, before the visit. The next start finishes the booking: its visit
// at POLI UMUM with its fee and insurer rows; the desk's visit stays as it is.
TEST_F(CheckInTakeBack, ALeftOverIsFinishedBesideItsPatientsDeskVisitAtAnotherClinic) {
    ensureMachineProcedures();
    for (Deliverable d : kMachines) {
        SCOPED_TRACE(nameOf(d));
        freshDayWithOneBooking();
        db.exec(QStringLiteral("insert into visits (patient_id, tanggal, unit_id, no_kartu, "
                               "bpjs_polyclinic_kdPoli) values ('1502','%1',2,'%2','002')")
                    .arg(day(0), kTodayCard));
        const QString deskVisit = db.scalar(QStringLiteral("select max(id) from visits"));

        registerWithoutVisit(start(d), kTodayCard, QStringLiteral("001"), QStringLiteral("UMUM"));
        ASSERT_EQ(writtenFor(kTodayCard), QStringLiteral("1 1 1 0 4")); // the desk's visit only

        runRounds(start(d), 4);
        const auto atUmum = [&](const char* table) {
            return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table) +
                             QStringLiteral(" t join visits v on v.id=t.visit_id where v.unit_id=1"));
        };
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from visits where patient_id='1502' and "
                                           "tanggal='%1' and unit_id=1")
                                .arg(day(0))),
                  QStringLiteral("1"));
        EXPECT_EQ(atUmum("expenses"), QStringLiteral("1"));
        EXPECT_EQ(atUmum("bpjs_registrations"), QStringLiteral("1"));
        EXPECT_EQ(
            db.scalar(QStringLiteral("select count(*) from visits where id=%1 and unit_id=2").arg(deskVisit)),
            QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online_non")), QStringLiteral("0"));
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
    }
}

// A card with two bookings today: the first (POLI KIA) still pending, the
// second (POLI UMUM) registered by the chain when the run ended before its
// visit. The next start finishes the booking that owns the rows and leaves
// the pending one as it is, also beside the card's rows and booking of an
// earlier day with the same code.
TEST_F(CheckInTakeBack, TheNextStartFinishesTheBookingThatOwnsTheRowsNotTheCardsFirst) {
    ensureMachineProcedures();
    for (Deliverable d : kMachines) {
        for (const bool earlierDay : {false, true}) {
            SCOPED_TRACE(nameOf(d) + (earlierDay ? " with yesterday's A001 of the card" : ""));
            freshDayWithOneBooking();
            db.exec(QStringLiteral("delete from finger_online"));
            booking(kTodayCard, 0, QStringLiteral("D3")); // POLI KIA, pending
            booking(kTodayCard, 0, QStringLiteral("D1")); // POLI UMUM, registered below
            if (earlierDay)
                yesterdaysTicket(kTodayCard, QStringLiteral("A001"));

            registerWithoutVisit(start(d), kTodayCard, QStringLiteral("001"), QStringLiteral("UMUM"));
            ASSERT_EQ(bookingsOf(kTodayCard, day(0)), QStringLiteral("KIA:Belum:|UMUM:sudah:A001"));
            ASSERT_EQ(todaysRowsOf(kTodayCard), QStringLiteral("4 A001"));

            TFLayarClient& next = start(d);
            next.checkIn().Timer2->start();
            next.checkIn().Timer2Timer(); // the first tick, before any booking is taken

            EXPECT_EQ(bookingsOf(kTodayCard, day(0)), QStringLiteral("KIA:Belum:|UMUM:sudah:A001"));
            EXPECT_EQ(todaysRowsOf(kTodayCard), QStringLiteral("4 A001"));
            // One visit, at the clinic of the registered booking (POLI UMUM).
            EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(unit_id) from visits where no_kartu='%1' "
                                               "and tanggal='%2'")
                                    .arg(kTodayCard, day(0))),
                      QStringLiteral("1"));
            EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_online_non")),
                      QStringLiteral("0"));
            if (earlierDay) {
                EXPECT_EQ(bookingsOf(kTodayCard, day(-1)), QStringLiteral("UMUM:sudah:A001"));
                EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_unit where "
                                                   "TanggalFingger='%1'")
                                        .arg(day(-1))),
                          QStringLiteral("2"));
                EXPECT_EQ(
                    db.scalar(QStringLiteral("select count(*) from visits where tanggal<>'%1'").arg(day(0))),
                    QStringLiteral("0"));
            }
            EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
        }
    }
}

// Where the chain writes the rows and marks the booking in one transaction,
// rows whose booking is not marked (the booking service sent it again) were
// not left by a run of this machine: they are kept, so that the code its
// patient holds is never issued to another.
TEST_F(CheckInTakeBack, RowsWithoutAMarkedBookingAreKeptWhereTheChainMarksInTheSameTransaction) {
    freshDayWithOneBooking();
    registerWithoutVisit(start(Deliverable::Kelvasi_u1_2024), kTodayCard, QStringLiteral("001"),
                         QStringLiteral("UMUM"));
    db.exec(QStringLiteral("update finger_online set flag='Belum', no_apm=''"));
    ASSERT_EQ(todaysRowsOf(kTodayCard), QStringLiteral("4 A001"));

    TFLayarClient& next = start(Deliverable::Kelvasi_u1_2024);
    next.checkIn().Timer2->start();
    next.checkIn().Timer2Timer();

    EXPECT_EQ(todaysRowsOf(kTodayCard), QStringLiteral("4 A001"));
    EXPECT_EQ(bookingsOf(kTodayCard, day(0)), QStringLiteral("UMUM:Belum:"));
}

// Kelvasi_u2_2024's procedure commits the queue rows by itself; the booking
// copy that follows is refused. The rows are taken back at once, or, when
// that is cut off too, by the next start; the booking is then registered once.
TEST_F(CheckInTakeBack, TheProcedurePathLeavesNoQueueRowsWithoutTheirBooking) {
    ensureMachineProcedures();
    struct Case {
        const char* name;
        bool takeBackCutOff;
        QString left; // what the first run leaves
    };
    const std::vector<Case> cases = {
        {"the copy refused", false, kUntouched},
        {"the copy refused and the take-back cut off", true, QStringLiteral("0 0 0 0 4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDayWithOneBooking();
        db.exec(
            QStringLiteral("create trigger refuse_copy before insert on finger_online_pasien for each row "
                           "signal sqlstate '45000' set message_text='Lock wait timeout exceeded'"));
        if (c.takeBackCutOff)
            db.exec(QStringLiteral("create trigger refuse_row_delete before delete on finger_unit for each "
                                   "row signal sqlstate '45000' set message_text='Lost connection'"));

        runRounds(start(Deliverable::Kelvasi_u2_2024), 3);
        EXPECT_EQ(writtenFor(kTodayCard), c.left);
        EXPECT_EQ(db.scalar(QStringLiteral("select flag from finger_online")), QStringLiteral("Belum"));

        dropTriggers();
        runRounds(start(Deliverable::Kelvasi_u2_2024), 4); // the next start
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(distinct kode) from finger_unit")),
                  QStringLiteral("1"));
    }
}

// Kelvasi_u2_2024's procedure committed the queue rows, and the machine ended
// before the booking was marked (frozen past the server's time-out, or cut
// off); meanwhile a desk called the fresh ticket. The next start keeps the
// called ticket, marks the booking with its code and writes its visit.
TEST_F(CheckInTakeBack, ALeftOverWhoseTicketADeskCalledIsFinishedWithItsTicket) {
    ensureMachineProcedures();
    freshDayWithOneBooking();
    db.exec(QStringLiteral("create trigger refuse_copy before insert on finger_online_pasien for each row "
                           "signal sqlstate '45000' set message_text='Lost connection'"));
    db.exec(QStringLiteral("create trigger refuse_row_delete before delete on finger_unit for each row "
                           "signal sqlstate '45000' set message_text='Lost connection'"));
    runRounds(start(Deliverable::Kelvasi_u2_2024), 1);
    app.reset();
    dropTriggers();
    ASSERT_EQ(writtenFor(kTodayCard), QStringLiteral("0 0 0 0 4"));
    ASSERT_EQ(deskCalls(QStringLiteral("A001")), kTodayCard);
    dialogs.messages.clear();

    runRounds(start(Deliverable::Kelvasi_u2_2024), 4);
    EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
    EXPECT_EQ(todaysRowsOf(kTodayCard), QStringLiteral("4 A001"));
    EXPECT_EQ(bookingsOf(kTodayCard, day(0)), QStringLiteral("UMUM:sudah:A001"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_loket where kode='A001'")),
              QStringLiteral("1"));
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'|').toStdString();
}

} // namespace

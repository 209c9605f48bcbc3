#include "machine/checkin_fixture.h"

namespace {

using namespace checkin_tests;

// A caller screen as the check-in sees it, kept by the test: the status texts
// shown, the visit-day flag and the list reloads asked for.
class StandInScreen final : public desk::CheckInScreen {
public:
    explicit StandInScreen(QString date) : date(std::move(date)) {}
    QString workingDate() const override { return date; }
    void showCheckInStatus(const QString& text) override { statuses << text; }
    QString visitDayFlag() const override { return flag; }
    void setVisitDayFlag(const QString& value) override { flag = value; }
    void refreshLists() override { ++reloads; }

    QString date;
    QStringList statuses;
    QString flag = QStringLiteral("0");
    int reloads = 0;
};

// The check-in on a stand-in screen: what it decides for a booking (the
// status it shows, the visit day it hands the visit form, whether the
// booking chain ran to its end and the lists were reloaded), and what it writes.
TEST_F(CheckInCycles, TheCheckInDecidesOnAStandInScreen) {
    struct Case {
        const char* name;
        QString card;
        int dayOffset;
        QStringList statuses; // after the poll's "Cek Data........"
        QString flag;         // the visit day handed to the visit form
        int reloads;
        QString written; // for the card: served visits copies logs queue-rows
    };
    const QString cycle = QStringLiteral("satu");
    const std::vector<Case> cases = {
        {"today",
         kTodayCard,
         0,
         {cycle, QStringLiteral("tiga"), cycle},
         QStringLiteral("0"),
         1,
         kRegisteredOnce},
        {"tomorrow",
         kTomorrowCard,
         1,
         {cycle, QStringLiteral("tiga"), cycle},
         QStringLiteral("1"),
         1,
         kRegisteredOnce},
        {"the day after tomorrow", kTodayCard, 2, {cycle}, QStringLiteral("-"), 0, kUntouched},
        {"an unknown card", kUnknownCard, 0, {cycle}, QStringLiteral("-"), 0, QStringLiteral("0 0 0 1 0")},
        {"a card queued today", kStuckCard, 0, {cycle}, QStringLiteral("1"), 0, QStringLiteral("0 0 0 1 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCheckIn();
        db.exec(
            QStringLiteral("insert into finger_unit (kode_poli, poli, NoIndex, NoPasien, NamaPasien, "
                           "TanggalFingger, UnitID, status, NoUrut, kode, NoKartu, poli_rujukan) values "
                           "('A001','POLI UMUM','1','1501','SITI','%1','Pendaftaran','Belum',1,'A001','%2',"
                           "'Pendaftaran'),('','POLI UMUM','A001','1501','SITI','%1','POLI UMUM','Belum',1,"
                           "'A001','%2','POLI UMUM')")
                .arg(day(0), kStuckCard));
        booking(c.card, c.dayOffset);
        start();
        app->FLayarClient->checkIn().Timer2->stop();
        StandInScreen screen(day(0));
        screen.flag = QStringLiteral("-");
        desk::UnattendedCheckIn checkIn(*app, screen, nullptr);
        checkIn.lbl_datebesok = day(1);

        checkIn.Timer2->start();
        checkIn.Timer2Timer();
        ASSERT_TRUE(checkIn.timer_bpjs->isActive());
        checkIn.timer_bpjsTimer();

        EXPECT_EQ(screen.statuses, QStringList{QStringLiteral("Cek Data........")} + c.statuses);
        EXPECT_EQ(screen.flag, c.flag);
        EXPECT_EQ(screen.reloads, c.reloads);
        EXPECT_EQ(writtenFor(c.card), c.written);
        // A chain that ran to its end switched the cycle off; every cycle hands back to the poll.
        EXPECT_EQ(checkIn.timer_bpjs->isActive(), c.reloads == 0);
        EXPECT_TRUE(checkIn.Timer2->isActive());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        app.reset();
    }
}

} // namespace

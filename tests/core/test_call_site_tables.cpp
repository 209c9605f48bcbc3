// Calls on the tables as a site has them before it runs db/upgrade.sql: no
// index beyond the primary keys.
#include "call_fixture.h"

namespace {

class CallOnSiteTables : public testing_support::OnTablesWithoutUpgrade, public call_testing::CallFixture {};

// The registration desk calls today's first ticket, then the clinic calls it:
// rows of the day only (yesterday's ticket has the same code), no box.
TEST_F(CallOnSiteTables, TheDeskAndTheClinicCallTodaysTicketWithoutABox) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    TFLayarClient& desk = atDesk();
    desk.Button6Click();
    ASSERT_EQ(desk.DisplayNomor->text(), QStringLiteral("A001"));
    desk.BitUlangClick();
    EXPECT_EQ(rowOf(QStringLiteral("Pendaftaran"), QStringLiteral("A001"), today),
              QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
    EXPECT_EQ(desk.DisplayNomor->text(), QStringLiteral("A002"));

    TFLayarClient& clinic = atClinic();
    clinic.Button6Click();
    ASSERT_EQ(clinic.DisplayNomor->text(), QStringLiteral("A001"));
    clinic.BitUlangClick();
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today),
              QStringLiteral("sudah|sudah|sudah|sudah|"));
    EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), yesterday),
              QStringLiteral("Belum|Belum|Belum|Poli Umum|"));
    EXPECT_EQ(db.rows(QStringLiteral("select Tanggal, UnitID, kode, unit from finger_loket order by id")),
              (QStringList{today + QStringLiteral("|99|A001|Pendaftaran"),
                           today + QStringLiteral("|12|A001|Poli Umum")}));
    EXPECT_EQ(display(QStringLiteral("id_unit='12'")).section(u'|', 0, 0), QStringLiteral("A001"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

} // namespace

// The unattended check-in on the tables as a site has them before it runs
// db/upgrade.sql: no index beyond the primary keys.
#include "checkin_fixture.h"

using namespace checkin_tests;

namespace {

class CheckInOnSiteTables : public testing_support::OnTablesWithoutUpgrade, public CheckInCycles {};

TEST_F(CheckInOnSiteTables, ABookingOfTodayIsCheckedInOnceWithoutABox) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    for (const Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(static_cast<int>(d));
        TFLayarClient& s = startWithOneBooking(d);
        runRounds(s, 4);
        EXPECT_EQ(writtenFor(kTodayCard), kRegisteredOnce);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    }
}

} // namespace

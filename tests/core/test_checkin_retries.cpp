#include "core/CheckInRetries.h"

#include <gtest/gtest.h>

using core::CheckInRetries;
using Outcome = core::CheckInRetries::Outcome;

namespace {

const QString kBooking = QStringLiteral("17");
const QDateTime kMorning(QDate(2026, 3, 2), QTime(8, 0));

bool resting(const CheckInRetries& retries, const QDateTime& at) {
    return retries.resting(at).contains(kBooking);
}

TEST(CheckInRetries, ASettledBookingIsNotTakenAgainInThisRun) {
    CheckInRetries retries;
    EXPECT_TRUE(retries.resting(kMorning).isEmpty());
    retries.record(kBooking, Outcome::Settled, kMorning);
    EXPECT_TRUE(resting(retries, kMorning.addDays(3)));
}

TEST(CheckInRetries, AFailedBookingRestsForAPauseThatDoublesWithEachTry) {
    CheckInRetries retries;
    QDateTime now = kMorning;
    for (const int pause : {30, 60, 120, 240, 480}) {
        SCOPED_TRACE(pause);
        EXPECT_FALSE(retries.record(kBooking, Outcome::Failed, now));
        EXPECT_TRUE(resting(retries, now.addSecs(pause - 1)));
        EXPECT_FALSE(resting(retries, now.addSecs(pause)));
        now = now.addSecs(pause);
    }
    // The last try of the day: it is given up and rests until the next day.
    EXPECT_TRUE(retries.record(kBooking, Outcome::Failed, now));
    EXPECT_TRUE(resting(retries, QDateTime(kMorning.date(), QTime(23, 59, 59))));
    EXPECT_FALSE(resting(retries, QDateTime(kMorning.date().addDays(1), QTime(0, 0))));
    // A new day counts its tries afresh.
    retries.record(kBooking, Outcome::Failed, QDateTime(kMorning.date().addDays(1), QTime(8, 0)));
    EXPECT_FALSE(resting(retries, QDateTime(kMorning.date().addDays(1), QTime(8, 0, 30))));
}

TEST(CheckInRetries, ACycleThatCouldNotReachTheServerLeavesTheBookingFreeWithoutATry) {
    CheckInRetries retries;
    retries.record(kBooking, Outcome::ServerUnreachable, kMorning);
    EXPECT_FALSE(resting(retries, kMorning));
    EXPECT_TRUE(retries.isEmpty());
    retries.record(kBooking, Outcome::Failed, kMorning);
    retries.record(kBooking, Outcome::ServerUnreachable, kMorning.addSecs(1));
    EXPECT_FALSE(resting(retries, kMorning.addSecs(1)));
    // The lost try did not count: the next failure rests for the second pause.
    retries.record(kBooking, Outcome::Failed, kMorning.addSecs(2));
    EXPECT_TRUE(resting(retries, kMorning.addSecs(2 + 59)));
    EXPECT_FALSE(resting(retries, kMorning.addSecs(2 + 60)));
}

} // namespace

// Another machine registering the same booking: a short rest, and however
// often it happens the booking keeps all of its tries of the day.
TEST(CheckInRetries, ABookingAnotherMachineHeldRestsWithoutUsingATry) {
    CheckInRetries retries;
    QDateTime now = kMorning;
    for (int i = 0; i < 2 * CheckInRetries::kTriesPerDay; ++i) {
        retries.record(kBooking, Outcome::TakenElsewhere, now);
        EXPECT_TRUE(resting(retries, now.addSecs(CheckInRetries::kFirstPauseSeconds - 1)));
        now = now.addSecs(CheckInRetries::kFirstPauseSeconds);
        EXPECT_FALSE(resting(retries, now));
    }
    retries.record(kBooking, Outcome::Failed, now);
    EXPECT_FALSE(resting(retries, now.addSecs(CheckInRetries::kFirstPauseSeconds)));
}

// A card no patient held: looked at again after a pause of minutes, as often
// as it comes back unknown, without using a try; it is remembered as logged.
TEST(CheckInRetries, ABookingOfAnUnknownCardRestsForMinutesWithoutUsingATry) {
    CheckInRetries retries;
    EXPECT_FALSE(retries.cardWasUnknown(kBooking));
    QDateTime now = kMorning;
    for (int i = 0; i < 2 * CheckInRetries::kTriesPerDay; ++i) {
        EXPECT_FALSE(retries.record(kBooking, Outcome::UnknownCard, now));
        EXPECT_TRUE(retries.cardWasUnknown(kBooking));
        EXPECT_TRUE(resting(retries, now.addSecs(CheckInRetries::kUnknownCardPauseSeconds - 1)));
        now = now.addSecs(CheckInRetries::kUnknownCardPauseSeconds);
        EXPECT_FALSE(resting(retries, now));
    }
    EXPECT_GE(CheckInRetries::kUnknownCardPauseSeconds, 60);
    retries.record(kBooking, Outcome::Failed, now);
    EXPECT_FALSE(resting(retries, now.addSecs(CheckInRetries::kFirstPauseSeconds)));
}

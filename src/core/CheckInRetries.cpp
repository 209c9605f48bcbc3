/*
 * Keeps, per booking id, the state that decides when the unattended check-in may take a booking
 * again. Each cycle's outcome goes through record(), which updates the booking's entry in one
 * hash; resting() reads those entries against a time to list the bookings to skip, and
 * cardWasUnknown() reads a flag that record() sets. Nothing removes an entry, so a settled booking
 * stays settled for the object's whole life.
 */
#include "core/CheckInRetries.h"

namespace core {

bool CheckInRetries::record(const QString& booking, Outcome outcome, const QDateTime& now) {
    // An empty booking id creates no entry and counts nothing.
    if (booking.isEmpty())
        return false;
    if (outcome == Outcome::ServerUnreachable) {
        // The try does not count: the booking never reached its end.
        if (auto found = m_entries.find(booking); found != m_entries.end())
            found->notBefore = QDateTime();
        return false;
    }
    // operator[] creates a default entry the first time a booking is recorded.
    Entry& entry = m_entries[booking];
    switch (outcome) {
    case Outcome::Settled:
        entry.settled = true;
        return false;
    case Outcome::TakenElsewhere:
        entry.notBefore = now.addSecs(kFirstPauseSeconds);
        return false;
    case Outcome::UnknownCard:
        entry.cardUnknown = true;
        entry.notBefore = now.addSecs(kUnknownCardPauseSeconds);
        return false;
    default:
        break;
    }
    // Tries are counted per calendar day of `now`: the first failure on a new day starts again
    // from zero.
    if (entry.day != now.date()) {
        entry.day = now.date();
        entry.tries = 0;
    }
    ++entry.tries;
    // Pauses after tries 1 to 5 are 30, 60, 120, 240 and 480 s (30 shifted left by tries-1); the
    // sixth try rests the booking until midnight of the next day.
    entry.notBefore = entry.tries >= kTriesPerDay
                          ? QDateTime(now.date().addDays(1), QTime(0, 0))
                          : now.addSecs(qint64(kFirstPauseSeconds) << (entry.tries - 1));
    // Only the failure that reaches exactly kTriesPerDay reports true; a later failure on the same
    // day reports false.
    return entry.tries == kTriesPerDay;
}

bool CheckInRetries::cardWasUnknown(const QString& booking) const {
    const auto found = m_entries.constFind(booking);
    return found != m_entries.cend() && found->cardUnknown;
}

QStringList CheckInRetries::resting(const QDateTime& now) const {
    QStringList ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->settled || (it->notBefore.isValid() && now < it->notBefore))
            ids << it.key();
    ids.sort();
    return ids;
}

} // namespace core

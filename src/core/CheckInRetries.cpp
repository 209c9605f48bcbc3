#include "core/CheckInRetries.h"

namespace core {

void CheckInRetries::record(const QString& booking, Outcome outcome, const QDateTime& now) {
    if (booking.isEmpty())
        return;
    if (outcome == Outcome::ServerUnreachable) {
        // The try does not count: the booking never reached its end.
        if (auto found = m_entries.find(booking); found != m_entries.end())
            found->notBefore = QDateTime();
        return;
    }
    Entry& entry = m_entries[booking];
    if (outcome == Outcome::Settled) {
        entry.settled = true;
        return;
    }
    if (outcome == Outcome::TakenElsewhere) {
        entry.notBefore = now.addSecs(kFirstPauseSeconds);
        return;
    }
    if (entry.day != now.date()) {
        entry.day = now.date();
        entry.tries = 0;
    }
    ++entry.tries;
    entry.notBefore = entry.tries >= kTriesPerDay
                          ? QDateTime(now.date().addDays(1), QTime(0, 0))
                          : now.addSecs(qint64(kFirstPauseSeconds) << (entry.tries - 1));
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

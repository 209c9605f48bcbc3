#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace core {

// Which pending bookings the unattended check-in may take at a given time.
// A booking whose cycle settled it (served, logged or set aside) is not taken
// again in this run. One whose cycle failed for a cause that may pass (a
// numbering lock a desk holds, a clinic without its counter kind for a
// while, a visit taken back) rests for a pause that doubles with each try,
// for a bounded number of tries a day. One whose cycle could not reach the
// server is free again at once: it is tried as soon as the server answers.
// One another machine was registering rests for the first pause without
// counting a try: the other machine's end decides whether it is still pending.
// One whose card no patient held rests for a few minutes, without counting a
// try, so that a card the desk enters meanwhile is checked in the same day.
// The pauses live in memory; that a booking was given up for the day is read
// by the check-in from its log row, so that other machines and a restarted
// one leave it too.
class CheckInRetries {
public:
    enum class Outcome { Settled, Failed, ServerUnreachable, TakenElsewhere, UnknownCard };

    static constexpr int kTriesPerDay = 6;
    static constexpr int kFirstPauseSeconds = 30;
    static constexpr int kUnknownCardPauseSeconds = 10 * 60;

    // True when this failure used the booking's last try of the day: it is
    // given up until the next day.
    bool record(const QString& booking, Outcome outcome, const QDateTime& now);
    // The bookings not to be taken at this time, sorted.
    QStringList resting(const QDateTime& now) const;
    // No booking has been taken yet.
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The booking was found with a card no patient holds in this run before.
    bool cardWasUnknown(const QString& booking) const;

private:
    struct Entry {
        bool settled = false;
        bool cardUnknown = false;
        QDate day; // the day its tries are counted for
        int tries = 0;
        QDateTime notBefore;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace core

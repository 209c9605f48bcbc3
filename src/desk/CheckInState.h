#pragma once

// What the check-in of the self-service machine shares between its files.

#include "desk/ULayarClient.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NamedLock.h"
#include "registration/MjknChain.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace desk_checkin {

// Tries of a take-back the server refuses, and of finishing a leftover,
// before the booking is logged and left to the desks.
constexpr int kMaxTries = 3;

// Held by the machine that registers or finishes a booking, so that no other
// machine's search for leftovers takes it for one; the server drops it with
// the session, so a killed machine leaves nothing held.
inline const QString kBookingClaim = QStringLiteral("mjkn-booking");

inline QString bookingKey(const QString& card, const QString& day) {
    return card + u'|' + day;
}

// The server could not be reached or the connection was lost, whatever the booking.
inline bool connectionLost(const std::exception& e) {
    return platform::isClientLibraryError(e);
}

} // namespace desk_checkin

// What the check-in keeps between its steps and ticks.
struct TFLayarClient::CheckInState {
    // The running cycle's registration, as the chain returned it.
    registration::MjknRegistration registration;
    // A take-back the server refused, and how often it was tried.
    std::optional<registration::MjknRegistration> pending;
    int pendingTries = 0;
    // Leftovers may be there: at the start, and after a cycle left one.
    bool searchLeftovers = true;
    // Tries to finish a leftover in this run, by card and day; those given up
    // are not tried again in this run even when their log row was refused.
    QHash<QString, int> leftoverTries;
    QSet<QString> givenUp;
    // The running cycle's claim on its booking (see kBookingClaim), held
    // through a ClaimScope.
    std::optional<platform::NamedLock> claim;
    // The booking the running cycle took: its id, card and visit day.
    QString takenId, takenCard, takenDay;
};

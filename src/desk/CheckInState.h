#pragma once

// What the check-in of the self-service machine shares between its files.

#include "platform/db/DatabaseError.h"
#include "platform/db/NamedLock.h"
#include "registration/MjknChain.h"

#include <QString>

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

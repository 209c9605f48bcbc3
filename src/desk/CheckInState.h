#pragma once

// What the check-in of the self-service machine shares between its files.

#include "platform/db/DatabaseError.h"
#include "platform/db/NamedLock.h"
#include "registration/MjknChain.h"

#include <QString>
#include <optional>

namespace desk_checkin {

// Tries of a take-back the server refuses, and of finishing a leftover,
// before the booking is logged and left to the desks.
constexpr int kMaxTries = 3;

// The server could not be reached or the connection was lost, whatever the booking.
inline bool connectionLost(const std::exception& e) {
    return platform::isClientLibraryError(e);
}

// A booking as every claim, read and log row of the check-in names it: the
// card and the visit day "yyyy-mm-dd".
struct BookingRef {
    QString card;
    QString day;
    bool operator==(const BookingRef&) const = default;
    // The one key of the booking: its claim's, and what the machine keeps of it.
    QString key() const { return card + u'|' + day; }
};

// The booking a registration was written for.
BookingRef bookingOf(const registration::MjknRegistration& registration);

// The booking's claim, held by the machine that registers, takes back,
// finishes or logs it, so that no other machine (nor its left-over search)
// works on it meanwhile. The server drops it with the session, so a killed
// machine leaves nothing held; it is held only on the session that took it.
class BookingClaim {
public:
    // Does not wait: a claim another machine holds is not acquired.
    BookingClaim(platform::Connection& connection, const BookingRef& booking);
    BookingClaim(const BookingClaim&) = delete;
    BookingClaim& operator=(const BookingClaim&) = delete;

    const BookingRef& booking() const { return m_booking; }
    // Held on the connection's live session. A claim whose session was lost
    // is given up here, so that it never keeps the connection from opening a
    // new session.
    bool held();
    void release() { m_lock.release(); }

private:
    platform::Connection& m_connection;
    BookingRef m_booking;
    platform::NamedLock m_lock;
    int m_session = 0;
};

// How a row the site expects once per booking, day and kind came out.
enum class LogOnce { Written, AlreadyThere, Elsewhere };

// Writes the log row of its kind (keterangan) for the booking, once whatever
// the machines and restarts: under the booking's claim (the one given, held
// by the caller, or one taken here) and only after a read of the day's rows
// found none of that kind. Elsewhere: another machine holds the booking.
LogOnce logOnce(platform::Connection& connection, const BookingRef& booking, const QString& kind,
                const QString& statement, BookingClaim* held = nullptr);

} // namespace desk_checkin

// The check-in's one way to work on a booking: take its claim on a live
// session, read the rows, then write once or leave it.
#include "desk/CheckInState.h"
#include "platform/db/Connection.h"
#include "registration/MjknTakeBack.h"

namespace desk_checkin {

namespace {

const QString kBookingClaim = QStringLiteral("mjkn-booking");

} // namespace

BookingRef bookingOf(const registration::MjknRegistration& registration) {
    return {registration.fields.edt_nobpjsinbox,
            registration.fields.tgl_kunjunganinbox.toString(QStringLiteral("yyyy-MM-dd"))};
}

BookingClaim::BookingClaim(platform::Connection& connection, const BookingRef& booking)
    : m_connection(connection), m_booking(booking), m_lock(connection, kBookingClaim, booking.key(), 0),
      m_session(connection.session()) {}

bool BookingClaim::held() {
    if (!m_lock.acquired())
        return false;
    if (m_connection.connected() && m_connection.session() == m_session)
        return true;
    try {
        m_lock.release();
    } catch (const std::exception&) {
        // The lost session gave the lock back already.
    }
    return false;
}

LogOnce logOnce(platform::Connection& connection, const BookingRef& booking, const QString& kind,
                const QString& statement, BookingClaim* held) {
    std::optional<BookingClaim> own;
    if (!held || !(held->booking() == booking) || !held->held()) {
        own.emplace(connection, booking);
        held = &*own;
    }
    if (!held->held())
        return LogOnce::Elsewhere;
    if (registration::mjknBookingLogged(connection, booking.card, booking.day, kind))
        return LogOnce::AlreadyThere;
    connection.execute(statement);
    return LogOnce::Written;
}

} // namespace desk_checkin

// The machine's check-in: taking back a registration whose visit was not
// written, and finishing what an earlier cycle or run left half-done.
#include "core/App.h"
#include "core/ErrorText.h"
#include "desk/CheckInState.h"
#include "desk/UnattendedCheckIn.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "registration/MjknTakeBack.h"

#include <utility>

using namespace desk_checkin;

namespace desk {

void UnattendedCheckIn::visitAnswered(registration::VisitOutcome outcome) {
    m_visitAnswer = outcome;
    m_registration.visitWritten = outcome == registration::VisitOutcome::Written;
    if (outcome == registration::VisitOutcome::NotWritten && m_registration.registered)
        takeBackRegistration();
    // The visit may be written: the registration stays as it is, and the
    // left-over search looks for the visit once the server answers.
    if (outcome == registration::VisitOutcome::Unknown)
        m_searchLeftovers = true;
}

// A ticket a desk has acted on is kept: its visit is finished later. A
// take-back the server refuses waits silently for the next ticks.
void UnattendedCheckIn::takeBackRegistration() {
    const registration::MjknRegistration registration = std::exchange(m_registration, {});
    try {
        // A claim whose session was lost is taken afresh on a live one.
        if (takeBackUnderClaim(registration, m_claim ? &*m_claim : nullptr) == TakeBack::Elsewhere)
            m_searchLeftovers = true;
    } catch (const std::exception&) {
        m_pending = registration;
        m_pendingTries = 1;
    }
    // The visit's box follows; no claim waits on a person.
    m_claim.reset();
    Timer2->start();
}

// Decides from the database under the booking's claim: the cycle's own while
// its session lives, otherwise taken again on a live session (the one a lost
// session held is gone, and another machine may have gone on with the
// booking meanwhile). What another machine or a desk went on with is kept.
UnattendedCheckIn::TakeBack
UnattendedCheckIn::takeBackUnderClaim(const registration::MjknRegistration& registration,
                                      BookingClaim* held) {
    platform::Connection& c = m_app.connection();
    std::optional<BookingClaim> own;
    if (!held || !(held->booking() == bookingOf(registration)) || !held->held()) {
        held = nullptr;
        own.emplace(c, bookingOf(registration));
        if (!own->held())
            return TakeBack::Elsewhere;
    }
    if (registration::takeBackMjknRegistration(c, m_app.traits(), registration) ==
        registration::MjknTakeBackOutcome::Kept) {
        m_searchLeftovers = true;
        return TakeBack::Kept;
    }
    return TakeBack::Done;
}

void UnattendedCheckIn::retryTakeBack() {
    if (!m_pending)
        return;
    platform::Connection& c = m_app.connection();
    try {
        // Another machine on the booking: tried again once it is done.
        if (takeBackUnderClaim(*m_pending, nullptr) != TakeBack::Elsewhere)
            m_pending.reset();
        return;
    } catch (const std::exception& e) {
        // An outage is not the booking's: it waits for the server.
        if (connectionLost(e) || ++m_pendingTries < kMaxTries)
            return;
        // Given up: one log row, written under the booking's claim, and one
        // box; the booking stays as it is, left to the desks, and the machine
        // goes on with the others.
        const registration::MjknRegistration given = *std::exchange(m_pending, std::nullopt);
        const registration::MjknInboxFields& fields = given.fields;
        const BookingRef ref = bookingOf(given);
        try {
            if (logOnce(c, ref, registration::mjknGivenUpKind(),
                        registration::mjknLeftoverLogStatement(
                            c, ref.card, ref.day, fields.numbers.lbl_NoUrut)) == LogOnce::Elsewhere)
                m_searchLeftovers = true; // another machine is on it
        } catch (const std::exception&) {
            m_searchLeftovers = true; // not logged: found again as a leftover
        }
        m_app.dialogs().showMessage(QStringLiteral("Pendaftaran M-JKN %1 (%2) tidak dapat dibatalkan: ")
                                        .arg(fields.edt_nobpjsinbox, fields.numbers.lbl_NoUrut) +
                                    core::errorText(e));
    }
}

void UnattendedCheckIn::finishLeftovers() {
    if (!m_searchLeftovers)
        return;
    platform::Connection& c = m_app.connection();
    bool left = false;
    for (const QString& day : {m_screen.workingDate(), lbl_datebesok}) {
        for (const registration::MjknLeftover& leftover :
             registration::findMjknLeftovers(c, m_app.traits(), day)) {
            const BookingRef ref{leftover.card, day};
            if (m_givenUp.contains(ref.key()) || (m_pending && bookingOf(*m_pending) == ref))
                continue;
            BookingClaim claim(c, ref);
            if (!claim.held()) {
                left = true; // another machine is on it
                continue;
            }
            // Read again under the claim: another machine may have finished it,
            // or given it up for the day, between the search and the claim.
            if (registration::mjknLeftoverFinished(c, leftover) ||
                registration::mjknBookingGivenUp(c, leftover.card, day))
                continue;
            int& tries = m_leftoverTries[ref.key()];
            ++tries;
            // A visit that failed is tried again.
            QString reason = QStringLiteral("kunjungan tidak tersimpan");
            try {
                if (finishLeftover(leftover, claim))
                    continue;
            } catch (const std::exception& e) {
                // A lost connection is the cycle's to report; it is tried again.
                if (connectionLost(e))
                    throw;
                reason = core::errorText(e);
            }
            if (tries < kMaxTries)
                left = true;
            else
                giveUpLeftover(leftover, claim, reason);
        }
    }
    m_searchLeftovers = left;
}

// One log row, written under the leftover's claim, and one box; the booking
// is left to the desks.
void UnattendedCheckIn::giveUpLeftover(const registration::MjknLeftover& leftover, BookingClaim& claim,
                                       QString reason) {
    platform::Connection& c = m_app.connection();
    m_givenUp.insert(claim.booking().key());
    try {
        logOnce(c, claim.booking(), registration::mjknGivenUpKind(),
                registration::mjknLeftoverLogStatement(c, leftover.card, leftover.day, leftover.code),
                &claim);
    } catch (const std::exception& e) {
        reason += QStringLiteral("; ") + core::errorText(e);
    }
    claim.release();
    m_app.dialogs().showMessage(
        QStringLiteral("Pendaftaran M-JKN %1 (%2) tidak selesai: ").arg(leftover.card, leftover.code) +
        reason);
}

// True when nothing of the leftover is left half-done.
bool UnattendedCheckIn::finishLeftover(const registration::MjknLeftover& leftover, BookingClaim& claim) {
    booking.lbl_bpjs = leftover.card;
    Label17 = leftover.day;
    m_screen.setVisitDayFlag(leftover.day == m_screen.workingDate() ? QStringLiteral("0")
                                                                    : QStringLiteral("1"));
    if (!leftover.marked) {
        // The procedure's rows without the booking marked: taken back, and
        // the booking is registered afresh by a later cycle. Rows a desk has
        // acted on keep their ticket: the booking is marked with its code.
        const TakeBack takeBack =
            takeBackUnderClaim(registration::unmarkedLeftoverRegistration(leftover), &claim);
        if (takeBack != TakeBack::Kept)
            return takeBack == TakeBack::Done;
        markLeftoversBooking(leftover);
    }
    // The booking is registered: its visit is written now, as a cycle does.
    m_registration = {};
    Button12Click();
    Button13Click();
    Button14Click();
    return std::exchange(m_registration, {}).visitWritten;
}

// The booking of a leftover's rows marked with their code, from the booking
// and its patient as a cycle hands them to the booking inbox.
void UnattendedCheckIn::markLeftoversBooking(const registration::MjknLeftover& leftover) {
    platform::Connection& c = m_app.connection();
    booking.takeRow(c.execute(platform::sqlText(
        c,
        QStringLiteral("select id, no_bpjs, tgl_sms, tgl_kunjungan, unit_id, poli from finger_online where "
                       "id=\"%1\""),
        {leftover.bookingId})));
    Button12Click();
    registration::MjknInboxFields fields;
    fields.edt_noindexinbox = booking.lbl_bpjs_id;
    fields.edt_namapasieninbox = booking.lbl_bpjs_nama;
    fields.edt_nobpjsinbox = leftover.card;
    fields.edt_nohpinbox = QStringLiteral("0");
    fields.tgl_smsinbox = QDate::fromString(booking.lbl_bpjs_tgl_daftar.left(10), Qt::ISODate);
    fields.tgl_kunjunganinbox = QDate::fromString(leftover.day, Qt::ISODate);
    fields.lbl_poli = booking.lbl_bpjs_poli.toUpper();
    fields.lbl_bpjs_kode_poli = booking.lbl_bpjs_unit_id.toUpper();
    fields.numbers.lbl_NoUrut = leftover.code;
    fields.numbers.lbl_date = leftover.day;
    registration::MjknChain(c, m_app.traits(), m_app.clock()).markRowsBooking(fields);
}

} // namespace desk

// The machine's check-in: taking back a registration whose visit was not
// written, and finishing what an earlier cycle or run left half-done.
#include "core/App.h"
#include "core/ErrorText.h"
#include "desk/CheckInState.h"
#include "desk/ULayarClient.h"
#include "platform/db/Connection.h"
#include "platform/db/NamedLock.h"
#include "registration/MjknTakeBack.h"

#include <utility>

using namespace desk_checkin;

void TFLayarClient::visitAnswered(bool written) {
    CheckInState& state = checkInState();
    state.registration.visitWritten = written;
    if (!written && state.registration.registered)
        takeBackRegistration();
}

// A ticket a desk has acted on is kept: its visit is finished later. A
// take-back the server refuses waits silently for the next ticks.
void TFLayarClient::takeBackRegistration() {
    CheckInState& state = checkInState();
    const registration::MjknRegistration registration = std::exchange(state.registration, {});
    // A lost session took the claim with it, and a claim held would keep the
    // take-back from opening a new one.
    if (!app().connection().connected())
        state.claim.reset();
    try {
        if (registration::takeBackMjknRegistration(app().connection(), app().traits(), registration) ==
            registration::MjknTakeBackOutcome::Kept)
            state.searchLeftovers = true;
    } catch (const std::exception&) {
        state.pending = registration;
        state.pendingTries = 1;
    }
    // The visit's box follows; no claim waits on a person.
    state.claim.reset();
    Timer2->start();
}

void TFLayarClient::retryTakeBack() {
    CheckInState& state = checkInState();
    if (!state.pending)
        return;
    platform::Connection& c = app().connection();
    try {
        if (registration::takeBackMjknRegistration(c, app().traits(), *state.pending) ==
            registration::MjknTakeBackOutcome::Kept)
            state.searchLeftovers = true;
        state.pending.reset();
        return;
    } catch (const std::exception& e) {
        // An outage is not the booking's: it waits for the server.
        if (connectionLost(e) || ++state.pendingTries < kMaxTries)
            return;
        // Given up: one log row and one box; the booking stays as it is, left
        // to the desks, and the machine goes on with the others.
        const registration::MjknInboxFields fields = std::exchange(state.pending, std::nullopt)->fields;
        try {
            c.execute(registration::mjknLeftoverLogStatement(
                c, fields.edt_nobpjsinbox, fields.numbers.lbl_date, fields.numbers.lbl_NoUrut));
        } catch (const std::exception&) {
            state.searchLeftovers = true; // not logged: found again as a leftover
        }
        dialogs().showMessage(QStringLiteral("Pendaftaran M-JKN %1 (%2) tidak dapat dibatalkan: ")
                                  .arg(fields.edt_nobpjsinbox, fields.numbers.lbl_NoUrut) +
                              core::errorText(e));
    }
}

void TFLayarClient::finishLeftovers() {
    CheckInState& state = checkInState();
    if (!state.searchLeftovers)
        return;
    platform::Connection& c = app().connection();
    bool left = false;
    for (const QString& day : {lbl_date, lbl_datebesok}) {
        for (const registration::MjknLeftover& leftover :
             registration::findMjknLeftovers(c, app().traits(), day)) {
            const QString key = bookingKey(leftover.card, day);
            if (state.givenUp.contains(key) ||
                (state.pending && bookingKey(state.pending->fields.edt_nobpjsinbox,
                                             state.pending->fields.numbers.lbl_date) == key))
                continue;
            platform::NamedLock claim(c, kBookingClaim, key, 0);
            if (!claim.acquired()) {
                left = true; // another machine is on it
                continue;
            }
            int& tries = state.leftoverTries[key];
            ++tries;
            QString reason;
            bool retry = false;
            try {
                if (finishLeftover(leftover))
                    continue;
                // A visit that failed is tried again; an unmarked booking whose
                // ticket a desk has taken cannot be undone here.
                retry = leftover.marked;
                reason = leftover.marked ? QStringLiteral("kunjungan tidak tersimpan")
                                         : QStringLiteral("antrian sudah dilayani loket");
            } catch (const std::exception& e) {
                // A lost connection is the cycle's to report; it is tried again.
                if (connectionLost(e))
                    throw;
                retry = true;
                reason = core::errorText(e);
            }
            if (retry && tries < kMaxTries) {
                left = true;
                continue;
            }
            // Given up: one log row and one box; the booking is left to the desks.
            state.givenUp.insert(key);
            try {
                c.execute(registration::mjknLeftoverLogStatement(c, leftover.card, day, leftover.code));
            } catch (const std::exception& e) {
                reason += QStringLiteral("; ") + core::errorText(e);
            }
            claim.release();
            dialogs().showMessage(QStringLiteral("Pendaftaran M-JKN %1 (%2) tidak selesai: ")
                                      .arg(leftover.card, leftover.code) +
                                  reason);
        }
    }
    state.searchLeftovers = left;
}

// True when nothing of the leftover is left half-done.
bool TFLayarClient::finishLeftover(const registration::MjknLeftover& leftover) {
    CheckInState& state = checkInState();
    if (!leftover.marked) {
        // The procedure's rows without the booking marked: taken back, and
        // the booking is registered afresh by a later cycle.
        return registration::takeBackMjknRegistration(app().connection(), app().traits(),
                                                      registration::unmarkedLeftoverRegistration(leftover)) ==
               registration::MjknTakeBackOutcome::TakenBack;
    }
    // The booking is registered: its visit is written now, as a cycle does.
    lbl_bpjs = leftover.card;
    Label17 = leftover.day;
    Label16->setText(leftover.day == lbl_date ? QStringLiteral("0") : QStringLiteral("1"));
    state.registration = {};
    Button12Click();
    Button13Click();
    Button14Click();
    return std::exchange(state.registration, {}).visitWritten;
}

#pragma once

// Taking back a mobile booking's registration whose visit was not written,
// and finding what an earlier cycle or run of the machine left half-done.
//
// A take-back never touches a ticket a desk has acted on: its queue rows are
// locked first and compared with what the chain wrote, and a code with a call
// record of the day is kept, so that no code called or shown for one patient
// is issued to another.

#include "registration/MjknChain.h"

#include <QString>
#include <vector>

namespace registration {

MjknBookingState readMjknBookingState(platform::Connection& connection, const QString& card,
                                      const QString& day);

// The highest queue row id so far; rows written after it have higher ids.
QString lastQueueRowId(platform::Connection& connection);

// The queue rows of a card with a code on a day written after lastId, with their digests.
std::vector<MjknWrittenRow> readMjknWrittenRows(platform::Connection& connection, const QString& card,
                                                const QString& code, const QString& day,
                                                const QString& lastId);

// The statements that take back what the chain wrote: its queue rows by id,
// and for a registered booking its copy, its log row, and the marks it set,
// each put back to the value read before.
std::vector<QString> mjknUndoStatements(const platform::Connection& connection,
                                        const core::EditionTraits& traits,
                                        const MjknRegistration& registration);

enum class MjknTakeBackOutcome {
    TakenBack, // nothing of the registration is left; the booking is pending again
    Kept,      // a desk has acted on its ticket, or the booking has its visit: nothing was touched
};

// One transaction, the queue rows locked first. Throws when the server
// refuses or cannot be reached (then nothing was touched either).
MjknTakeBackOutcome takeBackMjknRegistration(platform::Connection& connection,
                                             const core::EditionTraits& traits,
                                             const MjknRegistration& registration);

// A booking whose queue rows the chain wrote on a day while it has no visit
// (none of its patient on its day at its clinic).
struct MjknLeftover {
    QString bookingId; // the booking the rows were written for
    QString card;
    QString day; // "yyyy-mm-dd"
    QString patientId;
    QString code;
    QString insurerCode; // the booking's insurer clinic code (its unit_id)
    // The booking is marked done: the copy, marks and log row were written
    // with the rows. Otherwise only the rows (the procedure committed them).
    bool marked = false;
    std::vector<MjknWrittenRow> rows;
};

// The day's leftovers, one per card, without those already logged as left.
// Rows are matched to their booking by card, day, clinic and code; rows
// without a marked booking count only where a procedure writes the rows.
std::vector<MjknLeftover> findMjknLeftovers(platform::Connection& connection,
                                            const core::EditionTraits& traits, const QString& day);

// The leftover's booking has its visit now: it is a leftover no more.
bool mjknLeftoverFinished(platform::Connection& connection, const MjknLeftover& leftover);

// The registration of a leftover whose booking is not marked: its rows only.
MjknRegistration unmarkedLeftoverRegistration(const MjknLeftover& leftover);

// A log row of the kind for the card's booking of the day is there already.
bool mjknBookingLogged(platform::Connection& connection, const QString& card, const QString& day,
                       const QString& kind);
// The card's booking of the day was given up (see mjknLeftoverLogStatement):
// no machine takes it again that day.
bool mjknBookingGivenUp(platform::Connection& connection, const QString& card, const QString& day);

// The log kind (keterangan) of a booking given up for the day.
QString mjknGivenUpKind();

// The log row of a booking the machine gave up finishing or taking back; a
// logged booking is left to the desks and not looked for again.
QString mjknLeftoverLogStatement(const platform::Connection& connection, const QString& card,
                                 const QString& day, const QString& code);

} // namespace registration

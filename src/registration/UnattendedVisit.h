#pragma once

// The visit of a checked-in mobile booking, registered without a user by the
// self-service machine's visit form: the visit and the rows that hang on it,
// for the booking's visit day or the next day. A step that fails after the
// visit was written leaves none of this registration's rows behind.

#include "platform/db/DatabaseError.h"
#include "platform/ui/Dialogs.h"
#include "registration/VisitWrites.h"

#include <QDate>
#include <QString>
#include <vector>

namespace platform {
class Connection;
struct Clock;
} // namespace platform

namespace core {
struct EditionTraits;
}

namespace registration {

// What a registration knows of its visit once the chain is over. Unknown:
// the answer was lost and the server stayed away longer than the look-up; the
// visit may be written, and nothing of the registration may be taken back.
enum class VisitOutcome { Written, NotWritten, Unknown };

// The visit's COMMIT was sent and its answer lost, and the look-up could not
// tell whether it was written.
class VisitOutcomeUnknown : public platform::DatabaseError {
public:
    using platform::DatabaseError::DatabaseError;
};

// What the form holds when its chain reaches the visit steps.
struct UnattendedVisitInput {
    VisitForm form;     // its tgl_smsinbox is not used: the dates are below
    QDate visitDate;    // tgl_kunjunganinbox: the booking's visit day
    QString dayFlag;    // caller screen's Label16: "0" the visit day, "1" the next day
    QString bookingDay; // caller screen's Label17 "yyyy-mm-dd" (the procedure's day)
};

// How the chain of one registration ended.
struct UnattendedVisitResult {
    // The steps ran to their end (a failed procedure call counts: it is only reported).
    bool completed = true;
    // lbl_visitsid: the id of the visit this registration wrote; empty when none.
    QString visitId;
    // The visit and its rows are in the database (committed, or written by the procedure).
    bool visitWritten = false;
    // Not known whether the visit is written (see VisitOutcome::Unknown).
    bool visitUnknown = false;
    // A message to show, empty when none; with pressKeluar the form closes after it.
    QString message;
    platform::MsgKind kind = platform::MsgKind::Plain;
    bool pressKeluar = false;
    // The statements that ran, in order, exactly as they ran.
    std::vector<QString> statements;
};

// ---------------------------------------------------------------------------
// Statements, every value escaped inside its quotes

// The stored procedure that writes an insured visit with its history, fee,
// insurance registration and laboratory request. `day` is the visit's date;
// `arrival` empty gives the server's now() as the arrival time.
QString visitProcedureCallStatement(const platform::Connection& connection, const VisitForm& form,
                                    const VisitLabels& labels, const QString& day, const QString& arrival);
// The history of the visit with this id; `arrival` empty: the server's now().
// Its arrival order counts the histories whose arrival begins with `day`.
QString unattendedHistoryStatement(const platform::Connection& connection, const QString& visitId,
                                   const QString& day, const QString& arrival, const QString& bayar);

// ---------------------------------------------------------------------------
// The registration

class UnattendedVisit {
public:
    UnattendedVisit(platform::Connection& connection, const core::EditionTraits& traits,
                    const platform::Clock& clock);

    // The fee flag, visit period, patient data and age ("error umur: ..."
    // returned when the age is unknown; the chain goes on).
    QString readInputs(const VisitForm& form, VisitLabels& labels) const;

    // The visit and its rows, by patient kind and day flag. The caller must
    // not have a transaction open.
    UnattendedVisitResult write(const UnattendedVisitInput& input, const VisitLabels& labels) const;

    // Seconds to wait for another desk's arrival-order lock of the day.
    int lockTimeoutSeconds = platform::kNamedLockWaitSeconds;

private:
    UnattendedVisitResult writeRows(const UnattendedVisitInput& input, const VisitLabels& labels) const;
    UnattendedVisitResult callProcedure(const UnattendedVisitInput& input, const VisitLabels& labels) const;
    QString nextDay() const;
    void undo(const QString& visitId, const QString& traceFile) const;

    platform::Connection& m_connection;
    const core::EditionTraits& m_traits;
    const platform::Clock& m_clock;
};

} // namespace registration

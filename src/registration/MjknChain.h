#pragma once

// Registration of a mobile-application (M-JKN) booking without a user: the
// booking inbox's hidden steps Button9 .. Button11 as plain logic.
//
// How it is driven. The check-in driver hands the booking inbox the
// booking's values and takes the chain's end back as a value:
//
//   registration::MjknChainEnd end = frm_RegInbox->runMobileChain(handOver);
//
// The inbox shows the values in its fields and runs the chain on them; the
// driver reloads the caller screen's lists and switches its timers when the
// chain ran to its last step, and shows the chain's message.
//
// The steps hold no dialog: the numbering lock is released and the rows are
// committed or rolled back before run() returns, so the message can wait for
// a person.

#include "registration/QueueNumbering.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace platform {
class Connection;
struct Clock;
} // namespace platform

namespace core {
struct EditionTraits;
}

namespace registration {

// The booking inbox's fields and hidden labels that the chain reads and writes.
struct MjknInboxFields {
    // Filled by the check-in driver before the chain starts.
    QString edt_noindexinbox;      // patients.id
    QString edt_namapasieninbox;   // patient name
    QString edt_namakkinbox;       // head of the family
    QString edt_nobpjsinbox;       // insurance card number
    QString edt_namajenispasien;   // patient type name
    QString edt_jeniskelamininbox; // sex id
    QString lbl_sex_id;            // sex id
    QDateTime tgl_lahirinbox;      // birth date; invalid when none is known
    QDate tgl_smsinbox;            // booking date
    QDate tgl_kunjunganinbox;      // visit date
    QString edt_nohpinbox;         // phone number ("0")
    QString lbl_poli;              // booked clinic's name, upper case
    QString lbl_bpjs_kode_poli;    // booked insurer clinic code, upper case

    // Filled by the clinic mapping step.
    QString edt_kodepoliinbox; // the clinic's id
    QString cb_namapoliinbox;  // the clinic's name (text of the combo box)

    // Filled by the numbering step; the desk row step pads lbl_NoUrut.
    QueueNumberLabels numbers;

    // Server date "yyyy-mm-dd", read when a stored procedure writes the rows.
    QString lbl_tanggalskrg;
};

// ---------------------------------------------------------------------------
// The chain's statements, values escaped for the connection

// Booking copy into finger_online_pasien (pesan "BPJS", no_apm "-").
QString mjknBookingCopyStatement(const platform::Connection& connection, const MjknInboxFields& fields);
// The clinic mapped to the insurer clinic code (lower-cased as a whole).
QString mjknClinicMappingStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                   const QString& insurerCode);
// Registration-desk row; the code in the labels must already be padded.
QString mjknDeskRowStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                             const MjknInboxFields& fields);
// The booking and its copy marked done with the padded code.
QString mjknBookingDoneStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                 const MjknInboxFields& fields);
// The booking rows the done marks would hit (all, and those still pending).
QString mjknBookingClaimStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                  const MjknInboxFields& fields);
QString mjknBookingCopyDoneStatement(const platform::Connection& connection, const MjknInboxFields& fields);
QString mjknBookingCopyMarkedStatement(const platform::Connection& connection, const MjknInboxFields& fields);
// Service-log row of the registration, "test" from the edition.
QString mjknRegistrationLogStatement(const platform::Connection& connection,
                                     const core::EditionTraits& traits, const MjknInboxFields& fields);
// Clinic row.
QString mjknClinicRowStatement(const platform::Connection& connection, const MjknInboxFields& fields);
// Pharmacy ("Obat") or cashier ("Kasir") row.
QString mjknCounterRowStatement(const platform::Connection& connection, const MjknInboxFields& fields,
                                const QString& unit);
// The stored procedure that writes all four queue rows; for a visit today the
// day argument is the server's now(), else the visit date.
QString mjknProcedureCallStatement(const platform::Connection& connection, const MjknInboxFields& fields,
                                   bool today);
// ---------------------------------------------------------------------------
// What a registration leaves, for taking it back or finishing it

// The marks (no_apm, flag) of one row of finger_online or finger_online_pasien.
struct MjknMarkedRow {
    QString id;
    QString no_apm;
    QString flag;
};

// What a registration of a card for a visit day finds before the chain runs:
// the marks of the card's bookings and booking copies of that day, and the
// server's time (the log row is written after it).
struct MjknBookingState {
    QString card;
    QString day; // "yyyy-mm-dd"
    QString since;
    std::vector<MjknMarkedRow> bookings;
    std::vector<MjknMarkedRow> copies;
};

// A queue row as the chain wrote it: its id and a digest of every column a
// desk may change, so that a take-back can tell a row nobody has touched.
struct MjknWrittenRow {
    QString id;
    QString digest;
};

// One registration of a mobile booking as the chain left it: all that a
// take-back reads, in one value the chain returns and the check-in keeps.
struct MjknRegistration {
    MjknInboxFields fields;           // as written: padded code, queue day
    MjknBookingState before;          // the booking's marks before the chain ran
    std::vector<MjknWrittenRow> rows; // its queue rows; empty when none were written
    // Queue rows written and the booking marked done.
    bool registered = false;
    // The booking's visit is in the database too.
    bool visitWritten = false;
};

// What the inbox does once the chain has returned.
struct MjknChainEnd {
    // The chain ran to its last step: refresh the caller screen's lists and
    // switch its booking timer timer_bpjs off. Otherwise the timers stay.
    bool completed = false;
    // Also switch the caller screen's booking poll Timer2 back on.
    bool startPollTimer = false;
    // A plain message to show (the queue-row procedure failed); empty: none.
    QString message;
    // The booking was deleted (by the booking service) while the chain ran:
    // nothing of this registration is left written.
    bool bookingGone = false;
    // What this run of the chain wrote.
    MjknRegistration registration;
};

// ---------------------------------------------------------------------------
// The chain

class MjknChain {
public:
    MjknChain(platform::Connection& connection, const core::EditionTraits& traits,
              const platform::Clock& clock);

    // The whole chain, from the booking copy to the cashier row. A failing
    // statement, a number that does not convert or a clinic for which no
    // queue number can be issued throws. The booking copy, queue rows,
    // booking marks and log row of this registration are all written or none
    // (where the stored procedure writes the rows, it commits them, and the
    // copy, marks and log row follow only when it succeeded). Ends early
    // (completed false, nothing written) when the mapped clinic has no kind
    // "0" or "1", or when its booking, read under the numbering lock, has
    // been registered by another machine meanwhile. A booking read pending
    // there and deleted before its marks are written ends it with bookingGone,
    // nothing of this registration written. The end's registration
    // holds what was written, for a take-back; when the procedure's rows are
    // written but the rest fails, the rows are taken back before the error is thrown.
    MjknChainEnd run(MjknInboxFields& fields);

    // The steps, in chain order; run() calls them. Called on their own, they
    // belong under one NumberingLock and one platform::Transaction begun after it.
    void copyBooking(const MjknInboxFields& fields);                             // Button9
    void mapClinic(MjknInboxFields& fields);                                     // Button8
    NumberingOutcome number(const NumberingLock& lock, MjknInboxFields& fields); // Button5
    void writeDeskRow(MjknInboxFields& fields);                                  // Button6
    void writeClinicRow(const MjknInboxFields& fields);                          // Button7
    void writePharmacyRow(const MjknInboxFields& fields);                        // Button10
    void writeCashierRow(const MjknInboxFields& fields);                         // Button11

    // Marks the booking of queue rows the procedure wrote (the code in the
    // labels, padded): its copy, marks and log row in one transaction, as the
    // chain writes them after the procedure.
    void markRowsBooking(const MjknInboxFields& fields);

private:
    MjknChainEnd runWithProcedure(MjknInboxFields& fields, MjknRegistration& registration);
    void markBookingDone(const MjknInboxFields& fields);
    void logRegistration(const MjknInboxFields& fields);
    bool registeredElsewhere(const MjknInboxFields& fields);
    MjknChainEnd completedEnd(MjknRegistration& registration) const;
    int lookUpWaitSeconds() const;
    std::optional<bool> rowsWrittenAfterLoss(const platform::SessionRef& lost, const MjknInboxFields& fields,
                                             const QString& lastRow);
    static MjknChainEnd lostCommitEnd(const platform::CommitUnknown& lost, std::optional<bool> written);

    platform::Connection& m_connection;
    const core::EditionTraits& m_traits;
    const platform::Clock& m_clock;
    // The booking was read pending under the numbering lock (registeredElsewhere).
    bool m_bookingRead = false;
};

} // namespace registration

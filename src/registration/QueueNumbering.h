#pragma once

#include "platform/db/NamedLock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace platform {
class Connection;
struct Clock;
struct ResultSet;
} // namespace platform

namespace core {
struct EditionTraits;
}

namespace registration {

// ---------------------------------------------------------------------------
// Letters and codes

// Rank of a clinic's mapping letter: "A" is 1 .. "Z" is 26; anything else has none.
std::optional<int> letterRank(const QString& letter);

// The letter patients see for a clinic of a kind ("1" sick, "0" healthy) and a
// letter rank: sick clinics A..O for the ranks 1..15, healthy clinics P..Y for
// 1..10. No letter outside these ranges or for any other kind; "Z" is never issued.
std::optional<QChar> queueLetter(const QString& kind, int rank);

// The code rule applied before queue rows are written: the letter followed by
// the number, zero-padded to three digits ("A5" -> "A005"). Numbers above 999
// keep all their digits ("A1000") so that codes stay distinct; a number below 1
// leaves the letter alone. Throws platform::ConversionError when the text after
// the letter is not an integer.
QString padQueueCode(const QString& code);

// The padded code of a letter and a number ("A", 5 -> "A005").
QString queueCode(QChar letter, int number);

// ---------------------------------------------------------------------------
// Serialising the numbering of several desks

// Holds the server's named lock over the queue numbering of one day of one
// database, so that no two desks (or two programs using this lock) read the
// same highest number. Take it before reading the highest numbers and keep it
// until the rows that use them are inserted and committed; numbers are then
// never issued twice within a day.
//
// Never keep it while a message box or any other dialog waits for a person:
// every other desk that registers for the day waits for it meanwhile. Scope it
// so that it ends before the handler reports anything (an exception unwinds it
// before the handler's message is shown). When the inserts run in a
// platform::Transaction, take this lock before the transaction starts, so that
// the transaction's first read already sees the other desks' rows.
class NumberingLock {
public:
    // Waits up to timeoutSeconds for the lock; throws platform::DatabaseError
    // when another desk keeps it longer or the server refuses.
    NumberingLock(platform::Connection& connection, const QString& date,
                  int timeoutSeconds = platform::kNamedLockWaitSeconds);
    NumberingLock(const NumberingLock&) = delete;
    NumberingLock& operator=(const NumberingLock&) = delete;

    // Releases the lock early; the destructor then does nothing.
    void release() { m_lock.release(); }

    bool held() const { return m_lock.acquired(); }
    const QString& date() const { return m_date; }
    // The server-side lock name (for diagnostics: IS_USED_LOCK).
    const QString& name() const { return m_lock.name(); }
    const platform::Connection& connection() const { return m_lock.connection(); }

private:
    QString m_date;
    platform::NamedLock m_lock;
};

// ---------------------------------------------------------------------------
// The numbering statements

// How the clinic's kind ("1" sick, "0" healthy) is found from its name.
enum class KindQuery {
    ClinicId,    // mapping joined to units on kdPoli_puskesmas
    QueueId,     // mapping left-joined to units on kdPoliAntrian
    CounterName, // mapping joined to units_antrian on the clinic name
};

// The letter of the clinic's mapping row, found by its name (case kept).
QString rankStatement(const platform::Connection& connection, const QString& clinic);
// The day's highest registration-desk number and the desk's waiting count (lower-cased).
QString deskNumberStatement(const platform::Connection& connection, const QString& date);
// The clinic's kind (lower-cased).
QString kindStatement(const platform::Connection& connection, KindQuery query, const QString& clinic);
// The clinic's highest number of the day, its waiting count and the code it
// called last (lower-cased).
QString clinicNumberStatement(const platform::Connection& connection, const QString& clinic,
                              const QString& date);

// ---------------------------------------------------------------------------
// The numbering step

// The registration forms and the mobile-booking chain number a patient with
// the same step; they differ in how they find the clinic's kind and in trace files.
enum class NumberingForm { RegInbox, RegInputSimpus, RegInputAntrian, MobileChain };

// The hidden labels of a registration form that the numbering step fills.
// They keep their texts between registrations made with the same form.
struct QueueNumberLabels {
    QString lbl_date;            // working date "yyyy-mm-dd"
    QString lbl_nomerurut;       // letter rank "1".."26" of the clinic
    QString lbl_polisakit;       // "1" sick, "0" healthy, "" unknown
    QString lbl_NoUrutLoket;     // registration-desk number
    QString lbl_kode;            // clinic number
    QString lbl_NoUrut;          // clinic queue code, unpadded ("A5") until the code rule runs
    QString lbl_antreanterakhir; // code called last at the clinic today
    QString lbl_nungguantrian;   // clinic's waiting count (mobile-booking chain only)
    QString lbl_tahun;           // age in completed years
};

// What the form reads from its fields for the step.
struct NumberingInput {
    QDate visitDate; // tgl_kunjunganinbox
    QDateTime birth; // tgl_lahirinbox; invalid when there is no birth date
    QString clinic;  // text of cb_namapoliinbox
    // Editions that derive the letter rank otherwise put it here; it then
    // takes the place of the look-up of the clinic's mapping letter.
    std::optional<QString> rank;
};

// What the step leaves to the rest of the chain.
struct NumberingOutcome {
    // The clinic's kind is "0" or "1": the steps that write the registration
    // and clinic rows follow.
    bool kindKnown = false;
    // The step issued a clinic number and code in this run. Without it the
    // labels still hold the previous registration's code.
    bool clinicNumberIssued = false;
};

// Throws a platform::AppError naming the clinic when the step issued no clinic
// number, so that no queue row is written with the previous registration's code.
void requireClinicNumber(const NumberingOutcome& outcome, const QString& clinic);

class QueueNumbering {
public:
    QueueNumbering(platform::Connection& connection, const core::EditionTraits& traits, NumberingForm form);

    struct DeskNumber {
        int next = 1;    // the day's highest desk number plus one
        int waiting = 0; // desk rows of the day still waiting
    };
    struct ClinicNumber {
        int next = 1;       // the clinic's highest number of the day plus one
        int waiting = 0;    // clinic rows of the day still waiting
        QString lastCalled; // code called last at the clinic today; "" when none
    };

    // The clinic's mapping letter; "" when it has no mapping row.
    QString mappingLetter(const QString& clinic) const;
    DeskNumber nextDeskNumber(const QString& date) const;
    // "1", "0" or whatever the mapping holds; "" when the clinic has no kind row.
    QString clinicKind(const QString& clinic) const;
    ClinicNumber nextClinicNumber(const QString& clinic, const QString& date) const;

    // The numbering step of the registration chain: fills the labels from the
    // input, the clock and the queue rows of the day. The caller holds the
    // numbering lock of the visit date from here until the registration and
    // clinic rows are inserted. A failing statement or a number that is no
    // integer throws; the labels set until then keep their new texts.
    NumberingOutcome number(const NumberingLock& lock, const NumberingInput& input,
                            const platform::Clock& clock, QueueNumberLabels& labels) const;

    KindQuery kindQuery() const { return m_kindQuery; }

private:
    platform::ResultSet runClinicQuery(const QString& clinic, const QString& date, bool traceHealthy) const;

    platform::Connection& m_connection;
    NumberingForm m_form;
    KindQuery m_kindQuery;
    bool m_traces;
};

} // namespace registration

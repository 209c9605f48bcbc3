#pragma once

#include "platform/db/NamedLock.h"
#include "platform/sys/Environment.h"
#include "registration/PatientAge.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

namespace platform {
class Connection;
}

namespace registration {

// ---------------------------------------------------------------------------
// What a registration form holds when it registers the visit

// The form's fields the visit rows are written from.
struct VisitForm {
    QString edt_noindexinbox;    // the patient's index number (patients.id)
    QDate tgl_smsinbox;          // registration date: the visit's date
    QDateTime tgl_lahirinbox;    // birth date; invalid when none is known
    QString edt_namapasieninbox; // patient name
    QString edt_namakkinbox;     // head of the family
    QString edt_nobpjsinbox;     // insurance card number
    QString edt_kodepoliinbox;   // units.id of the destination clinic
    QString cb_namapoliinbox;    // name of the destination clinic
    bool CheckBox1 = true;       // ticked ("Umum"): general patient; else insured ("BPJS")
    QString edt_namapetugas;     // workers.id of the registering staff member
    QString edt_statuspasien;    // groupvisits.id
    QString edt_jenispuskesmas;  // poschecks.id
    QString edt_jenistindakan;   // actions.id
    QString edt_pengirim;        // consignors.id
    QString edt_jeniskunjungan = QStringLiteral("1"); // "1" sick visit, "0" healthy visit
    QString edt_polibpjs;                             // the insurer's clinic code
    QString lbl_ppk_cocok = QStringLiteral("0");
    QString lbl_education_id; // stays empty: the visit carries no education

    bool insured() const { return !CheckBox1; }
};

// The hidden labels the look-up steps fill and the inserts read. A form keeps
// them between registrations; each registration overwrites them step by step.
struct VisitLabels {
    QString lbl_bayar; // healthcenters.bayar

    // Week (ISO 8601), month and year of the workstation's date.
    QString lbl_minggu;
    QString lbl_bulannya;
    QString lbl_tahunnya;

    // The patient's master data.
    QString lbl_alamat;
    QString lbl_village_id;
    QString lbl_orchard_id;
    QString lbl_typepatient_id;
    QString lbl_sex_id;
    QString lbl_work_id;
    QString lbl_gakin;
    QString lbl_nik;

    AgeLabels age;
};

// The destination clinic is the laboratory: its name is exactly "LABORAT" or "LAB".
bool isLaboratoryClinic(const QString& clinic);

// ---------------------------------------------------------------------------
// The look-up steps (they read only)

// The health centre's fee flag (first healthcenters row) into lbl_bayar; empty
// when there is no health centre row.
void readHealthCentreFee(platform::Connection& connection, VisitLabels& labels);

// Week of the year (ISO 8601, two digits), month (two digits) and calendar
// year of the workstation's date. The year is that of the date, not of its week.
void fillVisitPeriod(const QDate& today, VisitLabels& labels);

// The patient's master data. A patient that does not exist or has no birth
// date ("0000-00-00") empties the eight labels.
void readPatientMasterData(platform::Connection& connection, const QString& patientId, VisitLabels& labels);

// ---------------------------------------------------------------------------
// The statements

// The visits insert: 28 values, or 30 for an insured patient (the insurer's
// clinic code and ppk_cocok), every value escaped inside single quotes.
QString visitInsertStatement(const platform::Connection& connection, const VisitForm& form,
                             const VisitLabels& labels);

// The rows that hang on a visit, each attached to the visit by its id.
// `arrival` is the history's arrival time "yyyy-mm-dd hh:mm:ss" (or a bare
// date); its arrival order is one more than the highest of the histories
// that arrived on the same day.
QString historyInsertStatement(const platform::Connection& connection, const QString& visitId,
                               const QString& arrival, const QString& bayar);
QString expenseInsertStatement(const platform::Connection& connection, const QString& visitId);
QString insuranceRegistrationStatement(const platform::Connection& connection, const QString& visitId);
QString laboratoryInsertStatement(const platform::Connection& connection, const QString& visitId);

// ---------------------------------------------------------------------------
// The registration of a visit

enum class VisitStep { Visit, History, Expense, InsuranceRegistration, Laboratory };

struct WrittenVisit {
    qulonglong visitId = 0; // visits.id of the new visit
    QString arrival;        // histories.waktu_datang, server time
    struct Statement {
        VisitStep step;
        QString text; // exactly as it ran
    };
    // The inserts that ran, in order.
    std::vector<Statement> statements;

    // The statement of a step; empty when the step did not run.
    QString statement(VisitStep step) const;
};

// Serialises the arrival order of a day's histories between desks. Take it
// before the registration's transaction starts and keep it until that has
// ended, so that the next desk's history insert sees this one's row. Throws
// platform::DatabaseError when another desk keeps it past the time-out.
class ArrivalOrderLock {
public:
    ArrivalOrderLock(platform::Connection& connection, const QString& date, int timeoutSeconds);

private:
    platform::NamedLock m_lock;
};

// The visit steps of a registration form, one implementation for every form.
class VisitWrites {
public:
    VisitWrites(platform::Connection& connection, const platform::Clock& clock);

    // The look-up steps, in the chain's order: the fee flag, the visit period
    // and the patient's master data, then the age and age group. Returns the
    // age step's message to show ("error is: ..."), empty when the age is
    // known; the chain goes on either way.
    QString readInputs(const VisitForm& form, VisitLabels& labels) const;

    // The inserts: the visit, its history and fee, the insurance registration
    // of an insured patient and the laboratory request of a laboratory visit.
    // They stand or fall together (one transaction), every satellite row carries
    // the new visit's id, and the arrival order is taken under a server lock of
    // the arrival's day so that two desks never get the same one. A
    // failure throws platform::DatabaseError and leaves nothing written.
    // The caller must not have a transaction open (starting one commits it).
    WrittenVisit write(const VisitForm& form, const VisitLabels& labels) const;

    // The server's time "yyyy-mm-dd hh:mm:ss": the arrival of a visit written now.
    QString arrivalTime() const;
    // The inserts of write() inside the caller's open transaction; the caller
    // holds the ArrivalOrderLock of the arrival's day from before that
    // transaction began until it has ended.
    WrittenVisit writeInTransaction(const VisitForm& form, const VisitLabels& labels,
                                    const QString& arrival) const;

    // Seconds write() waits for another desk's arrival-order lock.
    int lockTimeoutSeconds = platform::kNamedLockWaitSeconds;

private:
    platform::Connection& m_connection;
    platform::Clock m_clock;
};

} // namespace registration

#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace platform {
class Connection;
}

namespace core {

struct EditionTraits;

// The caller screen's values that a call or a skip puts into its statements.
struct CallValues {
    QString code;     // DisplayNomor: code of the ticket being called
    QString no;       // EDPilihNo: its queue number
    QString unit;     // Edit4: unit name of this desk's queue rows
    QString counter;  // Edit1: counter id of this desk
    QString tv;       // edt_tv: display number
    QString date;     // lbl_date: working date
    QString point;    // ComboBox1: service-point name
    QString index;    // lbl_NoIndexPasien
    QString name;     // lbl_NamaPasien
    QString staff;    // cbb1
    QString position; // lbl_jabatan
    QString lastCode; // lbl_kodelaporan: code last called at the cashier
};

// What the counter's display-board row shows beside the number.
enum class BoardText {
    PointAndName,    // "<point> - <name>"
    PharmacyAndName, // "Obat - <name>"
    PharmacyTight,   // "Obat- <name>"
};

// Which statements a call runs: the clinic branch (also the registration
// desks), the pharmacy's or the cashier's.
enum class CallBranch { Clinic, Pharmacy, Cashier };

// The statements of calling and skipping a ticket, built for one edition
// with every value escaped. Names follow the statements they build; the
// state flag `start` is true in the start-up state ("0").
class CallStatements {
public:
    CallStatements(const platform::Connection& connection, const EditionTraits& traits, CallValues values);

    const CallValues& values() const { return m_v; }

    QString uClinic(bool start) const;      // U-clinic-0 / U-clinic-1 of the edition
    QString uDeskCallFlag() const;          // marks the ticket's registration row as called
    QString uPharmacyRow() const;           // U-pharmacy-row
    QString uCashierRow() const;            // U-cashier-row
    QString uPharmacy(bool start) const;    // U-pharmacy-0 / U-pharmacy-1
    QString uCashier() const;               // U-cashier
    QString uCashierPharmacy() const;       // U-cashier-pharmacy
    QString qClinicCode() const;            // Q-clinic-code
    QString iCallClinic() const;            // I-call-clinic
    QString iCallPharmacy() const;          // I-call-pharmacy
    QString iCallCashier() const;           // I-call-cashier
    QString uDisplay(BoardText text) const; // U-display
    QString iLog() const;                   // I-log
    QString dLog() const;                   // D-log
    QString uLogFinish() const;             // U-log-finish
    QString qLogCount() const;              // Q-log-count
    QString uSkipClinic(bool start) const;  // the skip's clinic-row update
    QString uSkipPharmacyRow() const;       // the skip's pharmacy-row update, whatever its status
    // The ids of every queue row of the ticket's code on the day (all
    // service points of the ticket) and of the rows the branch's call marks,
    // read without locks before the call's transaction: on tables without
    // the site's indexes a locking read would lock, or wait for, every row
    // of the table on its way.
    QString qTicketRowIds(CallBranch branch) const;
    // Locks, until the call's transaction ends, the rows of those ids by
    // their primary key, in one order: whatever kind of counter calls or
    // skips a ticket takes its rows this way first, so none waits for another's.
    QString qLockRows(const QStringList& ids) const;
    // Reads and locks, among those ids, the rows of this desk that the
    // branch's call marks (U-clinic, U-pharmacy or U-cashier), with the
    // status that call sets, as "status".
    QString qLockTicket(CallBranch branch, const QStringList& ids) const;
    // The last call record of the ticket at this desk's unit on the day: id, UnitID.
    QString qLastCall() const;

private:
    QString callInsert(const QString& source, const QString& condition) const;
    QString lower(const QString& templ, std::initializer_list<QString> values) const;
    QString keep(const QString& templ, std::initializer_list<QString> values) const;

    const platform::Connection& m_connection;
    const EditionTraits& m_traits;
    CallValues m_v;
};

// The isolation level a call's transaction is run at where the server allows
// it (set before the transaction starts).
inline const QString kSetReadCommitted = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
// Whether the session may run a call at READ COMMITTED: a server that writes
// its binary log as statements refuses writes at that level, and there a call
// keeps the session's own level.
bool readCommittedAllowed(platform::Connection& connection);

// Next-ticket step: N1 marks the called ticket's clinic row as called at
// registration, N2 finds the lowest waiting ticket of the unit, N3 reads the
// code of a queue number.
QString n1MarkCalledAtRegistration(const platform::Connection& connection, const QString& clinicCode,
                                   const QString& date, const QString& clinic);
QString n2NextWaiting(const platform::Connection& connection, const QString& unit, const QString& date);
QString n3CodeOfNumber(const platform::Connection& connection, const QString& number, const QString& unit,
                       const QString& date);

} // namespace core

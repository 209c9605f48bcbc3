#pragma once

#include <QString>

namespace platform {
class Connection;
}

namespace registration {

// The constant texts of the queue rows (the forms' hidden labels).
inline const QString kDeskUnit = QStringLiteral("Pendaftaran");
inline const QString kWaiting = QStringLiteral("Belum");
inline const QString kPharmacyUnit = QStringLiteral("Obat");
inline const QString kCashierUnit = QStringLiteral("Kasir");

// What the rows of one registration carry, taken from the form's fields and
// the numbering labels.
struct QueueRowValues {
    QString code;          // lbl_NoUrut, already padded ("A005")
    QString clinicNumber;  // lbl_kode
    QString deskNumber;    // lbl_NoUrutLoket
    QString clinic;        // cb_namapoliinbox
    QString date;          // lbl_date, "yyyy-mm-dd"
    QString patientId;     // edt_noindexinbox
    QString name;          // edt_namapasieninbox, without the origin prefix
    QString patientType;   // edt_namajenispasien
    QString years;         // lbl_tahun
    QString card;          // edt_nobpjsinbox
    QString bookingClinic; // lbl_poli: the clinic as the booking names it
    QString bookingNumber; // the booking list's lbl_no_online
};

// How a form (and edition) writes the rows.
struct QueueRowOptions {
    // Put in front of the patient's name in every row: "(Online) ", "(OnsiteUlang) ".
    QString namePrefix;
    // The clinic step also logs the registration in finger_laporan with this
    // origin ("Online"); empty: no log row.
    QString registrationOrigin;
    // The booking marked done must have this channel status; empty: any status.
    QString bookingStatus = QStringLiteral("1");
    // The desk-row insert is saved to this trace file after it ran; empty: none.
    QString deskRowTraceFile;
};

// ---------------------------------------------------------------------------
// The statements, every value escaped inside its double quotes

struct BookingCopy {
    QString patientId;                         // edt_noindexinbox
    QString card;                              // edt_nobpjsinbox
    QString name;                              // edt_namapasieninbox
    QString phone;                             // edt_nohpinbox
    QString smsDate;                           // tgl_smsinbox, "yyyy-mm-dd"
    QString visitDate;                         // tgl_kunjunganinbox, "yyyy-mm-dd"
    QString clinicId;                          // edt_kodepoliinbox
    QString bookingNumber;                     // the booking list's lbl_no_online
    QString bookingClinic;                     // lbl_poli
    QString source = QStringLiteral("Online"); // pesan: where the booking came from
};

QString bookingCopyStatement(const platform::Connection& connection, const BookingCopy& copy);
QString deskRowStatement(const platform::Connection& connection, const QueueRowValues& values,
                         const QString& namePrefix);
QString bookingDoneStatement(const platform::Connection& connection, const QueueRowValues& values,
                             const QString& bookingStatus);
QString bookingCopyDoneStatement(const platform::Connection& connection, const QueueRowValues& values);
QString registrationLogStatement(const platform::Connection& connection, const QueueRowValues& values,
                                 const QString& origin);
QString clinicRowStatement(const platform::Connection& connection, const QueueRowValues& values,
                           const QString& namePrefix);
// The pharmacy ("Obat") or cashier ("Kasir") row.
QString counterRowStatement(const platform::Connection& connection, const QueueRowValues& values,
                            const QString& namePrefix, const QString& unit);

// ---------------------------------------------------------------------------
// The writes

// The booking inbox's copy of the booking it registers; saved to traceFile
// (when one is named) before it runs.
void writeBookingCopy(platform::Connection& connection, const BookingCopy& copy, const QString& traceFile);

// The four queue rows of a registration and the marks on its booking, written
// in the order desk row, booking marks, (log row,) clinic row, pharmacy row,
// cashier row. Each step throws platform::DatabaseError when a statement fails.
class QueueRowWrites {
public:
    QueueRowWrites(platform::Connection& connection, QueueRowOptions options);

    void writeDeskRow(const QueueRowValues& values) const;   // with the booking marks
    void writeClinicRow(const QueueRowValues& values) const; // with the log row, if any
    void writePharmacyRow(const QueueRowValues& values) const;
    void writeCashierRow(const QueueRowValues& values) const;

    // All of the above in one transaction: the rows of a registration stand
    // or fall together. The caller holds the numbering lock that issued the
    // numbers and has no transaction open.
    void writeAll(const QueueRowValues& values) const;
    // The same four steps inside the caller's open transaction.
    void writeAllInTransaction(const QueueRowValues& values) const;

    const QueueRowOptions& options() const { return m_options; }

private:
    platform::Connection& m_connection;
    QueueRowOptions m_options;
};

} // namespace registration

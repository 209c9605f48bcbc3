/*
 * Builds the SQL texts that put one registration into the queue tables, and runs them on a single
 * connection. Each statement function fills a fixed template through platform::sqlText with the
 * row values and the constant unit and status texts, so one value often fills several columns.
 * QueueRowWrites keeps a form's options and runs the steps in a fixed order: desk row, booking
 * marks, optional log row, clinic row, pharmacy row, cashier row. writeAll wraps these steps in
 * its own transaction, and writeAllInTransaction relies on one the caller has open.
 * writeBookingCopy stands apart and writes the inbox's copy of a booking.
 */
#include "registration/QueueRowWrites.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"

namespace registration {

namespace {

// The columns the clinic, pharmacy and cashier rows share after `poli`.
QString prefixed(const QString& prefix, const QString& name) {
    // An empty prefix leaves the name unchanged; "(Online) " and "Budi" give "(Online) Budi".
    return prefix + name;
}

} // namespace

// ---------------------------------------------------------------------------
// The statements

QString bookingCopyStatement(const platform::Connection& connection, const BookingCopy& copy) {
    // The copy's source goes into pesan, its booking number into no_apm and the booking's clinic
    // name into poli.
    return platform::sqlText(
        connection,
        QStringLiteral(
            "INSERT INTO finger_online_pasien "
            "(patient_id,no_bpjs,nama,no_hp,tgl_sms,tgl_kunjungan,unit_id,pesan,no_apm,poli)VALUES("
            "\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"%7\",\"%8\",\"%9\",\"%10\")"),
        {copy.patientId, copy.card, copy.name, copy.phone, copy.smsDate, copy.visitDate, copy.clinicId,
         copy.source, copy.bookingNumber, copy.bookingClinic});
}

QString deskRowStatement(const platform::Connection& connection, const QueueRowValues& v,
                         const QString& namePrefix) {
    // Placeholders repeat: the padded code fills kode_poli and kode, and the desk number fills
    // NoIndex and NoUrut. kWaiting fills status, kasir, obat and printer, and kDeskUnit fills
    // unitid and poli_rujukan. So desk number 7 with code "A005" gives NoIndex 7, NoUrut 7 and
    // kode "A005".
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_unit (kode_poli,poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,"
            "status,NoUrut,kode,kasir,obat,jenispasien,umur,nokartu,printer,poli_rujukan) values ("
            "\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"%7\",\"%8\",\"%3\",\"%1\",\"%8\",\"%8\","
            "\"%9\",\"%10\",\"%11\",\"%8\",\"%7\")"),
        {v.code, v.clinic, v.deskNumber, v.patientId, prefixed(namePrefix, v.name), v.date, kDeskUnit,
         kWaiting, v.patientType, v.years, v.card});
}

QString bookingDoneStatement(const platform::Connection& connection, const QueueRowValues& v,
                             const QString& bookingStatus) {
    // An empty status drops the status condition, so a booking with any status that matches the
    // number, date and clinic is marked.
    if (bookingStatus.isEmpty())
        return platform::sqlText(connection,
                                 QStringLiteral("update finger_online set no_apm=\"%1\",flag=\"sudah\" where "
                                                "antrian=\"%2\" and tgl_kunjungan=\"%3\" and poli=\"%4\" "),
                                 {v.code, v.bookingNumber, v.date, v.bookingClinic});
    // With a status such as "1", only the booking of that channel status gets the padded code in
    // no_apm and the flag "sudah".
    return platform::sqlText(
        connection,
        QStringLiteral("update finger_online set no_apm=\"%1\",flag=\"sudah\"  where antrian=\"%2\" and "
                       "status=\"%5\" and tgl_kunjungan=\"%3\" and poli=\"%4\" "),
        {v.code, v.bookingNumber, v.date, v.bookingClinic, bookingStatus});
}

// The inbox copy is matched on the same number, date and clinic, with no status condition.
QString bookingCopyDoneStatement(const platform::Connection& connection, const QueueRowValues& v) {
    return platform::sqlText(
        connection,
        QStringLiteral("update finger_online_pasien set no_apm=\"%1\",flag=\"sudah\"  where "
                       "antrian=\"%2\" and tgl_kunjungan=\"%3\" and poli=\"%4\" "),
        {v.code, v.bookingNumber, v.date, v.bookingClinic});
}

QString registrationLogStatement(const platform::Connection& connection, const QueueRowValues& v,
                                 const QString& origin) {
    // The time comes from the server's now(), not from the desk's clock.
    return platform::sqlText(
        connection,
        QStringLiteral("insert into finger_laporan (nama,kode,idpasien,tanggal,test) values "
                       "(\"Daftar\",\"%1\",\"%2\",now(),\"%3\")"),
        {v.code, v.patientId, origin});
}

QString clinicRowStatement(const platform::Connection& connection, const QueueRowValues& v,
                           const QString& namePrefix) {
    // The clinic name fills poli, unitid and poli_rujukan, and the padded code fills NoIndex and
    // kode. NoUrut gets the clinic number, not the desk number.
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_unit (poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
            "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu,printer,poli_rujukan) values ("
            "\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%1\",\"%6\",\"%7\",\"%2\",\"%6\",\"%6\",\"%8\","
            "\"%9\",\"%10\",\"%6\",\"%1\")"),
        {v.clinic, v.code, v.patientId, prefixed(namePrefix, v.name), v.date, kWaiting, v.clinicNumber,
         v.patientType, v.years, v.card});
}

QString counterRowStatement(const platform::Connection& connection, const QueueRowValues& v,
                            const QString& namePrefix, const QString& unit) {
    // The unit ("Obat" or "Kasir") goes in unitid, and NoUrut takes the desk number. Unlike the
    // desk and clinic rows, these rows set neither printer nor poli_rujukan.
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_unit (poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
            "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu) values ("
            "\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\",\"%7\",\"%8\",\"%2\",\"%7\",\"%7\",\"%9\","
            "\"%10\",\"%11\")"),
        {v.clinic, v.code, v.patientId, prefixed(namePrefix, v.name), v.date, unit, kWaiting, v.deskNumber,
         v.patientType, v.years, v.card});
}

// ---------------------------------------------------------------------------
// The writes

void writeBookingCopy(platform::Connection& connection, const BookingCopy& copy, const QString& traceFile) {
    const QString sql = bookingCopyStatement(connection, copy);
    // The statement is traced before it runs, so the trace file exists even when the insert then
    // throws.
    if (!traceFile.isEmpty())
        platform::writeTraceFile(traceFile, sql);
    connection.execute(sql);
}

QueueRowWrites::QueueRowWrites(platform::Connection& connection, QueueRowOptions options)
    : m_connection(connection), m_options(std::move(options)) {}

void QueueRowWrites::writeDeskRow(const QueueRowValues& values) const {
    const QString sql = deskRowStatement(m_connection, values, m_options.namePrefix);
    // The desk row is traced only after the insert returns, so a failing insert leaves no trace.
    m_connection.execute(sql);
    if (!m_options.deskRowTraceFile.isEmpty())
        platform::writeTraceFile(m_options.deskRowTraceFile, sql);
    // Without a booking there is nothing to mark: an empty (or blank) number
    // would match every booking copy of the day, which are written without one.
    if (values.bookingNumber.trimmed().isEmpty())
        return;
    // The status-filtered booking mark runs first, then the mark on the inbox copy; both use the
    // same padded code.
    m_connection.execute(bookingDoneStatement(m_connection, values, m_options.bookingStatus));
    m_connection.execute(bookingCopyDoneStatement(m_connection, values));
}

void QueueRowWrites::writeClinicRow(const QueueRowValues& values) const {
    // The log row is written before the clinic row; an empty origin skips it.
    if (!m_options.registrationOrigin.isEmpty())
        m_connection.execute(registrationLogStatement(m_connection, values, m_options.registrationOrigin));
    m_connection.execute(clinicRowStatement(m_connection, values, m_options.namePrefix));
}

void QueueRowWrites::writePharmacyRow(const QueueRowValues& values) const {
    m_connection.execute(counterRowStatement(m_connection, values, m_options.namePrefix, kPharmacyUnit));
}

void QueueRowWrites::writeCashierRow(const QueueRowValues& values) const {
    m_connection.execute(counterRowStatement(m_connection, values, m_options.namePrefix, kCashierUnit));
}

void QueueRowWrites::writeAll(const QueueRowValues& values) const {
    // commit is reached only when all four steps return; a throw from any of them leaves the
    // transaction uncommitted.
    platform::Transaction transaction(m_connection);
    writeAllInTransaction(values);
    transaction.commit();
}

void QueueRowWrites::writeAllInTransaction(const QueueRowValues& values) const {
    // The desk row runs first, so its booking marks come before the clinic, pharmacy and cashier
    // rows.
    writeDeskRow(values);
    writeClinicRow(values);
    writePharmacyRow(values);
    writeCashierRow(values);
}

} // namespace registration

/*
 * Builds the statements and look-ups of a visit registration, and writes a desk visit with its
 * rows. readInputs fills VisitLabels from the health centre, the clock and the patient row. write
 * then takes the server's arrival time, holds that day's arrival-order lock, and runs
 * writeInTransaction inside one transaction. The visit insert comes first, and every later insert
 * selects by its new id: history, expense and, by case, insurance registration and laboratory. The
 * statement builders are shared with the unattended registration, and each statement that ran is
 * kept in the WrittenVisit under its step.
 */
#include "registration/VisitWrites.h"
#include "core/DayFilter.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NamedLock.h"
#include "platform/db/Sql.h"

#include <QStringList>

namespace registration {

namespace {

// Returns what the result's first row holds in the given column.
QString firstValue(const platform::ResultSet& result, const QString& column) {
    return result.firstValue(column);
}

QString dayText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Pads to two digits: 3 gives "03", and 12 stays "12".
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

// 28 columns. The insured statement appends bpjs_polyclinic_kdPoli and ppk_cocok to reach 30, and
// these are the counts that visitInsertStatement's placeholders match.
const QString kVisitColumns = QStringLiteral(
    "insert into visits(patient_id,tanggal,poscheck_id,entry_id,nama_kk,nama,work_id,alamat,orchard_id,"
    "village_id,harilahir,bulanlahir,umur,groupage_id,groupvisit_id,typepatient_id,action_id,consignor_id,"
    "sex_id,unit_id,no_kartu,NIK,minggunya,bulannya,tahunnya, kunj_sakit,education_id,gakin");

} // namespace

ArrivalOrderLock::ArrivalOrderLock(platform::Connection& connection, const QString& date, int timeoutSeconds)
    : m_lock(connection, QStringLiteral("visit-arrival"), date, timeoutSeconds) {
    // If another desk keeps the day's lock past timeoutSeconds, the constructor throws, so no lock
    // object exists without the lock held; the message asks the user to save again.
    if (!m_lock.acquired())
        throw platform::DatabaseError(
            QStringLiteral("Kunjungan tanggal %1 sedang disimpan oleh loket lain, silahkan simpan ulang")
                .arg(date));
}

bool isLaboratoryClinic(const QString& clinic) {
    // An exact, case-sensitive match: only "LABORAT" or "LAB".
    return clinic == QStringLiteral("LABORAT") || clinic == QStringLiteral("LAB");
}

// ---------------------------------------------------------------------------
// The look-up steps

void readHealthCentreFee(platform::Connection& connection, VisitLabels& labels) {
    // Takes the bayar column of the first healthcenters row.
    labels.lbl_bayar = firstValue(connection.execute(QStringLiteral("select bayar from healthcenters")),
                                  QStringLiteral("bayar"));
}

void fillVisitPeriod(const QDate& today, VisitLabels& labels) {
    // Week, month and year of the date given, with week and month as two digits: a date in week 7
    // of March gives "07" and "03".
    labels.lbl_minggu = twoDigits(today.weekNumber());
    labels.lbl_bulannya = twoDigits(today.month());
    labels.lbl_tahunnya = QString::number(today.year());
}

void readPatientMasterData(platform::Connection& connection, const QString& patientId, VisitLabels& labels) {
    // A patient whose birth date is stored as the zero date matches no row.
    const platform::ResultSet result = connection.execute(platform::sqlText(
        connection,
        QStringLiteral(
            "SELECT Orchard.dusun, Patient.alamat, Typepatient.jenis, Patient.no_kartu,Patient.nik,"
            "Village.desa,DATE_FORMAT(Patient.tgl_lahir, \"%d/%m/%Y\") as tgl_lahir,"
            "IF(Typepatient.bpjs=\"1\",\"bpjs\",\"non\") AS bpjs, Patient.orchard_id,Patient.village_id,"
            "Patient.typepatient_id,Patient.sex_id,Patient.work_id,Patient.education_id,Typepatient.gakin "
            "FROM patients  AS Patient LEFT JOIN typepatients AS Typepatient ON (Patient.typepatient_id = "
            "Typepatient.id) LEFT JOIN orchards AS Orchard ON (Patient.orchard_id = Orchard.id) LEFT JOIN "
            "villages AS Village ON (Patient.village_id = Village.id) WHERE Patient.id=\"%1\" and "
            "Patient.tgl_lahir != \"0000-00-00\" "),
        {patientId}));
    // Only eight of the selected columns are copied. Education is taken from the form's
    // lbl_education_id when the visit is written.
    labels.lbl_alamat = firstValue(result, QStringLiteral("alamat"));
    labels.lbl_village_id = firstValue(result, QStringLiteral("Village_id"));
    labels.lbl_orchard_id = firstValue(result, QStringLiteral("orchard_id"));
    labels.lbl_typepatient_id = firstValue(result, QStringLiteral("typepatient_id"));
    labels.lbl_sex_id = firstValue(result, QStringLiteral("sex_id"));
    labels.lbl_work_id = firstValue(result, QStringLiteral("work_id"));
    labels.lbl_gakin = firstValue(result, QStringLiteral("gakin"));
    labels.lbl_nik = firstValue(result, QStringLiteral("nik"));
}

// ---------------------------------------------------------------------------
// The statements

QString visitInsertStatement(const platform::Connection& connection, const VisitForm& form,
                             const VisitLabels& labels) {
    const bool insured = form.insured();
    // Example: an insured form gets '%1' to '%30' and the two insurance columns, an uninsured one
    // '%1' to '%28'.
    const int count = insured ? 30 : 28;
    QStringList placeholders;
    for (int i = 1; i <= count; ++i)
        placeholders << QStringLiteral("'%") + QString::number(i) + u'\'';
    const QString templ = kVisitColumns +
                          (insured ? QStringLiteral(",bpjs_polyclinic_kdPoli,ppk_cocok) values (")
                                   : QStringLiteral(") values (")) +
                          placeholders.join(u',') + QStringLiteral(");");
    // The last two values only fill placeholders of the insured statement.
    return platform::sqlText(connection, templ,
                             {form.edt_noindexinbox,
                              dayText(form.tgl_smsinbox),
                              form.edt_jenispuskesmas,
                              form.edt_namapetugas,
                              form.edt_namakkinbox,
                              form.edt_namapasieninbox,
                              labels.lbl_work_id,
                              labels.lbl_alamat,
                              labels.lbl_orchard_id,
                              labels.lbl_village_id,
                              labels.age.lbl_harigrouppage,
                              labels.age.lbl_bulangrouppage,
                              labels.age.lbl_tahungrouppage,
                              labels.age.lbl_groupage_id,
                              form.edt_statuspasien,
                              labels.lbl_typepatient_id,
                              form.edt_jenistindakan,
                              form.edt_pengirim,
                              labels.lbl_sex_id,
                              form.edt_kodepoliinbox,
                              form.edt_nobpjsinbox,
                              labels.lbl_nik,
                              labels.lbl_minggu,
                              labels.lbl_bulannya,
                              labels.lbl_tahunnya,
                              form.edt_jeniskunjungan,
                              form.lbl_education_id,
                              labels.lbl_gakin,
                              form.edt_polibpjs,
                              form.lbl_ppk_cocok});
}

QString historyInsertStatement(const platform::Connection& connection, const QString& visitId,
                               const QString& arrival, const QString& bayar) {
    // The arrival is a full server timestamp. Its first ten characters are the date, which both
    // keys the day prefix and bounds the LIKE that finds the day's highest urut.
    return platform::sqlText(
        connection,
        core::withDayPrefix(
            connection,
            QStringLiteral(
                "insert into histories(visit_id,waktu_datang,urut,petugas_medis,bayar) select visits.id,"
                "\"%2\","
                "(select ifnull(max(histories.urut)+1, 1) from histories where histories.waktu_datang like "
                "\"%3%%\" limit 1) as urut,workers.nama,\"%4\" from visits left join workers on "
                "(visits.entry_id=workers.id) left join typepatients on "
                "(visits.typepatient_id=typepatients.id) where visits.id=\"%1\" order by visits.id desc "
                "limit 1 "),
            arrival.left(10)),
        {visitId, arrival, core::escapeLikeWildcards(arrival.left(10)), bayar});
}

QString expenseInsertStatement(const platform::Connection& connection, const QString& visitId) {
    // The amount is js+jp+jb of the tariff named by healthcenters.administrasi_pasien when the
    // patient type pays, else 0; e.g. js 5000, jp 3000 and jb 2000 with bayar=1 give 10000.
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into expenses(visit_id,tarif_id,frekuensi,jumlah,bayar,js,jp,jb) select "
            "visits.id,tariffs.id,\"1\",if(typepatients.bayar=1,(tariffs.js+tariffs.jp+tariffs.jb),0) as "
            "bayar,typepatients.bayar,tariffs.js,tariffs.jp,tariffs.jb from visits left join typepatients on "
            "(visits.typepatient_id=typepatients.id), healthcenters left join tariffs on "
            "(tariffs.id=healthcenters.administrasi_pasien) where visits.id=\"%1\" order by visits.id desc "
            "limit 1"),
        {visitId});
}

QString insuranceRegistrationStatement(const platform::Connection& connection, const QString& visitId) {
    // Copies the card number, date, insurance clinic and sickness flag from the visit row just
    // written. last_try and sent start as zero timestamps.
    return platform::sqlText(
        connection,
        QStringLiteral("insert into bpjs_registrations "
                       "(visit_id,tgldaftar,nokartu,kdpoli,kunjsakit,last_try,sent,rawatInap) select "
                       "id,tanggal,no_kartu,bpjs_polyclinic_kdpoli,kunj_sakit,\"0000-00-00 00:00:00\","
                       "\"0000-00-00 00:00:00\",\"10\" from visits where id=\"%1\" order by id desc limit 1"),
        {visitId});
}

QString laboratoryInsertStatement(const platform::Connection& connection, const QString& visitId) {
    // A laboratory request for the visit's patient, registered at the server's now() with periksa
    // "0".
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into visitlabs(patient_id,visit_id,datetime_register,periksa) select "
            "visits.patient_id, visits.id,now(),\"0\" from visits where visits.id=\"%1\"  order by "
            "visits.id desc limit 1 "),
        {visitId});
}

// ---------------------------------------------------------------------------
// The registration of a visit

QString WrittenVisit::statement(VisitStep step) const {
    // Returns the first statement recorded for the step, or an empty string when the step did not
    // run (e.g. no insurance row for an uninsured visit).
    for (const Statement& s : statements)
        if (s.step == step)
            return s.text;
    return QString();
}

VisitWrites::VisitWrites(platform::Connection& connection, const platform::Clock& clock)
    : m_connection(connection), m_clock(clock) {}

// Same order as the unattended readInputs, but the age text comes back without a prefix.
QString VisitWrites::readInputs(const VisitForm& form, VisitLabels& labels) const {
    readHealthCentreFee(m_connection, labels);
    fillVisitPeriod(m_clock.today(), labels);
    readPatientMasterData(m_connection, form.edt_noindexinbox, labels);
    return fillAgeLabels(m_clock, form.tgl_lahirinbox, labels.age);
}

// The server's clock, as yyyy-MM-dd HH:mm:ss, so that the arrival and the lock's day agree with
// the dates stored in histories.
QString VisitWrites::arrivalTime() const {
    return firstValue(
        m_connection.execute(QStringLiteral("select date_format(now(), \"%Y-%m-%d %H:%i:%s\") as tanggal")),
        QStringLiteral("tanggal"));
}

WrittenVisit VisitWrites::write(const VisitForm& form, const VisitLabels& labels) const {
    // The arrival order counts the histories of the arrival's day, so it is
    // read and locked by the server's date rather than the form's.
    const QString arrival = arrivalTime();
    // The lock outlives the transaction: the next desk reads the day's
    // arrival orders only after this registration is committed or undone.
    const ArrivalOrderLock lock(m_connection, arrival.left(10), lockTimeoutSeconds);
    // The commit is reached only if every step returned. A throw from writeInTransaction leaves
    // the transaction to its destructor, and the lock is released after it.
    platform::Transaction transaction(m_connection);
    WrittenVisit written = writeInTransaction(form, labels, arrival);
    transaction.commit();
    return written;
}

WrittenVisit VisitWrites::writeInTransaction(const VisitForm& form, const VisitLabels& labels,
                                             const QString& arrival) const {
    WrittenVisit written;
    written.arrival = arrival;
    const auto run = [&](VisitStep step, const QString& text) {
        const platform::ResultSet result = m_connection.execute(text);
        written.statements.push_back({step, text});
        return result;
    };

    // The visit goes first: its insert id is what every later statement selects by.
    written.visitId = run(VisitStep::Visit, visitInsertStatement(m_connection, form, labels)).insertId;
    // An id of 0 would make every later insert select no visit row, so the registration stops here
    // instead.
    if (written.visitId == 0)
        throw platform::DatabaseError(QStringLiteral("SQL Error: the visit was inserted without an id"));
    const QString visitId = QString::number(written.visitId);
    run(VisitStep::History, historyInsertStatement(m_connection, visitId, written.arrival, labels.lbl_bayar));
    run(VisitStep::Expense, expenseInsertStatement(m_connection, visitId));
    // An insurance registration only for an insured form, after the expense row.
    if (form.insured())
        run(VisitStep::InsuranceRegistration, insuranceRegistrationStatement(m_connection, visitId));
    // A laboratory request only when the clinic name is an exact laboratory name.
    if (isLaboratoryClinic(form.cb_namapoliinbox))
        run(VisitStep::Laboratory, laboratoryInsertStatement(m_connection, visitId));
    return written;
}

} // namespace registration

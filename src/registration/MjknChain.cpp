#include "registration/MjknChain.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/sys/Environment.h"
#include "platform/sys/TraceFile.h"
#include "registration/MjknTakeBack.h"
#include "registration/QueueRowWrites.h"

namespace registration {

namespace {

// The booking's marks hit no row: it was deleted while the chain ran.
class BookingGone : public std::runtime_error {
public:
    BookingGone() : std::runtime_error("booking gone") {}
};

MjknChainEnd goneEnd() {
    MjknChainEnd end;
    end.bookingGone = true;
    return end;
}

QString isoDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString firstValue(const platform::ResultSet& result, const QString& column) {
    return result.firstValue(column);
}

} // namespace

// ---------------------------------------------------------------------------
// Statements

QString mjknBookingCopyStatement(const platform::Connection& connection, const MjknInboxFields& f) {
    BookingCopy copy{f.edt_noindexinbox,   f.edt_nobpjsinbox,       f.edt_namapasieninbox,
                     f.edt_nohpinbox,      isoDate(f.tgl_smsinbox), isoDate(f.tgl_kunjunganinbox),
                     f.lbl_bpjs_kode_poli, QStringLiteral("-"),     f.lbl_poli};
    copy.source = QStringLiteral("BPJS");
    return bookingCopyStatement(connection, copy);
}

QString mjknClinicMappingStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                   const QString& insurerCode) {
    const QString templ =
        traits.mobileChainClinicByQueueId
            ? QStringLiteral(
                  "SELECT a.kdPoliAntrian, a.kdpoli_bpjs, a.nmpoli FROM bpjs_polyclinics_puskesmas AS "
                  "a left join finger_online b on b.kodedoktermjkn=a.kddoktermjkn  WHERE "
                  "a.kdpoli_bpjs=\"%1\" limit 1 ")
            : QStringLiteral(
                  "SELECT a.kdPoli_puskesmas, a.kdpoli_bpjs, a.nmpoli FROM bpjs_polyclinics_puskesmas "
                  "AS a  WHERE a.kdpoli_bpjs=\"%1\" limit 1 ");
    return platform::sqlLower(connection, templ, {insurerCode});
}

QString mjknDeskRowStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                             const MjknInboxFields& f) {
    const QueueNumberLabels& n = f.numbers;
    const QString templ =
        traits.mobileChainDeskRowFlagJkn
            ? QStringLiteral(
                  "insert into finger_unit "
                  "(kode_poli,poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
                  "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu,printer,poli_rujukan,urutnunggu,"
                  "antreanterakhir,"
                  "flag_jkn) values (\"%1\",\"%2\",\"%3\",\"%4\",\"(M-JKN) "
                  "%5\",\"%6\",\"Pendaftaran\",\"Belum\","
                  "\"%3\",\"%1\",\"Belum\",\"Belum\",\"%7\",\"%8\",\"%9\",\"Belum\",\"Pendaftaran\",\"%10\","
                  "\"%11\",\"1\")")
            : QStringLiteral("insert into finger_unit "
                             "(kode_poli,poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
                             "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu,printer,poli_rujukan,"
                             "urutnunggu,antreanterakhir) "
                             "values (\"%1\",\"%2\",\"%3\",\"%4\",\"(M-JKN) "
                             "%5\",\"%6\",\"Pendaftaran\",\"Belum\",\"%3\","
                             "\"%1\",\"Belum\",\"Belum\",\"%7\",\"%8\",\"%9\",\"Belum\",\"Pendaftaran\",\"%"
                             "10\",\"%11\")");
    return platform::sqlText(connection, templ,
                             {n.lbl_NoUrut, f.cb_namapoliinbox, n.lbl_NoUrutLoket, f.edt_noindexinbox,
                              f.edt_namapasieninbox, n.lbl_date, f.edt_namajenispasien, n.lbl_tahun,
                              f.edt_nobpjsinbox, n.lbl_nungguantrian, n.lbl_antreanterakhir});
}

QString mjknBookingDoneStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                 const MjknInboxFields& f) {
    const QString templ =
        traits.mobileChainMobileStatus
            ? QStringLiteral("update finger_online set no_apm=\"%1\",flag=\"sudah\" where no_bpjs=\"%2\" and "
                             "status=\"2\" and tgl_kunjungan=\"%3\" and poli=\"%4\" ")
            : QStringLiteral("update finger_online set no_apm=\"%1\",flag=\"sudah\" where no_bpjs=\"%2\" and "
                             "tgl_kunjungan=\"%3\" and status=\"1\" and poli=\"%4\" ");
    return platform::sqlText(connection, templ,
                             {f.numbers.lbl_NoUrut, f.edt_nobpjsinbox, f.numbers.lbl_date, f.lbl_poli});
}

QString mjknBookingClaimStatement(const platform::Connection& connection, const core::EditionTraits& traits,
                                  const MjknInboxFields& f) {
    return platform::sqlText(
        connection,
        QStringLiteral("select count(*) as semua, ifnull(sum(flag=\"Belum\"),0) as belum from finger_online "
                       "where no_bpjs=\"%1\" and status=\"%2\" and tgl_kunjungan=\"%3\" and poli=\"%4\""),
        {f.edt_nobpjsinbox, traits.mobileChainMobileStatus ? QStringLiteral("2") : QStringLiteral("1"),
         isoDate(f.tgl_kunjunganinbox), f.lbl_poli});
}

QString mjknBookingCopyDoneStatement(const platform::Connection& connection, const MjknInboxFields& f) {
    return platform::sqlText(
        connection,
        QStringLiteral("update finger_online_pasien set no_apm=\"%1\",flag=\"sudah\"  where "
                       "no_bpjs=\"%2\" and tgl_kunjungan=\"%3\" and poli=\"%4\" "),
        {f.numbers.lbl_NoUrut, f.edt_nobpjsinbox, f.numbers.lbl_date, f.lbl_poli});
}

// Counts the booking copy marked done with this registration's code.
QString mjknBookingCopyMarkedStatement(const platform::Connection& connection, const MjknInboxFields& f) {
    return platform::sqlText(
        connection,
        QStringLiteral("select count(*) as n from finger_online_pasien where no_apm=\"%1\" "
                       "and flag=\"sudah\" and no_bpjs=\"%2\" and tgl_kunjungan=\"%3\" "
                       "and poli=\"%4\""),
        {f.numbers.lbl_NoUrut, f.edt_nobpjsinbox, f.numbers.lbl_date, f.lbl_poli});
}

QString mjknRegistrationLogStatement(const platform::Connection& connection,
                                     const core::EditionTraits& traits, const MjknInboxFields& f) {
    return platform::sqlText(
        connection,
        QStringLiteral("insert into finger_laporan (nama,kode,idpasien,tanggal,test) values "
                       "(\"Daftar\",\"%1\",\"%2\",now(),\"%3\")"),
        {f.numbers.lbl_NoUrut, f.edt_noindexinbox, traits.mobileChainLogTest});
}

QString mjknClinicRowStatement(const platform::Connection& connection, const MjknInboxFields& f) {
    const QueueNumberLabels& n = f.numbers;
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_unit (poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
            "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu,printer,poli_rujukan,urutnunggu,"
            "antreanterakhir) values (\"%1\",\"%2\",\"%3\",\"(M-JKN) %4\",\"%5\",\"%1\",\"Belum\","
            "\"%6\",\"%2\",\"Belum\",\"Belum\",\"%7\",\"%8\",\"%9\",\"Belum\",\"%1\",\"%10\",\"%11\")"),
        {f.cb_namapoliinbox, n.lbl_NoUrut, f.edt_noindexinbox, f.edt_namapasieninbox, n.lbl_date, n.lbl_kode,
         f.edt_namajenispasien, n.lbl_tahun, f.edt_nobpjsinbox, n.lbl_nungguantrian, n.lbl_antreanterakhir});
}

QString mjknCounterRowStatement(const platform::Connection& connection, const MjknInboxFields& f,
                                const QString& unit) {
    const QueueNumberLabels& n = f.numbers;
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_unit (poli,NoIndex,NoPasien,NamaPasien,TanggalFingger,unitid,status,"
            "NoUrut,kode,kasir,obat,jenispasien,umur,nokartu) values (\"%1\",\"%2\",\"%3\",\"(M-JKN) "
            "%4\",\"%5\",\"%6\",\"Belum\",\"%7\",\"%2\",\"Belum\",\"Belum\",\"%8\",\"%9\",\"%10\")"),
        {f.cb_namapoliinbox, n.lbl_NoUrut, f.edt_noindexinbox, f.edt_namapasieninbox, n.lbl_date, unit,
         n.lbl_NoUrutLoket, f.edt_namajenispasien, n.lbl_tahun, f.edt_nobpjsinbox});
}

QString mjknProcedureCallStatement(const platform::Connection& connection, const MjknInboxFields& f,
                                   bool today) {
    const QueueNumberLabels& n = f.numbers;
    if (today)
        return platform::sqlText(
            connection,
            QStringLiteral(
                "call SPinsertFingerUnitJKN(\"%1\",now(),\"%2\",\"%3\", \"(M-JKNQ8) %4\",\"%5\",\"%6\", "
                "\"%7\",\"%8\",\"%9\");"),
            {n.lbl_NoUrut, f.edt_noindexinbox, f.edt_nobpjsinbox, f.edt_namapasieninbox, n.lbl_tahun,
             f.edt_namajenispasien, n.lbl_NoUrutLoket, n.lbl_kode, f.cb_namapoliinbox});
    return platform::sqlText(
        connection,
        QStringLiteral(
            "call SPinsertFingerUnitJKN(\"%1\",\"%2\",\"%3\",\"%4\", \"(M-JKNQ8) %5\",\"%6\",\"%7\", "
            "\"%8\",\"%9\",\"%10\");"),
        {n.lbl_NoUrut, n.lbl_date, f.edt_noindexinbox, f.edt_nobpjsinbox, f.edt_namapasieninbox, n.lbl_tahun,
         f.edt_namajenispasien, n.lbl_NoUrutLoket, n.lbl_kode, f.cb_namapoliinbox});
}

// ---------------------------------------------------------------------------
// The chain

MjknChain::MjknChain(platform::Connection& connection, const core::EditionTraits& traits,
                     const platform::Clock& clock)
    : m_connection(connection), m_traits(traits), m_clock(clock) {}

MjknChainEnd MjknChain::run(MjknInboxFields& fields) {
    MjknRegistration registration;
    registration.before =
        readMjknBookingState(m_connection, fields.edt_nobpjsinbox, isoDate(fields.tgl_kunjunganinbox));
    if (m_traits.mobileChainRowsByProcedure)
        return runWithProcedure(fields, registration);

    // The numbering lock first, then one transaction for the booking copy,
    // the queue rows, the booking marks and the log row: a failure, or a
    // clinic that cannot be numbered, leaves nothing of this registration,
    // not even the copy, so that a later try writes exactly one.
    NumberingLock lock(m_connection, isoDate(fields.tgl_kunjunganinbox));
    if (registeredElsewhere(fields))
        return {};
    platform::Transaction transaction(m_connection);
    copyBooking(fields);
    mapClinic(fields);
    const NumberingOutcome outcome = number(lock, fields);
    if (!outcome.kindKnown)
        return {};
    requireClinicNumber(outcome, fields.cb_namapoliinbox);
    const QString lastRow = lastQueueRowId(m_connection);
    try {
        writeDeskRow(fields);
    } catch (const BookingGone&) {
        return goneEnd(); // rolled back: nothing is written
    }
    writeClinicRow(fields);
    writePharmacyRow(fields);
    writeCashierRow(fields);
    registration.rows = readMjknWrittenRows(m_connection, fields.edt_nobpjsinbox, fields.numbers.lbl_NoUrut,
                                            fields.numbers.lbl_date, lastRow);
    try {
        transaction.commit();
    } catch (const platform::CommitUnknown& lost) {
        return lostCommitEnd(lost, rowsWrittenAfterLoss(lost.session(), fields, lastRow));
    }
    registration.fields = fields;
    return completedEnd(registration);
}

MjknChainEnd MjknChain::runWithProcedure(MjknInboxFields& fields, MjknRegistration& registration) {
    // The procedure writes and commits the four rows itself (a transaction
    // of ours would end when it starts its own). The copy, the marks and the
    // log row follow only when the rows are there, still under the lock, so
    // that another machine waiting for it finds the booking marked.
    NumberingLock lock(m_connection, isoDate(fields.tgl_kunjunganinbox));
    if (registeredElsewhere(fields))
        return {};
    {
        mapClinic(fields);
        const NumberingOutcome outcome = number(lock, fields);
        if (!outcome.kindKnown)
            return {};
        requireClinicNumber(outcome, fields.cb_namapoliinbox);

        fields.lbl_tanggalskrg =
            firstValue(m_connection.execute(QStringLiteral("select substring(now(),1,10) as tanggalskrg;")),
                       QStringLiteral("tanggalskrg"));
        fields.numbers.lbl_NoUrut = padQueueCode(fields.numbers.lbl_NoUrut);
        const bool today = fields.lbl_tanggalskrg == fields.numbers.lbl_date;
        const QString call = mjknProcedureCallStatement(m_connection, fields, today);
        platform::writeTraceFile(today ? QStringLiteral("call sp SPinsertFingerUnitJKN skrg")
                                       : QStringLiteral("call sp SPinsertFingerUnitJKN besok"),
                                 call);
        const QString lastRow = lastQueueRowId(m_connection);
        try {
            m_connection.execute(call);
        } catch (const platform::DatabaseError& error) {
            QString told = error.text();
            if (platform::isConnectionLoss(error.code())) {
                // The procedure may have committed its rows before the link went.
                const std::optional<bool> written =
                    rowsWrittenAfterLoss(m_connection.lostSession(), fields, lastRow);
                // Rows without their booking marked: the check-in's search for
                // what a run left takes them back and registers the booking afresh.
                if (written && *written)
                    return {};
                if (!written)
                    told = platform::outcomeUnknown(error).text();
            }
            // Without queue rows the booking stays pending, and no copy is left.
            MjknChainEnd end;
            end.message = (today ? QStringLiteral("SPinsertFingerUnitJKN skrg tidak jalan: ")
                                 : QStringLiteral("SPinsertFingerUnitJKN besok tidak jalan: ")) +
                          told;
            return end;
        }
        registration.fields = fields;
        registration.rows = readMjknWrittenRows(m_connection, fields.edt_nobpjsinbox,
                                                fields.numbers.lbl_NoUrut, fields.numbers.lbl_date, lastRow);
    }
    std::optional<platform::CommitUnknown> lostCommit;
    std::optional<bool> written;
    try {
        platform::Transaction transaction(m_connection);
        copyBooking(fields);
        markBookingDone(fields);
        logRegistration(fields);
        try {
            transaction.commit();
        } catch (const platform::CommitUnknown& lost) {
            // Taking the rows back is right only when the marks were not written.
            written = m_connection.lookUpAfterLoss(
                lost.session(),
                [&](platform::Connection& c) {
                    return firstValue(c.execute(mjknBookingCopyMarkedStatement(c, fields)),
                                      QStringLiteral("n")) != QStringLiteral("0");
                },
                lookUpWaitSeconds());
            if (written && !*written)
                throw;
            lostCommit = lost;
        }
    } catch (const BookingGone&) {
        // The procedure's rows of a booking that is no longer there go too.
        takeBackMjknRegistration(m_connection, m_traits, registration);
        return goneEnd();
    } catch (const platform::DatabaseError&) {
        // The procedure's rows must not stay without their booking marked:
        // the booking would count as queued and never be served. What cannot
        // be taken back now is found by the next cycle.
        try {
            takeBackMjknRegistration(m_connection, m_traits, registration);
        } catch (const platform::DatabaseError&) {
        }
        throw;
    }
    if (lostCommit)
        return lostCommitEnd(*lostCommit, written);
    return completedEnd(registration);
}

// Another machine (or desk) may have taken the same booking and registered
// it while this one waited for the lock: the booking rows are there, and none
// of them is pending any more. Read under the lock and outside any
// transaction, so that the other registration's commit is seen. A booking
// read here that its marks no longer find was deleted since (BookingGone).
bool MjknChain::registeredElsewhere(const MjknInboxFields& fields) {
    const platform::ResultSet result =
        m_connection.execute(mjknBookingClaimStatement(m_connection, m_traits, fields));
    m_bookingRead = firstValue(result, QStringLiteral("belum")) != QStringLiteral("0");
    return firstValue(result, QStringLiteral("semua")) != QStringLiteral("0") && !m_bookingRead;
}

// Whether the queue rows of a registration whose answer a lost link never
// gave are on the server, once that session has ended.
std::optional<bool> MjknChain::rowsWrittenAfterLoss(const platform::SessionRef& lost,
                                                    const MjknInboxFields& fields, const QString& lastRow) {
    return m_connection.lookUpAfterLoss(
        lost,
        [&](platform::Connection& c) {
            return !readMjknWrittenRows(c, fields.edt_nobpjsinbox, fields.numbers.lbl_NoUrut,
                                        fields.numbers.lbl_date, lastRow)
                        .empty();
        },
        lookUpWaitSeconds());
}

// An unattended machine waits for its server to answer the look-up; a desk
// tells its clerk at once.
int MjknChain::lookUpWaitSeconds() const {
    return m_traits.machineRegistrationForms ? platform::kUnattendedLookUpSeconds : 0;
}

// A COMMIT whose answer the link lost, looked up once its session was ended.
// Written: nothing false is said, and the check-in's search for what a run
// left between the chain and the visit finishes the booking (its claim and
// numbering lock went with the session, so this cycle cannot go on). Not
// written: the loss is the error. Not known: the error says so.
MjknChainEnd MjknChain::lostCommitEnd(const platform::CommitUnknown& lost, std::optional<bool> written) {
    if (!written)
        throw platform::outcomeUnknown(lost);
    if (!*written)
        throw platform::DatabaseError(lost.text(), lost.code());
    return {};
}

MjknChainEnd MjknChain::completedEnd(MjknRegistration& registration) const {
    MjknChainEnd end;
    end.completed = true;
    end.startPollTimer = m_traits.mobileChainStartsPoll;
    registration.registered = true;
    end.registration = std::move(registration);
    return end;
}

void MjknChain::copyBooking(const MjknInboxFields& fields) {
    m_connection.execute(mjknBookingCopyStatement(m_connection, fields));
}

void MjknChain::mapClinic(MjknInboxFields& fields) {
    const platform::ResultSet result =
        m_connection.execute(mjknClinicMappingStatement(m_connection, m_traits, fields.lbl_bpjs_kode_poli));
    fields.edt_kodepoliinbox =
        firstValue(result, m_traits.mobileChainClinicByQueueId ? QStringLiteral("kdPoliAntrian")
                                                               : QStringLiteral("kdPoli_puskesmas"));
    fields.cb_namapoliinbox = firstValue(result, QStringLiteral("nmpoli"));
}

NumberingOutcome MjknChain::number(const NumberingLock& lock, MjknInboxFields& fields) {
    NumberingInput input;
    input.visitDate = fields.tgl_kunjunganinbox;
    input.birth = fields.tgl_lahirinbox;
    input.clinic = fields.cb_namapoliinbox;
    return QueueNumbering(m_connection, m_traits, NumberingForm::MobileChain)
        .number(lock, input, m_clock, fields.numbers);
}

void MjknChain::writeDeskRow(MjknInboxFields& fields) {
    fields.numbers.lbl_NoUrut = padQueueCode(fields.numbers.lbl_NoUrut);
    m_connection.execute(mjknDeskRowStatement(m_connection, m_traits, fields));
    markBookingDone(fields);
}

void MjknChain::markRowsBooking(const MjknInboxFields& fields) {
    platform::Transaction transaction(m_connection);
    copyBooking(fields);
    markBookingDone(fields);
    logRegistration(fields);
    transaction.commit();
}

void MjknChain::markBookingDone(const MjknInboxFields& fields) {
    // The booking was read pending under the numbering lock: a mark that
    // hits no row means it was deleted since.
    if (m_connection.execute(mjknBookingDoneStatement(m_connection, m_traits, fields)).affectedRows == 0 &&
        m_bookingRead)
        throw BookingGone();
    m_connection.execute(mjknBookingCopyDoneStatement(m_connection, fields));
}

void MjknChain::logRegistration(const MjknInboxFields& fields) {
    if (!m_traits.mobileChainLogTest.isEmpty())
        m_connection.execute(mjknRegistrationLogStatement(m_connection, m_traits, fields));
}

void MjknChain::writeClinicRow(const MjknInboxFields& fields) {
    logRegistration(fields);
    m_connection.execute(mjknClinicRowStatement(m_connection, fields));
}

void MjknChain::writePharmacyRow(const MjknInboxFields& fields) {
    m_connection.execute(mjknCounterRowStatement(m_connection, fields, QStringLiteral("Obat")));
}

void MjknChain::writeCashierRow(const MjknInboxFields& fields) {
    m_connection.execute(mjknCounterRowStatement(m_connection, fields, QStringLiteral("Kasir")));
}

} // namespace registration

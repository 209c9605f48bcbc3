/*
 * Issues a registration's queue numbers: the desk's next number for the day and, for clinics
 * mapped as sick or healthy, a clinic code of a letter and the clinic's next number. The builders
 * produce lower-cased SQL text with day conditions from core; QueueNumbering runs them on its
 * connection, optionally writing each to a trace file, and number fills the form labels step by
 * step. number needs a NumberingLock holding the per-day lock on the same connection, so two desks
 * cannot read the same maximum and issue one number twice. Its outcome says how far it got;
 * requireClinicNumber turns a missing clinic number into an error.
 */
#include "registration/QueueNumbering.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/sys/Environment.h"
#include "platform/sys/TraceFile.h"
#include "registration/PatientAge.h"

#include <stdexcept>

namespace registration {

namespace {

// Sick clinics use the letters from "A", healthy clinics those fifteen
// places further, from "P".
constexpr int kSickRanks = 15;
// Healthy ranks 1..10 give "P".."Y"; "Z", or a rank past either range, gets no letter from
// queueLetter.
constexpr int kHealthyRanks = 10;

// The numbering queries are lower-cased as a whole, so the added condition
// reads the same as the rest of the statement.
QString dayPrefix(const platform::Connection& connection, const QString& date) {
    return core::dayPrefixCondition(connection, QStringLiteral("TanggalFingger"), date.toLower());
}

QString firstValue(const platform::ResultSet& result, const QString& column) {
    return result.firstValue(column);
}

// Only the queue form and the mobile chain take their kind query from the edition; every other
// form looks the kind up by clinic id.
KindQuery kindQueryOf(const core::EditionTraits& traits, NumberingForm form) {
    switch (form) {
    case NumberingForm::RegInputAntrian:
        return traits.queueFormKindByQueueId ? KindQuery::QueueId : KindQuery::ClinicId;
    case NumberingForm::MobileChain:
        return traits.mobileChainKindByCounterName ? KindQuery::CounterName : KindQuery::ClinicId;
    case NumberingForm::RegInbox:
    case NumberingForm::RegInputSimpus:
        break;
    }
    return KindQuery::ClinicId;
}

} // namespace

// ---------------------------------------------------------------------------
// Letters and codes

std::optional<int> letterRank(const QString& letter) {
    // Only one capital A..Z counts, as 1..26: "C" gives 3, while "c" or "AB" give no rank.
    if (letter.size() != 1 || letter[0] < u'A' || letter[0] > u'Z')
        return std::nullopt;
    return letter[0].unicode() - u'A' + 1;
}

// Example: kind "1" with rank 3 gives "C"; kind "0" with rank 3 gives 'A' + 15 + 2, that is "R".
// Any other kind text gives no letter.
std::optional<QChar> queueLetter(const QString& kind, int rank) {
    if (kind == QStringLiteral("1") && rank >= 1 && rank <= kSickRanks)
        return QChar(u'A' + rank - 1);
    if (kind == QStringLiteral("0") && rank >= 1 && rank <= kHealthyRanks)
        return QChar(u'A' + kSickRanks + rank - 1);
    return std::nullopt;
}

// Pads the number after the letter to three digits up to 999 and leaves larger ones as they are:
// "A7" gives "A007", "B1234" stays; a number below 1, as in "A0", leaves only the letter.
QString padQueueCode(const QString& code) {
    const int n = platform::toInt(code.mid(1));
    const QString letter = code.left(1);
    if (n < 1)
        return letter;
    return letter + (n <= 999 ? QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')) : QString::number(n));
}

// Example: 'B' with 12 gives "B012".
QString queueCode(QChar letter, int number) {
    return padQueueCode(QString(letter) + QString::number(number));
}

// ---------------------------------------------------------------------------
// Serialising the numbering of several desks

NumberingLock::NumberingLock(platform::Connection& connection, const QString& date, int timeoutSeconds)
    : m_date(date), m_lock(connection, QStringLiteral("queue-numbering"), date, timeoutSeconds) {
    // The lock is keyed by the date, so desks numbering different days do not wait for each other;
    // a lock not won within the timeout ends the save with a message asking to save again.
    if (!m_lock.acquired())
        throw platform::DatabaseError(
            QStringLiteral("Nomor antrian tanggal %1 sedang dibuat oleh loket lain, silahkan simpan ulang")
                .arg(date));
}

// ---------------------------------------------------------------------------
// The numbering statements

QString rankStatement(const platform::Connection& connection, const QString& clinic) {
    // Reads the letter the clinic mapping gives the clinic name; letterRank turns it into a rank.
    return platform::sqlText(
        connection, QStringLiteral("select nomerurut from bpjs_polyclinics_puskesmas where nmpoli=\"%1\"  "),
        {clinic});
}

// Returns the day's highest desk number among the Pendaftaran rows, 0 on an empty day through
// IFNULL, and how many of those rows still have status belum; the day condition follows each date
// comparison.
QString deskNumberStatement(const platform::Connection& connection, const QString& date) {
    const QString day = dayPrefix(connection, date);
    return platform::sqlLower(
        connection,
        QStringLiteral(
            "SELECT IFNULL(MAX(NoUrut),0) as NoUrut,(SELECT IF(COUNT(NoIndex)=0,0,COUNT(NoIndex))  "
            "FROM finger_unit WHERE STATUS=\"belum\" AND UnitID=\"Pendaftaran\" AND "
            "SUBSTRING(TanggalFingger,1,10)=\"%1\"") +
            day +
            QStringLiteral(") as urutnunggu  FROM finger_unit WHERE SUBSTRING(TanggalFingger,1,10)=\"%1\"") +
            day + QStringLiteral(" and unitid=\"Pendaftaran\" LIMIT 1"),
        {date});
}

// The variants differ only in how the clinic name reaches the mapping: through units by the mapped
// clinic id, through units by the mapped queue id with a left join, or through units_antrian by
// the mapping's clinic name. Each reads polisakit of the first match.
QString kindStatement(const platform::Connection& connection, KindQuery query, const QString& clinic) {
    QString templ;
    switch (query) {
    case KindQuery::ClinicId:
        templ = QStringLiteral(
            "SELECT a.polisakit AS polisakit FROM bpjs_polyclinics_puskesmas AS a JOIN units AS "
            "b ON a.kdPoli_puskesmas=b.id WHERE b.unit=\"%1\" limit 1 ");
        break;
    case KindQuery::QueueId:
        templ =
            QStringLiteral("SELECT a.polisakit AS polisakit FROM bpjs_polyclinics_puskesmas AS a left JOIN "
                           "units AS b ON a.kdPoliAntrian=b.id WHERE b.unit=\"%1\" limit 1 ");
        break;
    case KindQuery::CounterName:
        templ = QStringLiteral("SELECT a.polisakit AS polisakit FROM bpjs_polyclinics_puskesmas AS a JOIN "
                               "units_antrian AS b ON a.nmpoli=b.unit WHERE b.unit=\"%1\" limit 1 ");
        break;
    }
    return platform::sqlLower(connection, templ, {clinic});
}

// Like the desk statement, but for the clinic's rows, plus the clinic counter's highest kode of
// the day as antreanterakhir; the counter table gets the day-range condition, not the prefix.
QString clinicNumberStatement(const platform::Connection& connection, const QString& clinic,
                              const QString& date) {
    const QString day = dayPrefix(connection, date);
    return platform::sqlLower(
        connection,
        QStringLiteral(
            "SELECT IFNULL(MAX(NoUrut),0) as NoUrut,(SELECT IF(COUNT(NoIndex)=0,0,COUNT(NoIndex))  "
            "FROM finger_unit WHERE STATUS=\"belum\" AND UnitID=\"%1\" AND "
            "SUBSTRING(TanggalFingger,1,10)=\"%2\"") +
            day +
            QStringLiteral(") as urutnunggu, (SELECT kode  FROM finger_loket WHERE Unit=\"%1\" AND "
                           "SUBSTRING(Tanggal,1,10)=\"%2\"") +
            core::dayRangeCondition(connection, QStringLiteral("Tanggal"), date) +
            QStringLiteral(" order by kode desc limit 1) as antreanterakhir FROM "
                           "finger_unit WHERE UnitID=\"%1\" AND SUBSTRING(TanggalFingger,1,10)=\"%2\"") +
            day + QStringLiteral(" LIMIT 1"),
        {clinic, date});
}

// ---------------------------------------------------------------------------
// The numbering step

void requireClinicNumber(const NumberingOutcome& outcome, const QString& clinic) {
    if (outcome.clinicNumberIssued)
        return;
    throw platform::AppError(QStringLiteral("Nomor antrian poli %1 tidak bisa dibuat: periksa huruf urut dan "
                                            "jenis poli di pemetaan poli")
                                 .arg(clinic));
}

// Tracing is on only for the queue form with the edition's trace setting.
QueueNumbering::QueueNumbering(platform::Connection& connection, const core::EditionTraits& traits,
                               NumberingForm form)
    : m_connection(connection), m_form(form), m_kindQuery(kindQueryOf(traits, form)),
      m_traces(form == NumberingForm::RegInputAntrian && traits.queueFormTracesNumbering) {}

QString QueueNumbering::mappingLetter(const QString& clinic) const {
    return firstValue(m_connection.execute(rankStatement(m_connection, clinic)), QStringLiteral("nomerurut"));
}

// Example: a highest NoUrut of 17 gives next 18; an empty day gives 1.
QueueNumbering::DeskNumber QueueNumbering::nextDeskNumber(const QString& date) const {
    const QString sql = deskNumberStatement(m_connection, date);
    const platform::ResultSet result = m_connection.execute(sql);
    if (m_traces)
        platform::writeTraceFile(QStringLiteral("setelah simpan simpus.txt"), sql);
    DeskNumber desk;
    desk.next = platform::toInt(firstValue(result, QStringLiteral("NoUrut"))) + 1;
    desk.waiting = platform::toInt(firstValue(result, QStringLiteral("urutnunggu")));
    return desk;
}

QString QueueNumbering::clinicKind(const QString& clinic) const {
    const QString sql = kindStatement(m_connection, m_kindQuery, clinic);
    const platform::ResultSet result = m_connection.execute(sql);
    if (m_traces)
        platform::writeTraceFile(QStringLiteral("setelah simpan simpus2.txt"), sql);
    return firstValue(result, QStringLiteral("polisakit"));
}

// traceHealthy lets number trace only a healthy clinic's query; nextClinicNumber never traces it.
platform::ResultSet QueueNumbering::runClinicQuery(const QString& clinic, const QString& date,
                                                   bool traceHealthy) const {
    const QString sql = clinicNumberStatement(m_connection, clinic, date);
    platform::ResultSet result = m_connection.execute(sql);
    if (m_traces && traceHealthy)
        platform::writeTraceFile(QStringLiteral("kunjungan sehat.txt"), sql);
    return result;
}

QueueNumbering::ClinicNumber QueueNumbering::nextClinicNumber(const QString& clinic,
                                                              const QString& date) const {
    const platform::ResultSet result = runClinicQuery(clinic, date, false);
    ClinicNumber number;
    number.next = platform::toInt(firstValue(result, QStringLiteral("NoUrut"))) + 1;
    number.waiting = platform::toInt(firstValue(result, QStringLiteral("urutnunggu")));
    number.lastCalled = firstValue(result, QStringLiteral("antreanterakhir"));
    return number;
}

NumberingOutcome QueueNumbering::number(const NumberingLock& lock, const NumberingInput& input,
                                        const platform::Clock& clock, QueueNumberLabels& labels) const {
    const QString date = input.visitDate.toString(QStringLiteral("yyyy-MM-dd"));
    // The lock is matched by its date text and its connection's address, so a lock held for
    // another day or on another connection is refused.
    if (!lock.held() || lock.date() != date || &lock.connection() != &m_connection)
        throw std::logic_error("queue numbering without the numbering lock of its day");

    labels.lbl_date = date;

    // A rank from the caller wins over the mapping; when the mapping letter is no single A..Z,
    // lbl_nomerurut keeps its earlier value.
    if (input.rank)
        labels.lbl_nomerurut = *input.rank;
    else if (const std::optional<int> rank = letterRank(mappingLetter(input.clinic)))
        labels.lbl_nomerurut = QString::number(*rank);

    labels.lbl_tahun = UmurTahun(clock.now(), input.birth);

    labels.lbl_NoUrutLoket = QString::number(nextDeskNumber(labels.lbl_date).next);

    labels.lbl_polisakit = clinicKind(input.clinic);

    NumberingOutcome outcome;
    // Any kind text but "0" or "1" stops here with no clinic number, keeping the labels filled so
    // far.
    outcome.kindKnown =
        labels.lbl_polisakit == QStringLiteral("0") || labels.lbl_polisakit == QStringLiteral("1");
    if (!outcome.kindKnown)
        return outcome;

    const platform::ResultSet result =
        runClinicQuery(input.clinic, labels.lbl_date, labels.lbl_polisakit == QStringLiteral("0"));

    bool rankIsNumber = false;
    // Example: kind "0", rank "3" and a highest clinic NoUrut of 41 give lbl_kode "42" and
    // lbl_NoUrut "R42", unpadded.
    const int rank = labels.lbl_nomerurut.toInt(&rankIsNumber);
    const std::optional<QChar> letter =
        rankIsNumber ? queueLetter(labels.lbl_polisakit, rank) : std::optional<QChar>();
    if (!letter)
        return outcome;

    const int next = platform::toInt(firstValue(result, QStringLiteral("NoUrut"))) + 1;
    labels.lbl_kode = QString::number(next);
    labels.lbl_NoUrut = QString(*letter) + labels.lbl_kode;
    labels.lbl_antreanterakhir = firstValue(result, QStringLiteral("antreanterakhir"));
    // Only the mobile chain takes the waiting count.
    if (m_form == NumberingForm::MobileChain)
        labels.lbl_nungguantrian = firstValue(result, QStringLiteral("urutnunggu"));
    outcome.clinicNumberIssued = true;
    return outcome;
}

} // namespace registration

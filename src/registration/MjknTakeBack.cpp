/*
 * Reads and reverses what the mobile-booking chain leaves in the database. readMjknBookingState
 * takes a snapshot of a card's booking marks before a run, and lastQueueRowId with
 * readMjknWrittenRows finds the queue rows written after it, each with a digest.
 * takeBackMjknRegistration locks those rows in one transaction. It keeps the registration when any
 * row changed, was called or already has its booking's visit; otherwise it runs
 * mjknUndoStatements. findMjknLeftovers finds a day's chain desk rows whose booking has no visit
 * and is not yet logged as given up, and mjknLeftoverLogStatement writes that log row, which hides
 * the card's day from later searches.
 */
#include "registration/MjknTakeBack.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QSet>

namespace registration {

namespace {

// Every column a desk's call, mark, hand-over or re-coding may change.
const QString kRowDigest = QStringLiteral(
    "md5(concat_ws(\"|\",TanggalFingger,UnitID,poli_rujukan,poli,kode_poli,kode,ifnull(NoUrut,\"\"),"
    "NoIndex,NoPasien,NamaPasien,JenisPasien,umur,NoKartu,status,kasir,obat,printer,flag,keterangan,"
    "flag_panggil,flag_batal,keteranganbatal,flag_Onsite,urutnunggu,antreanterakhir,flag_jkn))");

// The log kind of a booking the machine left half-done.
const QString kLeftoverKind = QStringLiteral("Reqbpjs-7");

// Gives id, no_apm and flag of the card's rows on the visit day, in id order, or an empty vector
// when there are none. The table name is joined into the text unescaped, so only fixed table names
// go in.
std::vector<MjknMarkedRow> markedRows(platform::Connection& connection, const QString& table,
                                      const QString& card, const QString& day) {
    const platform::ResultSet result = connection.execute(
        platform::sqlText(connection,
                          QStringLiteral("select id, no_apm, flag from ") + table +
                              QStringLiteral(" where no_bpjs=\"%1\" and tgl_kunjungan=\"%2\" order by id"),
                          {card, day}));
    std::vector<MjknMarkedRow> rows;
    for (const std::vector<QString>& row : result.rows)
        rows.push_back({row.at(0), row.at(1), row.at(2)});
    return rows;
}

// Puts back the marks of rows the chain marked with its code; a row whose
// marks someone else changed since is left alone.
void restoreMarks(const platform::Connection& connection, const QString& table,
                  const std::vector<MjknMarkedRow>& rows, const QString& code,
                  std::vector<QString>& statements) {
    for (const MjknMarkedRow& row : rows) {
        // The snapshot already held the chain's code with "sudah", so there is nothing to put back
        // for this row.
        if (row.no_apm == code && row.flag == QStringLiteral("sudah"))
            continue;
        // The where clause needs the row to still carry the code and "sudah" now. A row whose
        // marks changed after the chain matches nothing and is left as it is.
        statements.push_back(platform::sqlText(
            connection,
            QStringLiteral("update ") + table +
                QStringLiteral(" set no_apm=\"%1\",flag=\"%2\" where id=\"%3\" and no_apm=\"%4\" and "
                               "flag=\"sudah\""),
            {row.no_apm, row.flag, row.id, code}));
    }
}

// Ids in stored order, for an "in (...)" list passed through sqlValueList.
QStringList rowIds(const std::vector<MjknWrittenRow>& rows) {
    QStringList ids;
    for (const MjknWrittenRow& row : rows)
        ids << row.id;
    return ids;
}

// Expects queries that select id as column 0 and the digest as column 1.
std::vector<MjknWrittenRow> digestRows(const platform::ResultSet& result) {
    std::vector<MjknWrittenRow> rows;
    for (const std::vector<QString>& row : result.rows)
        rows.push_back({row.at(0), row.at(1)});
    return rows;
}

// The booking of the day a desk row of the chain (alias u) was written for:
// the card's booking at the row's clinic, in the state given (alias o); the
// day is the statement's %1. Gives the column asked for.
QString bookingOfRow(const QString& state, const QString& column = QStringLiteral("o.id")) {
    // Builds a scalar subquery for use inside a statement over finger_unit u. It takes the
    // lowest-id booking of the row's card with status "2" in the given state, whose insurer clinic
    // code maps to the row's clinic name. It yields NULL when no booking matches, which is what
    // the ifnull in findMjknLeftovers depends on. The %1 is left for the caller's sqlText to fill.
    return QStringLiteral("(select ") + column +
           QStringLiteral(" from finger_online o where o.no_bpjs=u.NoKartu and "
                          "o.tgl_kunjungan=\"%1\" and o.status=\"2\" and ") +
           state +
           QStringLiteral(" and exists (select 1 from bpjs_polyclinics_puskesmas m where "
                          "m.kdpoli_bpjs=o.unit_id and m.nmpoli=u.poli) order by o.id limit 1)");
}

// The one rule for "this booking has its visit": a visit of its patient on
// its day at its clinic, told by the visit's insurer clinic code or by its
// clinic mapped to the booking's insurer clinic code. A visit of the same
// patient that day at another clinic (a desk's) is not the booking's. The
// arguments are SQL expressions: values quoted for the connection, or columns.
QString bookingVisitCount(const QString& patient, const QString& day, const QString& insurerCode) {
    // The arguments are pasted in unquoted, so callers pass either quoted values or column names.
    // A count other than zero means the booking has its visit.
    return QStringLiteral("(select count(*) from visits v where v.patient_id=") + patient +
           QStringLiteral(" and v.tanggal=") + day + QStringLiteral(" and (v.bpjs_polyclinic_kdPoli=") +
           insurerCode +
           QStringLiteral(" or v.unit_id in (select k.kdPoliAntrian from bpjs_polyclinics_puskesmas k where "
                          "k.kdpoli_bpjs=") +
           insurerCode + QStringLiteral(")))");
}

bool bookingHasVisit(platform::Connection& connection, const MjknRegistration& registration) {
    const MjknInboxFields& fields = registration.fields;
    // Each value is quoted on its own, as a one-element value list.
    const auto quoted = [&connection](const QString& value) {
        return platform::sqlValueList(connection, {value});
    };
    // The visit day is formatted "yyyy-MM-dd" to match v.tanggal. Any count other than "0" counts
    // as a visit.
    return connection
               .execute(
                   QStringLiteral("select ") +
                   bookingVisitCount(quoted(fields.edt_noindexinbox),
                                     quoted(fields.tgl_kunjunganinbox.toString(QStringLiteral("yyyy-MM-dd"))),
                                     quoted(fields.lbl_bpjs_kode_poli)) +
                   QStringLiteral(" as n"))
               .firstValue(QStringLiteral("n")) != QStringLiteral("0");
}

} // namespace

MjknBookingState readMjknBookingState(platform::Connection& connection, const QString& card,
                                      const QString& day) {
    MjknBookingState state;
    state.card = card;
    state.day = day;
    // The server time is read before the marks, so the log row the chain writes afterwards has
    // tanggal >= since. The log delete in mjknUndoStatements depends on that bound.
    state.since =
        connection.execute(QStringLiteral("select now() as sekarang")).firstValue(QStringLiteral("sekarang"));
    state.bookings = markedRows(connection, QStringLiteral("finger_online"), card, day);
    state.copies = markedRows(connection, QStringLiteral("finger_online_pasien"), card, day);
    return state;
}

// The highest finger_unit id, or "0" on an empty table. Rows a later run writes are the ones with
// a greater id, passed as readMjknWrittenRows' lastId.
QString lastQueueRowId(platform::Connection& connection) {
    return connection.execute(QStringLiteral("select ifnull(max(id),0) as id from finger_unit"))
        .firstValue(QStringLiteral("id"));
}

std::vector<MjknWrittenRow> readMjknWrittenRows(platform::Connection& connection, const QString& card,
                                                const QString& code, const QString& day,
                                                const QString& lastId) {
    // Matches the card's rows with this code on the day and an id above lastId. With lastId "0",
    // as findMjknLeftovers passes it, every such row of the day is returned. Each digest covers
    // the columns of kRowDigest at the time of reading.
    return digestRows(connection.execute(platform::sqlText(
        connection,
        QStringLiteral("select id, ") + kRowDigest +
            QStringLiteral(" as digest from finger_unit where NoKartu=\"%1\" and kode=\"%2\" and "
                           "substring(TanggalFingger,1,10)=\"%3\"") +
            core::dayPrefixCondition(connection, QStringLiteral("TanggalFingger"), day) +
            QStringLiteral(" and id>\"%4\" order by id"),
        {card, code, day, lastId})));
}

std::vector<QString> mjknUndoStatements(const platform::Connection& connection,
                                        const core::EditionTraits& traits,
                                        const MjknRegistration& registration) {
    const MjknInboxFields& fields = registration.fields;
    const MjknBookingState& before = registration.before;
    // The padded code the chain wrote, which matches the rows' kode and the marks' no_apm.
    const QString& code = fields.numbers.lbl_NoUrut;
    std::vector<QString> statements;
    // Queue rows are deleted by recorded id alone, without the code or day.
    if (!registration.rows.empty())
        statements.push_back(QStringLiteral("delete from finger_unit where id in (") +
                             platform::sqlValueList(connection, rowIds(registration.rows)) + u')');
    // Without the booking marked done, only the queue rows are taken back. This is the case for
    // unmarkedLeftoverRegistration.
    if (!registration.registered)
        return statements;

    // The copy is the card's copy of the day that was not there before.
    QStringList older;
    for (const MjknMarkedRow& row : before.copies)
        older << row.id;
    // Copies that existed before the run are excluded by id, so an older copy with the same code
    // survives. For example, with before.copies ids 10 and 12 the statement gets "and id not in
    // (10,12)"; with no earlier copies it gets no such clause.
    statements.push_back(platform::sqlText(
        connection,
        QStringLiteral("delete from finger_online_pasien where no_bpjs=\"%1\" and "
                       "tgl_kunjungan=\"%2\" and pesan=\"BPJS\" and no_apm=\"%3\"") +
            (older.isEmpty()
                 ? QString()
                 : QStringLiteral(" and id not in (") + platform::sqlValueList(connection, older) + u')'),
        {fields.edt_nobpjsinbox, fields.tgl_kunjunganinbox.toString(QStringLiteral("yyyy-MM-dd")), code}));

    // An edition with an empty test value gets no log delete. The tanggal>=since bound limits the
    // delete to log rows written after the snapshot.
    if (!traits.mobileChainLogTest.isEmpty())
        statements.push_back(platform::sqlText(
            connection,
            QStringLiteral("delete from finger_laporan where nama=\"Daftar\" and kode=\"%1\" and "
                           "idpasien=\"%2\" and test=\"%3\" and tanggal>=\"%4\""),
            {code, fields.edt_noindexinbox, traits.mobileChainLogTest, before.since}));

    // Runs after the copy delete, so the copy written by this run is already gone when the copy
    // marks are put back.
    restoreMarks(connection, QStringLiteral("finger_online"), before.bookings, code, statements);
    restoreMarks(connection, QStringLiteral("finger_online_pasien"), before.copies, code, statements);
    return statements;
}

MjknTakeBackOutcome takeBackMjknRegistration(platform::Connection& connection,
                                             const core::EditionTraits& traits,
                                             const MjknRegistration& registration) {
    // Every early return of Kept leaves before commit(), so nothing below is committed on those
    // paths.
    platform::Transaction transaction(connection);
    if (!registration.rows.empty()) {
        // A desk's call locks the same rows first: whichever comes second
        // sees what the first one left.
        const std::vector<MjknWrittenRow> now =
            digestRows(connection.execute(QStringLiteral("select id, ") + kRowDigest +
                                          QStringLiteral(" as digest from finger_unit where id in (") +
                                          platform::sqlValueList(connection, rowIds(registration.rows)) +
                                          QStringLiteral(") order by id for update")));
        QHash<QString, QString> written;
        for (const MjknWrittenRow& row : registration.rows)
            written.insert(row.id, row.digest);
        // Fewer locked rows than recorded means a row was deleted since the chain wrote it.
        if (now.size() != registration.rows.size())
            return MjknTakeBackOutcome::Kept;
        // Any recorded row whose columns differ from the chain's digest has been touched by a
        // desk.
        for (const MjknWrittenRow& row : now)
            if (written.value(row.id) != row.digest)
                return MjknTakeBackOutcome::Kept;
        // Any finger_loket row with the code on the queue day keeps the registration.
        const QString calls =
            connection
                .execute(platform::sqlText(
                    connection,
                    QStringLiteral(
                        "select count(*) as n from finger_loket where kode=\"%1\" and Tanggal=\"%2\""),
                    {registration.fields.numbers.lbl_NoUrut, registration.fields.numbers.lbl_date}))
                .firstValue(QStringLiteral("n"));
        if (calls != QStringLiteral("0"))
            return MjknTakeBackOutcome::Kept;
    }
    // Checked whether or not queue rows were recorded: a booking with its visit is never taken
    // back.
    if (bookingHasVisit(connection, registration))
        return MjknTakeBackOutcome::Kept;
    // Each undo statement runs inside the same transaction that still holds the row locks.
    for (const QString& statement : mjknUndoStatements(connection, traits, registration))
        connection.execute(statement);
    transaction.commit();
    return MjknTakeBackOutcome::TakenBack;
}

std::vector<MjknLeftover> findMjknLeftovers(platform::Connection& connection,
                                            const core::EditionTraits& traits, const QString& day) {
    // The row's booking: the one its chain marked with its code, else a pending one.
    const QString markedState = QStringLiteral("o.flag=\"sudah\" and o.no_apm=u.kode");
    const QString pendingState = QStringLiteral("o.flag<>\"sudah\"");
    // The insurer clinic code of the booking marked with the row's code, else that of a pending
    // booking. The visit test uses it as the booking's clinic.
    const QString bookingCode = QStringLiteral("ifnull(") +
                                bookingOfRow(markedState, QStringLiteral("o.unit_id")) + u',' +
                                bookingOfRow(pendingState, QStringLiteral("o.unit_id")) + u')';
    // Selects the day's registration-desk rows with flag_jkn "1", a name starting "(M-JKN" and a
    // card, whose booking has no visit and whose card and day carry no given-up log. Rows come in
    // id order, so the first row of a card is its lowest id.
    const platform::ResultSet found = connection.execute(platform::sqlText(
        connection,
        QStringLiteral("select u.NoKartu as no_bpjs, u.NoPasien as NoPasien, u.kode as kode, ") +
            bookingOfRow(markedState) + QStringLiteral(" as marked, ") + bookingOfRow(pendingState) +
            QStringLiteral(" as pending, ") + bookingCode +
            QStringLiteral(" as unit_id from finger_unit u where u.UnitID=\"Pendaftaran\" and "
                           "u.flag_jkn=\"1\" and u.NamaPasien like \"(M-JKN%%\" and u.NoKartu<>\"\" and "
                           "substring(u.TanggalFingger,1,10)=\"%1\"") +
            core::dayPrefixCondition(connection, QStringLiteral("u.TanggalFingger"), day) +
            // Counted per row through the patient's and the card's day indexes: as "not exists" the
            // server may read the whole day's visits first.
            QStringLiteral(" and ") +
            bookingVisitCount(QStringLiteral("u.NoPasien"), QStringLiteral("\"%1\""), bookingCode) +
            QStringLiteral("=0 and (select count(*) from finger_online_non n where "
                           "n.no_bpjs=u.NoKartu and n.tgl_kunjungan=\"%1\" and n.keterangan=\"%2\")=0 "
                           "order by u.id"),
        {day, kLeftoverKind}));
    std::vector<MjknLeftover> leftovers;
    QSet<QString> cards;
    for (const std::vector<QString>& row : found.rows) {
        // An empty value is taken to mean no booking of that state was found.
        const QString& marked = row.at(3);
        const QString& pending = row.at(4);
        // Rows without their booking marked are half-done only where the
        // procedure committed them on their own; elsewhere they are not the
        // machine's to take back.
        if (cards.contains(row.at(0)) ||
            (marked.isEmpty() && (pending.isEmpty() || !traits.mobileChainRowsByProcedure)))
            continue;
        cards.insert(row.at(0));
        MjknLeftover leftover;
        // The marked booking wins over a pending one, matching bookingCode's ifnull order.
        leftover.bookingId = marked.isEmpty() ? pending : marked;
        leftover.card = row.at(0);
        leftover.marked = !marked.isEmpty();
        leftover.day = day;
        leftover.patientId = row.at(1);
        leftover.code = row.at(2);
        leftover.insurerCode = row.at(5);
        // The rows are read again with their digests as they are now, for a later take-back to
        // compare against.
        leftover.rows =
            readMjknWrittenRows(connection, leftover.card, leftover.code, day, QStringLiteral("0"));
        leftovers.push_back(leftover);
    }
    return leftovers;
}

bool mjknLeftoverFinished(platform::Connection& connection, const MjknLeftover& leftover) {
    // Applies the same visit rule as the take-back, to the leftover's patient, day and insurer
    // clinic code.
    return bookingHasVisit(connection, unmarkedLeftoverRegistration(leftover));
}

// registered stays false and before stays empty, so mjknUndoStatements on this value deletes only
// the queue rows. Setting lbl_date to the day gives the take-back's finger_loket count its date.
MjknRegistration unmarkedLeftoverRegistration(const MjknLeftover& leftover) {
    MjknRegistration registration;
    registration.fields.edt_nobpjsinbox = leftover.card;
    registration.fields.edt_noindexinbox = leftover.patientId;
    registration.fields.tgl_kunjunganinbox = QDate::fromString(leftover.day, Qt::ISODate);
    registration.fields.numbers.lbl_NoUrut = leftover.code;
    registration.fields.numbers.lbl_date = leftover.day;
    registration.fields.lbl_bpjs_kode_poli = leftover.insurerCode;
    registration.rows = leftover.rows;
    return registration;
}

bool mjknBookingLogged(platform::Connection& connection, const QString& card, const QString& day,
                       const QString& kind) {
    // True when at least one finger_online_non row for the card and day has keterangan equal to
    // kind.
    return connection
               .execute(platform::sqlText(connection,
                                          QStringLiteral("select count(*) as n from finger_online_non where "
                                                         "no_bpjs=\"%1\" and tgl_kunjungan=\"%2\" and "
                                                         "keterangan=\"%3\""),
                                          {card, day, kind}))
               .firstValue(QStringLiteral("n")) != QStringLiteral("0");
}

bool mjknBookingGivenUp(platform::Connection& connection, const QString& card, const QString& day) {
    return mjknBookingLogged(connection, card, day, kLeftoverKind);
}

QString mjknGivenUpKind() {
    return kLeftoverKind;
}

QString mjknLeftoverLogStatement(const platform::Connection& connection, const QString& card,
                                 const QString& day, const QString& code) {
    // Copies a single finger_online row with status "2" for the card and day into
    // finger_online_non, with the leftover kind and the code. When no such booking exists, nothing
    // is inserted. Once the row is written, findMjknLeftovers and mjknBookingGivenUp both treat
    // the card's day as given up.
    return platform::sqlText(
        connection,
        QStringLiteral(
            "insert into finger_online_non(patient_id,nama,no_hp,tgl_kunjungan,antrian,no_bpjs,unit_id,"
            "poli,tgl_sms,flag,keterangan,no_apm) select a.patient_id,a.nama,a.no_hp,a.tgl_kunjungan,"
            "a.antrian,a.no_bpjs,a.unit_id,a.poli,a.tgl_sms,a.flag,\"%3\",\"%4\" from finger_online a "
            "where a.no_bpjs=\"%1\" and a.status=\"2\" and a.tgl_kunjungan=\"%2\" limit 1"),
        {card, day, kLeftoverKind, code});
}

} // namespace registration

/*
 * Registers a checked-in booking's visit without a desk user, on one of two paths chosen in write.
 * When the edition writes machine visits by procedure, an insured visit goes through one
 * stored-procedure call that commits by itself; every other visit is written here as rows in one
 * transaction, under the day's arrival-order lock. Both paths expect readInputs to have filled the
 * labels first. Both report through UnattendedVisitResult, which carries the statements that ran,
 * rather than through dialogs. A lost answer to the commit or the call is settled by a look-up on
 * a fresh session, which can end as written, not written or unknown.
 */
#include "registration/UnattendedVisit.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NamedLock.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"

#include <optional>

namespace registration {

namespace {

// Gives dates as yyyy-MM-dd, the text form in which every statement of this file compares days.
QString dayText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The day flag of the caller screen's check-in.
enum class VisitDay { Today, Tomorrow, Neither };

// Only the exact texts "0" and "1" pick a day. An empty flag or any other text gives Neither, and
// then callProcedure and an insured writeRows write nothing.
VisitDay visitDayOf(const QString& flag) {
    if (flag == QStringLiteral("0"))
        return VisitDay::Today;
    if (flag == QStringLiteral("1"))
        return VisitDay::Tomorrow;
    return VisitDay::Neither;
}

// Example: what "histories" and error "E" give "Data gagal ditambahkan histories", a line break,
// then "E".
QString failedText(const QString& what, const QString& error) {
    return QStringLiteral("Data gagal ditambahkan ") + what + QStringLiteral("\r\n") + error;
}

} // namespace

// ---------------------------------------------------------------------------
// Statements

QString visitProcedureCallStatement(const platform::Connection& connection, const VisitForm& f,
                                    const VisitLabels& l, const QString& day, const QString& arrival) {
    // Arguments 1 to 30 are the columns of the insured visit insert, 31 the fee flag.
    const QString head = QStringLiteral(
        "call SPapmsimpus('%1','%2','%3','%4','%5','%6','%7','%8','%9','%10','%11','%12','%13','%14',"
        "'%15','%16','%17','%18','%19','%20','%21','%22','%23','%24','%25','%26','%27','%28','%29','%30',"
        "'%31',");
    // Thirty-one quoted arguments are always present. The arrival becomes a 32nd quoted argument
    // only when given; otherwise the call's last argument is the server's now(), and %32 does not
    // appear in the template.
    const QString templ = head + (arrival.isEmpty() ? QStringLiteral("now())") : QStringLiteral("'%32')"));
    // The values follow the placeholders in order: the 30 visit columns as visitInsertStatement
    // passes them, except that `day` takes the second place instead of the form's date, then the
    // fee flag as %31 and the arrival as %32.
    return platform::sqlText(connection, templ,
                             {f.edt_noindexinbox,
                              day,
                              f.edt_jenispuskesmas,
                              f.edt_namapetugas,
                              f.edt_namakkinbox,
                              f.edt_namapasieninbox,
                              l.lbl_work_id,
                              l.lbl_alamat,
                              l.lbl_orchard_id,
                              l.lbl_village_id,
                              l.age.lbl_harigrouppage,
                              l.age.lbl_bulangrouppage,
                              l.age.lbl_tahungrouppage,
                              l.age.lbl_groupage_id,
                              f.edt_statuspasien,
                              l.lbl_typepatient_id,
                              f.edt_jenistindakan,
                              f.edt_pengirim,
                              l.lbl_sex_id,
                              f.edt_kodepoliinbox,
                              f.edt_nobpjsinbox,
                              l.lbl_nik,
                              l.lbl_minggu,
                              l.lbl_bulannya,
                              l.lbl_tahunnya,
                              f.edt_jeniskunjungan,
                              f.lbl_education_id,
                              l.lbl_gakin,
                              f.edt_polibpjs,
                              f.lbl_ppk_cocok,
                              l.lbl_bayar,
                              arrival});
}

QString unattendedHistoryStatement(const platform::Connection& connection, const QString& visitId,
                                   const QString& day, const QString& arrival, const QString& bayar) {
    // The arrival goes in as placeholder %4 only when given. Otherwise the select writes the
    // server's now(), and the fourth value fills nothing.
    const QString time = arrival.isEmpty() ? QStringLiteral("now()") : QStringLiteral("\"%4\"");
    // The arrival order is one more than the highest urut among histories whose arrival begins
    // with `day`, or 1 when the day has none; e.g. urut 1 to 4 already written gives 5. The day's
    // LIKE wildcards are escaped, so it matches only as a literal prefix.
    return platform::sqlText(
        connection,
        core::withDayPrefix(
            connection,
            QStringLiteral(
                "insert into histories(visit_id,waktu_datang,urut,petugas_medis,bayar) select visits.id,") +
                time +
                QStringLiteral(
                    ",(select ifnull(max(histories.urut)+1, 1) from histories where histories.waktu_datang "
                    "like \"%2%%\" limit 1) as urut,workers.nama,\"%3\" from visits left join workers on "
                    "(visits.entry_id=workers.id) left join typepatients on "
                    "(visits.typepatient_id=typepatients.id) where visits.id=\"%1\" order by visits.id desc "
                    "limit 1 "),
            day),
        {visitId, core::escapeLikeWildcards(day), bayar, arrival});
}

namespace {

// Reads the integer column n of the first row; the count and the max-id queries in this file both
// name their result n for it.
int firstCount(platform::Connection& connection, const QString& statement) {
    return connection.execute(statement).firstValue(QStringLiteral("n")).toInt();
}

// Used after a lost commit: a count above zero means the visit with this id reached the server.
QString visitCountStatement(const platform::Connection& connection, const QString& visitId) {
    return platform::sqlText(connection, QStringLiteral("select count(*) as n from visits where id=\"%1\""),
                             {visitId});
}

} // namespace

// ---------------------------------------------------------------------------
// The registration

UnattendedVisit::UnattendedVisit(platform::Connection& connection, const core::EditionTraits& traits,
                                 const platform::Clock& clock)
    : m_connection(connection), m_traits(traits), m_clock(clock) {}

// Fills the labels in the order the statements need them: fee flag, the visit period from the
// clock's today, the patient's master data, then the age labels. Only the age step returns text,
// prefixed "error umur: ".
QString UnattendedVisit::readInputs(const VisitForm& form, VisitLabels& labels) const {
    readHealthCentreFee(m_connection, labels);
    fillVisitPeriod(m_clock.today(), labels);
    readPatientMasterData(m_connection, form.edt_noindexinbox, labels);
    return fillAgeLabels(m_clock, form.tgl_lahirinbox, labels.age, QStringLiteral("error umur: "));
}

UnattendedVisitResult UnattendedVisit::write(const UnattendedVisitInput& input,
                                             const VisitLabels& labels) const {
    // The procedure is used only for an insured visit. An uninsured one is written as rows even
    // under this trait, and writeRows then writes the visit alone, with no history, expense or
    // laboratory row.
    if (m_traits.machineVisitByProcedure && input.form.insured())
        return callProcedure(input, labels);
    return writeRows(input, labels);
}

// Asked once per registration, so that every row of it carries the same next day.
QString UnattendedVisit::nextDay() const {
    // The server's date plus one day, so the next day follows the database clock rather than the
    // machine's.
    return m_connection
        .execute(QStringLiteral("select date_format(now(), \"%Y-%m-%d\")+ INTERVAL 1 DAY as tanggal"))
        .firstValue(QStringLiteral("tanggal"));
}

UnattendedVisitResult UnattendedVisit::writeRows(const UnattendedVisitInput& input,
                                                 const VisitLabels& labels) const {
    // The default result reports a completed chain with no visit written, which is what the early
    // return below hands back.
    UnattendedVisitResult result;
    const VisitDay dayKind = visitDayOf(input.dayFlag);
    const bool insured = input.form.insured();
    // The clinic name is compared exactly against the laboratory names, so another spelling gets
    // no laboratory row.
    const bool laboratory = isLaboratoryClinic(input.form.cb_namapoliinbox);
    // The satellites hang on the visit this registration wrote; without one
    // (an insured visit for neither day) there is nothing to attach them to.
    if (insured && dayKind == VisitDay::Neither)
        return result;
    // History, expense and insurance rows need a visit day. The laboratory row needs none, so an
    // uninsured visit for neither day can still get one.
    const bool datedSteps = dayKind != VisitDay::Neither && !m_traits.machineVisitByProcedure;
    const bool laboratoryStep = laboratory && !m_traits.machineVisitByProcedure;

    const QString visitDay = dayText(input.visitDate);
    // For the next day, every dated step uses the server's next day, asked once here; otherwise it
    // uses the booking's visit day.
    const QString stepDay = dayKind == VisitDay::Tomorrow ? nextDay() : visitDay;
    VisitForm form = input.form;
    // The visit row's tanggal comes from tgl_smsinbox. An insured visit takes the step day, so a
    // next-day insured visit is dated the next day, while an uninsured one keeps the booking's
    // visit day.
    form.tgl_smsinbox = QDate::fromString(insured ? stepDay : visitDay, Qt::ISODate);

    // A statement is added to result.statements only after execute returned, so a failing one is
    // not listed.
    const auto run = [&](const QString& text) {
        const platform::ResultSet rows = m_connection.execute(text);
        result.statements.push_back(text);
        return rows;
    };

    // The arrival order of the day is read and written under the same lock the desks take.
    const ArrivalOrderLock lock(m_connection, stepDay, lockTimeoutSeconds);
    // The transaction is held in an optional so that a failing step can end it with reset() before
    // the deletes run outside it. It is declared after the lock, so it ends before the lock is
    // released.
    std::optional<platform::Transaction> transaction;
    transaction.emplace(m_connection);

    // The statement is built before the try, so the trace of a next-day insured visit is written
    // even if the insert then fails; a same-day insured visit is traced only after the insert
    // succeeded.
    const QString visit = visitInsertStatement(m_connection, form, labels);
    if (insured && dayKind == VisitDay::Tomorrow)
        platform::writeTraceFile(QStringLiteral("visitbpjsbesok.txt"), visit);
    try {
        // The insert id becomes the visitId that every later step selects by.
        result.visitId = QString::number(run(visit).insertId);
    } catch (const platform::DatabaseError& error) {
        // Names the failure by kind: "visit" for an uninsured visit, otherwise today's or
        // tomorrow's insured visit.
        const QString what = !insured                     ? QStringLiteral("visit")
                             : dayKind == VisitDay::Today ? QStringLiteral("visit skrg ")
                                                          : QStringLiteral("visit besok ");
        // Nothing was written: the failing insert is the first of the registration.
        result.completed = false;
        result.message = failedText(what, error.text());
        result.kind = platform::MsgKind::Error;
        result.pressKeluar = true;
        return result;
    }
    if (insured && dayKind == VisitDay::Today)
        platform::writeTraceFile(QStringLiteral("visitbpjsskrg.txt"), visit);

    // Each later step: its statement, the trace file it leaves before running,
    // and the word its failure names.
    struct Step {
        QString statement;
        QString traceBefore;
        QString what;
    };
    std::vector<Step> steps;
    // The order matters: history, expense, then the insurance registration. Each one selects from
    // the visit row just inserted in this transaction.
    if (datedSteps) {
        const bool today = dayKind == VisitDay::Today;
        // A same-day history gets an empty arrival, so the server's now() is written. A next-day
        // history is given the next day itself as its arrival.
        steps.push_back({unattendedHistoryStatement(m_connection, result.visitId, stepDay,
                                                    today ? QString() : stepDay, labels.lbl_bayar),
                         today ? QStringLiteral("historiesskrg.txt") : QStringLiteral("historiesbesok.txt"),
                         QStringLiteral("histories")});
        steps.push_back(
            {expenseInsertStatement(m_connection, result.visitId), QString(), QStringLiteral("expense")});
        // Only a next-day insured registration leaves a trace file before it runs.
        if (insured)
            steps.push_back({insuranceRegistrationStatement(m_connection, result.visitId),
                             today ? QString() : QStringLiteral("btn_bpjsregrisbesok.txt"),
                             QStringLiteral("bpjsregris")});
    }
    // Runs after the dated steps, for a laboratory clinic whenever the edition does not write
    // machine visits by procedure.
    if (laboratoryStep)
        steps.push_back(
            {laboratoryInsertStatement(m_connection, result.visitId), QString(), QStringLiteral("laborat")});

    // A step's trace is written before the step runs, so it exists even when the step fails.
    for (const Step& step : steps) {
        if (!step.traceBefore.isEmpty())
            platform::writeTraceFile(step.traceBefore, step.statement);
        try {
            run(step.statement);
        } catch (const platform::DatabaseError& error) {
            // Nothing of this registration stays: the transaction is undone,
            // and the deletes catch what a table without transactions kept.
            transaction.reset();
            // Only a failed history step names a trace file for the visit delete:
            // deletehistories1.txt for today, delbesokhistories1.txt for the next day.
            const bool histories = step.what == QStringLiteral("histories");
            undo(result.visitId, !histories                   ? QString()
                                 : dayKind == VisitDay::Today ? QStringLiteral("deletehistories1.txt")
                                                              : QStringLiteral("delbesokhistories1.txt"));
            result.completed = false;
            result.message = failedText(step.what, error.text());
            result.kind = platform::MsgKind::Error;
            result.pressKeluar = true;
            return result;
        }
    }
    // Only a lost answer is looked up; any other exception from the commit propagates to the
    // caller.
    try {
        transaction->commit();
    } catch (const platform::CommitUnknown& lost) {
        // Written: the visit stands, and nothing false is said of it.
        const std::optional<bool> written = m_connection.lookUpAfterLoss(
            lost.session(),
            [&](platform::Connection& c) {
                // Counts the visit by its id on the look-up session.
                return firstCount(c, visitCountStatement(c, result.visitId)) > 0;
            },
            platform::kUnattendedLookUpSeconds);
        // Outcome unknown within kUnattendedLookUpSeconds: thrown as VisitOutcomeUnknown, carrying
        // the text and code that outcomeUnknown builds from the lost error.
        if (!written) {
            const platform::DatabaseError unknown = platform::outcomeUnknown(lost);
            throw VisitOutcomeUnknown(unknown.text(), unknown.code());
        }
        if (!*written)
            throw platform::DatabaseError(lost.text(), lost.code());
    }
    // Reached after a confirmed commit, or after a lost one that the look-up found written.
    result.visitWritten = true;
    return result;
}

// Every delete is tried: one that fails must not keep the others from running
// nor hide the message of the step that failed.
void UnattendedVisit::undo(const QString& visitId, const QString& traceFile) const {
    // Swallows only DatabaseError, so each delete is attempted whatever happened to the one
    // before.
    const auto tryRun = [this](const QString& statement) {
        try {
            m_connection.execute(statement);
        } catch (const platform::DatabaseError&) {
        }
    };
    // The visit is deleted first. It is traced only when a trace file is named, and only after the
    // delete was tried.
    const QString visit =
        platform::sqlText(m_connection, QStringLiteral("delete from visits where id='%1'; "), {visitId});
    tryRun(visit);
    if (!traceFile.isEmpty())
        platform::writeTraceFile(traceFile, visit);
    // Then the four satellite tables by visit_id. A table this registration never reached has
    // nothing to delete.
    for (const char* table : {"histories", "expenses", "bpjs_registrations", "visitlabs"})
        tryRun(platform::sqlText(m_connection,
                                 QStringLiteral("delete from ") + QLatin1String(table) +
                                     QStringLiteral(" where visit_id='%1';  "),
                                 {visitId}));
}

// The procedure commits its rows itself (it starts its own transaction), so
// it runs outside any transaction of ours.
UnattendedVisitResult UnattendedVisit::callProcedure(const UnattendedVisitInput& input,
                                                     const VisitLabels& labels) const {
    UnattendedVisitResult result;
    const VisitDay dayKind = visitDayOf(input.dayFlag);
    // Neither day: nothing is called, and the default result reports no visit written and no
    // message.
    if (dayKind == VisitDay::Neither)
        return result;
    const bool today = dayKind == VisitDay::Today;
    // The procedure's day is the booking's day for the next day, and the form's visit date
    // otherwise. A next-day call also passes that day as the arrival.
    const QString day = today ? dayText(input.visitDate) : input.bookingDay;
    const QString call = visitProcedureCallStatement(m_connection, input.form, labels, day,
                                                     today ? QString() : input.bookingDay);
    // The call is traced before the lock is taken, so even a call that never runs leaves its text.
    platform::writeTraceFile(today ? QStringLiteral("call sp SPapmsimpus mjkn skrg")
                                   : QStringLiteral("call sp SPapmsimpus mjkn besok"),
                             call);
    // Uses the same lock name and day key as ArrivalOrderLock, but taken directly, so that failing
    // to get it becomes the error caught below rather than escaping.
    platform::NamedLock lock(m_connection, QStringLiteral("visit-arrival"), day, lockTimeoutSeconds);
    QString lastVisit;
    try {
        // Thrown inside the try so it is reported like a failed call. lastVisit is still empty, so
        // no look-up follows.
        if (!lock.acquired())
            throw platform::DatabaseError(
                QStringLiteral("Kunjungan tanggal %1 sedang disimpan oleh loket lain").arg(day));
        // The procedure commits by itself: a visit after this id is the one it wrote.
        lastVisit = QString::number(
            firstCount(m_connection, QStringLiteral("select ifnull(max(id),0) as n from visits")));
        // The call runs only after the highest visit id was read, so any visit the procedure
        // writes has a larger id.
        m_connection.execute(call);
        result.statements.push_back(call);
        result.visitWritten = true;
    } catch (const platform::DatabaseError& error) {
        QString told = error.text();
        // Only a lost connection after the max id was read is looked up; any other error is
        // reported with its own text.
        if (platform::isConnectionLoss(error.code()) && !lastVisit.isEmpty()) {
            const std::optional<bool> written = m_connection.lookUpAfterLoss(
                m_connection.lostSession(),
                [&](platform::Connection& c) {
                    // A visit after lastVisit for this patient on this day means the call's commit
                    // reached the server; e.g. lastVisit 120 and a row 121 for the patient give a
                    // count of 1.
                    return firstCount(
                               c, platform::sqlText(c,
                                                    QStringLiteral("select count(*) as n from visits "
                                                                   "where id>\"%1\" and patient_id=\"%2\" "
                                                                   "and tanggal=\"%3\""),
                                                    {lastVisit, input.form.edt_noindexinbox, day})) > 0;
                },
                platform::kUnattendedLookUpSeconds);
            // Found written: reported as success, with the call recorded and no message.
            if (written && *written) {
                result.statements.push_back(call);
                result.visitWritten = true;
                return result;
            }
            if (!written) {
                told = platform::outcomeUnknown(error).text();
                result.visitUnknown = true;
            }
        }
        // The failure is only reported: completed stays true and pressKeluar stays false, so a
        // failed call does not stop the chain.
        result.message = (today ? QStringLiteral("SPapmsimpus skrg tidak jalan: ")
                                : QStringLiteral("SPapmsimpus besok tidak jalan: ")) +
                         told;
    }
    return result;
}

} // namespace registration

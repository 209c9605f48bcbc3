/*
 * Copies a committed registration to the remote database behind a web-service gateway.
 * mirroredStatements turns each locally run statement into a remote one. The visit insert goes as
 * it ran; the rows that hang on the visit are rebuilt to find it by date and patient, and every
 * statement passes through remoteQuoting. send runs them in order through the query components
 * that the constructor makes and bindTo binds, picking one per step. All the statements of a
 * registration share one deadline, and what did not get through is gathered into a SendReport text
 * for the caller.
 */
#include "registration/MirroredInserts.h"
#include "core/DayFilter.h"
#include "core/QueueLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/net/HttpPost.h"
#include "webservice/uWSQuery.h"

namespace registration {

namespace {

// The remote rows find their visit by date and patient: the remote visit ids
// are not the local ones.
QString historyStatement(const platform::Connection& c, const QString& date, const QString& patient,
                         const QString& arrival, const QString& bayar) {
    // %1 is the date, %2 the patient, %3 the arrival time and %4 the arrival's first ten
    // characters with LIKE wildcards escaped; %5 is the payment label. urut is one more than the
    // highest urut among histories whose arrival starts with those ten characters, or 1 when there
    // are none.
    return platform::sqlText(
        c,
        core::withDayPrefix(
            c,
            QStringLiteral(
                "insert into histories(visit_id,waktu_datang,urut,petugas_medis,bayar) select visits.id,"
                "\"%3\","
                "(select ifnull(max(histories.urut)+1, 1) from histories where histories.waktu_datang like "
                "\"%4%%\" limit 1) as urut,workers.nama,\"%5\" from visits left join workers on "
                "(visits.entry_id=workers.id) left join typepatients on "
                "(visits.typepatient_id=typepatients.id) where visits.tanggal=\"%1\" and "
                "visits.patient_id='%2' order by visits.id desc limit 1 "),
            arrival.left(10)),
        {date, patient, arrival, core::escapeLikeWildcards(arrival.left(10)), bayar});
}

// The amount is js+jp+jb of the tariff named by healthcenters.administrasi_pasien when
// typepatients.bayar is 1, and 0 otherwise. The frequency is always "1".
QString expenseStatement(const platform::Connection& c, const QString& date, const QString& patient) {
    return platform::sqlText(
        c,
        QStringLiteral(
            "insert into expenses(visit_id,tarif_id,frekuensi,jumlah,bayar,js,jp,jb) select "
            "visits.id,tariffs.id,\"1\",if(typepatients.bayar=1,(tariffs.js+tariffs.jp+tariffs.jb),0) as "
            "bayar,typepatients.bayar,tariffs.js,tariffs.jp,tariffs.jb from visits left join typepatients on "
            "(visits.typepatient_id=typepatients.id), healthcenters left join tariffs on "
            "(tariffs.id=healthcenters.administrasi_pasien) where visits.tanggal=\"%1\" and "
            "visits.patient_id='%2' order by visits.id desc limit 1"),
        {date, patient});
}

// Card number, clinic code and sick flag come from the remote visit row itself. Both time columns
// start at the zero timestamp.
QString insuranceStatement(const platform::Connection& c, const QString& date, const QString& patient) {
    return platform::sqlText(
        c,
        QStringLiteral("insert into bpjs_registrations "
                       "(visit_id,tgldaftar,nokartu,kdpoli,kunjsakit,last_try,sent,rawatInap) select "
                       "id,tanggal,no_kartu,bpjs_polyclinic_kdpoli,kunj_sakit,\"0000-00-00 00:00:00\","
                       "\"0000-00-00 00:00:00\",\"10\" from visits where tanggal=\"%1\" and patient_id='%2' "
                       "order by id desc limit 1"),
        {date, patient});
}

// The registration time is the remote server's now(), and periksa starts at "0".
QString laboratoryStatement(const platform::Connection& c, const QString& date, const QString& patient) {
    return platform::sqlText(
        c,
        QStringLiteral("insert into visitlabs(patient_id,visit_id,datetime_register,periksa) select "
                       "visits.patient_id, visits.id,now(),\"0\" from visits where visits.tanggal=\"%1\" and "
                       "visits.patient_id='%2'  order by visits.id desc limit 1 "),
        {date, patient});
}

// Table a mirrored statement writes, for the message of rows not sent.
QString tableOf(VisitStep step) {
    switch (step) {
    case VisitStep::Visit:
        return QStringLiteral("visits");
    case VisitStep::History:
        return QStringLiteral("histories");
    case VisitStep::Expense:
        return QStringLiteral("expenses");
    case VisitStep::InsuranceRegistration:
        return QStringLiteral("bpjs_registrations");
    case VisitStep::Laboratory:
        return QStringLiteral("visitlabs");
    }
    return {};
}

} // namespace

QString remoteQuoting(const QString& statement) {
    QString out;
    out.reserve(statement.size() + 8);
    QChar quote; // the quote of the literal being read; null outside literals
    // Example: 'it\'s' becomes 'it''s', because the escaped quote matches the literal's quote and
    // is doubled. In "a\'b" the single quote is not the literal's quote, so it is written bare,
    // giving "a'b".
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement[i];
        if (quote.isNull()) {
            if (c == u'\'' || c == u'"')
                quote = c;
            out += c;
            continue;
        }
        // A backslash followed by a character is read as an escape pair, and escapes such as \n
        // keep their backslash. A backslash that ends the statement falls through and is copied as
        // it is.
        if (c == u'\\' && i + 1 < statement.size()) {
            const QChar escaped = statement[++i];
            if (escaped == quote)
                out += QString(2, quote);
            else if (escaped == u'\'' || escaped == u'"')
                out += escaped;
            else
                out += c + QString(escaped);
            continue;
        }
        out += c;
        // A quote doubled inside a literal is already in the portable form: both quotes are copied
        // and the literal goes on. A single quote closes the literal.
        if (c == quote) {
            if (i + 1 < statement.size() && statement[i + 1] == quote)
                out += statement[++i];
            else
                quote = QChar();
        }
    }
    return out;
}

std::vector<WrittenVisit::Statement> mirroredStatements(const platform::Connection& connection,
                                                        const VisitForm& form, const VisitLabels& labels,
                                                        const WrittenVisit& written) {
    const QString date = form.tgl_smsinbox.toString(QStringLiteral("yyyy-MM-dd"));
    const QString patient = form.edt_noindexinbox;
    std::vector<WrittenVisit::Statement> out;
    // Produces one remote statement per local one, with the same step and order, so send can tell
    // the visit insert from the rows after it.
    for (const WrittenVisit::Statement& local : written.statements) {
        QString text;
        switch (local.step) {
        case VisitStep::Visit:
            text = local.text;
            break;
        case VisitStep::History:
            text = historyStatement(connection, date, patient, written.arrival, labels.lbl_bayar);
            break;
        case VisitStep::Expense:
            text = expenseStatement(connection, date, patient);
            break;
        case VisitStep::InsuranceRegistration:
            text = insuranceStatement(connection, date, patient);
            break;
        case VisitStep::Laboratory:
            text = laboratoryStatement(connection, date, patient);
            break;
        }
        out.push_back({local.step, remoteQuoting(text)});
    }
    return out;
}

QString mirrorFailureText(const QString& error) {
    return QStringLiteral("Data gagal ditambahkan\r\n") + error;
}

namespace {

// What one registration's send did not get through, in the order it happened.
struct SendReport {
    QStringList failures;      // "Data gagal ditambahkan" and the error, per refused statement
    QStringList failedTables;  // statements sent and not confirmed: the gateway may or may not have them
    QStringList dependentRows; // not sent: the remote visit they hang on did not get through
    QStringList lateRows;      // not sent: the send's time-out had run out
    int seconds = 0;

    // Failure texts come first. Then come at most three lines, each only when its list has tables:
    // uncertain tables, late rows, dependent rows. Everything is joined by CRLF.
    QString text() const {
        QString out = failures.join(QStringLiteral("\r\n"));
        const auto line = [&out](const QString& lead, const QStringList& tables) {
            if (tables.isEmpty())
                return;
            if (!out.isEmpty())
                out += QStringLiteral("\r\n");
            out += lead + tables.join(QStringLiteral(", "));
        };
        line(QStringLiteral("Gagal atau belum pasti tersalin ke server cloud: "), failedTables);
        line(QStringLiteral("Tidak dikirim, batas waktu server cloud %1 detik habis: ").arg(seconds),
             lateRows);
        line(QStringLiteral("Data yang bergantung pada kunjungan ini tidak dikirim: "), dependentRows);
        return out;
    }
};

} // namespace

// The components are children of this object, and each is named after its member.
MirroredInserts::MirroredInserts(QObject* parent) : QObject(parent) {
    const auto make = [this](const char* name) {
        auto* query = new webservice::TWSQuery(this);
        query->setObjectName(QString::fromLatin1(name));
        return query;
    };
    WSQuery1 = make("WSQuery1");
    WSQuery2 = make("WSQuery2");
    WSQuery3 = make("WSQuery3");
    WSQuery4 = make("WSQuery4");
    WSQuery5 = make("WSQuery5");
    WSQuery6 = make("WSQuery6");
}

// m_gateway is a QPointer, so it reads as null once the connection object is destroyed. send then
// sets no deadline, and reconnect returns nothing.
void MirroredInserts::bindTo(webservice::TWSConnection* connection) {
    m_gateway = connection;
    for (webservice::TWSQuery* query : {WSQuery1, WSQuery2, WSQuery3, WSQuery4, WSQuery5, WSQuery6})
        query->Connection = connection;
}

// The visit insert picks its component by patient type, and each other step has its own. A value
// outside the enumerators falls back to WSQuery1.
webservice::TWSQuery* MirroredInserts::queryFor(VisitStep step, bool insured) const {
    switch (step) {
    case VisitStep::Visit:
        return insured ? WSQuery4 : WSQuery1;
    case VisitStep::History:
        return WSQuery2;
    case VisitStep::Expense:
        return WSQuery3;
    case VisitStep::InsuranceRegistration:
        return WSQuery5;
    case VisitStep::Laboratory:
        return WSQuery6;
    }
    return WSQuery1;
}

MirroredInserts::Outcome MirroredInserts::sendOne(webservice::TWSQuery& query, const QString& statement,
                                                  std::optional<QString>& error) {
    query.SQL.clear();
    query.SQL = QStringList{statement};
    try {
        // Execute returning false is a refusal with no text: the result is Failed and error is
        // left unset. Other exception types are not caught here and leave send.
        return query.Execute() ? Outcome::Sent : Outcome::Failed;
    } catch (const webservice::WebServiceNotSent&) {
        return Outcome::NotSent;
    } catch (const platform::AppError& failure) {
        error = failure.text();
    }
    return Outcome::Failed;
}

std::optional<QString> MirroredInserts::reconnect(webservice::TWSConnection* gateway) {
    // A missing gateway, or one already connected, gives no reason. A Connect that returns false
    // and one that throws AppError both give the same fixed text.
    if (!gateway || gateway->Connected())
        return std::nullopt;
    try {
        if (gateway->Connect())
            return std::nullopt;
    } catch (const platform::AppError&) {
        // As at start-up, the gateway's own text may carry its reply: only the outcome is told.
    }
    return QStringLiteral("Gagal konek ke Server Cloud");
}

QString MirroredInserts::send(const platform::Connection& connection, const VisitForm& form,
                              const VisitLabels& labels, const WrittenVisit& written) {
    SendReport report;
    // The scope lives until send returns, so every statement of this registration shares one
    // budget of timeoutSeconds counted from here. Without a gateway there is no deadline.
    std::optional<platform::HttpDeadlineScope> limit;
    if (m_gateway) {
        report.seconds = m_gateway->HTTP().timeoutSeconds;
        limit.emplace(m_gateway->HTTP(),
                      std::chrono::steady_clock::now() + std::chrono::seconds(report.seconds));
    }
    // A failed reconnect does not stop the loop. Its reason is only added to failures that carry
    // an error text.
    const std::optional<QString> notConnected = reconnect(m_gateway);

    bool visitSent = true;
    bool timeUp = false;
    for (const WrittenVisit::Statement& s : mirroredStatements(connection, form, labels, written)) {
        // Time-up is checked before the visit check. Once a send runs out of time, every later
        // table is reported late, even those that depend on a missing visit.
        if (timeUp) {
            report.lateRows << tableOf(s.step);
            continue;
        }
        if (!visitSent) {
            report.dependentRows << tableOf(s.step);
            continue;
        }
        std::optional<QString> error;
        const Outcome outcome = sendOne(*queryFor(s.step, form.insured()), s.text, error);
        // visitSent starts true so the visit insert itself is sent, and only this step changes it.
        // Example: the visit refused with error E leaves visitSent false, and every later table
        // goes to dependentRows. The text is then "Data gagal ditambahkan", E, a line naming
        // visits, and a line naming the dependents.
        if (s.step == VisitStep::Visit)
            visitSent = outcome == Outcome::Sent;
        if (outcome == Outcome::Sent)
            continue;
        // A step that ran out of time is counted late rather than failed, and it ends sending for
        // this registration.
        if (outcome == Outcome::NotSent) {
            timeUp = true;
            report.lateRows << tableOf(s.step);
            continue;
        }
        report.failedTables << tableOf(s.step);
        // A quiet refusal adds its table but no failure text.
        if (error)
            report.failures << mirrorFailureText(
                notConnected ? *error + QStringLiteral("\r\n") + *notConnected : *error);
    }
    return report.text();
}

} // namespace registration

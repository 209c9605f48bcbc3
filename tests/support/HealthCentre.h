#pragma once

// A health centre's database for the history tests and the benchmarks: loading
// it from the project's SQL files, pointing a desk at it, the values its
// statements of the day are built with, and the rows the server reads for them.

#include "core/App.h"
#include "core/AppSettings.h"
#include "core/CallStatements.h"
#include "core/Unit2.h"
#include "registration/MirroredInserts.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testing_support {

// Runs the statements of a SQL file of the project (path relative to its
// source folder) on a test database: "--" comment lines are dropped, statements
// end with ";", and each {NAME} of `values` is replaced by its text first.
inline void runSqlFile(TestDatabase& db, const QString& path,
                       const std::vector<std::pair<QString, QString>>& values = {}) {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QString text = QString::fromUtf8(file.readAll());
    for (const auto& [name, value] : values)
        text.replace(u'{' + name + u'}', value);
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            lines << line;
    for (const QString& statement : lines.join(u'\n').split(u';'))
        if (!statement.trimmed().isEmpty())
            db.exec(statement);
}

// Loads bench/history.sql with `rows` queue rows of history (a share of that in
// the other tables), then today's queue of bench/today.sql.
inline void loadHealthCentre(TestDatabase& db, qint64 rows) {
    if (rows > 0)
        runSqlFile(db, QStringLiteral("bench/history.sql"),
                   {{QStringLiteral("N"), QString::number(rows)},
                    {QStringLiteral("N2"), QString::number(rows / 2)},
                    {QStringLiteral("N4"), QString::number(rows / 4)},
                    {QStringLiteral("N8"), QString::number(rows / 8)}});
    runSqlFile(db, QStringLiteral("bench/today.sql"));
    db.exec(QStringLiteral("ANALYZE TABLE finger_unit, finger_loket, finger_laporan, visits, histories, "
                           "expenses, finger_online, finger_online_pasien"));
}

// Rows the server examined on one session so far: the Handler_read_* counters
// plus the index entries that index-condition pushdown looked at and dropped.
inline qint64 rowsExamined(platform::Connection& connection) {
    const platform::ResultSet status = connection.execute(QStringLiteral(
        "SHOW SESSION STATUS WHERE Variable_name LIKE 'Handler_read%' OR Variable_name LIKE 'Handler_icp%'"));
    qint64 reads = 0, icpAttempts = 0, icpMatches = 0;
    for (const auto& row : status.rows) {
        const QString name = row.at(0).toLower();
        const qint64 value = row.at(1).toLongLong();
        if (name.startsWith(QStringLiteral("handler_read")))
            reads += value;
        else if (name == QStringLiteral("handler_icp_attempts"))
            icpAttempts = value;
        else if (name == QStringLiteral("handler_icp_match"))
            icpMatches = value;
    }
    return reads + icpAttempts - icpMatches;
}

// A desk of a deliverable, started on the database its settings file names as
// the program starts (the form set made, the settings form's connect run);
// it neither ends nor restarts.
inline std::unique_ptr<core::App> openDesk(core::Deliverable deliverable, platform::Dialogs& dialogs,
                                           const QString& settingsPath) {
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &dialogs;
    options.settingsPath = settingsPath;
    options.quit = [] {};
    options.startNewInstance = [] { return true; };
    auto app = std::make_unique<core::App>(std::move(options));
    app->createForms();
    app->Form2->Button1Click();
    return app;
}

// The [db] section of a desk's settings file, for this database.
inline void pointAtDatabase(const core::AppSettings& s, const TestDatabase& db) {
    s.write(QStringLiteral("db"), QStringLiteral("host"), db.server().host);
    s.write(QStringLiteral("db"), QStringLiteral("user"), db.server().user);
    s.write(QStringLiteral("db"), QStringLiteral("password"), db.server().password);
    s.write(QStringLiteral("db"), QStringLiteral("namadb"), db.name());
    s.write(QStringLiteral("db"), QStringLiteral("port"), QString::number(db.server().port));
}

// A clinic desk of Poli Umum (counter 12) calling ticket A005, number 5, on `date`.
inline core::CallValues clinicCallOf(const QString& date) {
    core::CallValues v;
    v.code = QStringLiteral("A005");
    v.lastCode = QStringLiteral("A005");
    v.no = QStringLiteral("5");
    v.unit = QStringLiteral("Poli Umum");
    v.point = QStringLiteral("poli umum");
    v.counter = QStringLiteral("12");
    v.date = date;
    return v;
}

// The history insert that the cloud edition sends to the remote database for
// a visit of `patient` on `date` that arrived at `arrival`.
inline QString mirroredHistoryStatement(const platform::Connection& c, const QString& patient,
                                        const QDate& date, const QString& arrival) {
    registration::VisitForm form;
    form.edt_noindexinbox = patient;
    form.tgl_smsinbox = date;
    registration::WrittenVisit written;
    written.arrival = arrival;
    written.statements.push_back({registration::VisitStep::History, QString()});
    return registration::mirroredStatements(c, form, registration::VisitLabels(), written).front().text;
}

} // namespace testing_support

// How long one "Simpan" of the cloud edition holds the desk when its gateway
// is slow: a general patient's registration through the information-system
// form (three copies: visit, history, fee) against the test gateway whose
// every answer comes late, with the health centre of bench/today.sql on both
// sides. Prints per press the seconds, the statements the gateway ran and the
// message the desk read. Run with a server:
//   scripts/with-test-db.sh PORT build/bench/cloud_press [--late-ms 15000] [--presses 3] [--wstimeout N]
#include "core/App.h"
#include "core/Unit2.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInputSimpus.h"
#include "support/HealthCentre.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "support/TestGateway.h"
#include "webservice/uWSQuery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int option(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    const int lateMs = option(args, QStringLiteral("--late-ms"), 15000);
    const int presses = option(args, QStringLiteral("--presses"), 3);
    const int wstimeout = option(args, QStringLiteral("--wstimeout"), 0);

    testing_support::TestDatabase db;
    testing_support::loadHealthCentre(db, 0);
    testing_support::TestGateway gateway(webservice::DefaultToken);
    testing_support::loadHealthCentre(gateway.database(), 0);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    core::AppSettings settings(dir.filePath(QStringLiteral("koneksi.jjk")));
    testing_support::pointAtDatabase(settings, db);
    registration_tests::rememberDeskChoices(settings);
    gateway.pointSettingsAt(settings);
    if (wstimeout > 0)
        settings.write(QStringLiteral("dbsimpus"), QStringLiteral("wstimeout"), QString::number(wstimeout));

    testing_support::ScriptedDialogs dialogs;
    core::AppOptions options;
    options.deliverable = core::Deliverable::TandroCloud;
    options.dialogs = &dialogs;
    options.settingsPath = settings.path();
    options.quit = [] {};
    options.startNewInstance = [] { return true; };
    core::App app(std::move(options));
    app.createForms();
    app.Form2->Button1Click();
    if (!app.Form2->WSConnection1->Connected()) {
        std::fprintf(stderr, "the gateway did not accept the connect\n");
        return 1;
    }
    gateway.failQueries(testing_support::GatewayFault::LateAnswer, 0, lateMs);
    const QString today = db.scalar(QStringLiteral("SELECT CURDATE()"));

    std::printf("gateway answers after %d ms; [dbsimpus] wstimeout %s\n", lateMs,
                wstimeout > 0 ? qPrintable(QString::number(wstimeout)) : "(default)");
    for (int press = 0; press < presses; ++press) {
        registration::RegistrationForm& form = *app.frm_RegInputSimpus;
        registration_tests::fillPatient(app, form, QStringLiteral("Poli Umum"),
                                        QDate::fromString(today, Qt::ISODate), false);
        form.edt_noindexinbox->setText(QStringLiteral("P%1").arg(1001 + press * 7));
        dialogs.clear();
        const qsizetype ranBefore = gateway.statementsRun().size();
        QElapsedTimer timer;
        timer.start();
        registration_tests::saveModally(dialogs, form);
        const double seconds = double(timer.elapsed()) / 1000.0;
        QStringList tables;
        for (const QString& statement : gateway.statementsRun().mid(ranBefore))
            tables << statement.section(u' ', 2, 2).section(u'(', 0, 0);
        std::printf("press %d: %.1f s, gateway ran: %s\n", press + 1, seconds,
                    qPrintable(tables.join(QStringLiteral(", "))));
        for (const QString& text : dialogs.texts())
            std::printf("  message: %s\n",
                        qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))));
    }
    return 0;
}

#include "editions/ProgramStart.h"
#include "editions/machine/MachineClock.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"

namespace editions {

namespace {

QString reasonOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const platform::AppError*>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}

unsigned databaseCode(const std::exception& e) {
    const auto* database = dynamic_cast<const platform::DatabaseError*>(&e);
    return database ? database->code() : 0;
}

// The server's refusals of a login that pass without anybody at the machine:
// a full server or account, a host blocked after errors, a server shutting
// down, or an account, right or database that the site mends on the server.
bool isPassingRefusal(const std::exception& e) {
    switch (databaseCode(e)) {
    case 1040: // Too many connections
    case 1203: // the account's max_user_connections reached
    case 1226: // the account's hourly limits reached
    case 1129: // host blocked after connection errors
    case 1053: // server shutdown in progress
    case 1044: // access denied to the database
    case 1045: // access denied for the user
    case 1130: // host not allowed to connect
    case 1049: // unknown database
        return true;
    default:
        return false;
    }
}

// What a database that a restore has not finished answers: a table or stored
// procedure not made yet, a view whose table is not there yet, or a table the
// restore still holds locked while it fills it.
bool isNotWholeYet(const std::exception& e) {
    switch (databaseCode(e)) {
    case 1146: // table doesn't exist
    case 1305: // procedure does not exist
    case 1356: // view references invalid table(s)
    case 1205: // lock wait timeout
        return true;
    default:
        return false;
    }
}

// A start worth trying again: the server cannot be reached, it refuses for a
// cause that passes, or the database is not whole yet.
bool serverMayAcceptLater(const std::exception& e) {
    return platform::isClientLibraryError(e) || isPassingRefusal(e) || isNotWholeYet(e);
}

// A session with the settings the program connects with (the settings form's
// before-connect reads the same keys).
void useProgramSettings(platform::Connection& connection, const core::AppSettings& settings) {
    const QString db = QStringLiteral("db");
    connection.hostName = settings.read(db, QStringLiteral("host"));
    connection.user = settings.read(db, QStringLiteral("user"));
    connection.password = settings.read(db, QStringLiteral("password"));
    connection.database = settings.read(db, QStringLiteral("namadb"));
    connection.port = platform::toInt(settings.read(db, QStringLiteral("port")));
}

// A table the restore still fills: the server's text, and which table.
[[noreturn]] void tableStillLocked(const platform::DatabaseError& e, const QString& table) {
    throw platform::DatabaseError(e.text().section(u'\r', 0, 0) +
                                      QStringLiteral("\n(tabel `%1` masih dikunci proses lain, misalnya "
                                                     "restore yang sedang mengisinya)")
                                          .arg(table),
                                  e.code());
}

// Looks at every table and procedure of the whole database on a session of its
// own, before the program reads anything, so that a machine never starts on a
// database a restore has not finished. Throws the server's error for the first
// one missing or still being filled; any other failure is left to the start
// itself, which meets and reports it as before.
void requireWholeDatabase(const core::App& app) {
    const WholeDatabase whole = wholeDatabaseFor(app.traits());
    try {
        platform::Connection probe;
        useProgramSettings(probe, app.settings());
        probe.execute(QStringLiteral("SET SESSION lock_wait_timeout=%1").arg(kTableFillWaitSeconds));
        for (const QString& table : whole.tables) {
            try {
                probe.execute(QStringLiteral("select 1 from `%1` where 0").arg(table));
            } catch (const platform::DatabaseError& e) {
                if (e.code() == 1205)
                    tableStillLocked(e, table);
                throw;
            }
        }
        for (const QString& procedure : whole.procedures)
            probe.execute(QStringLiteral("show create procedure `%1`").arg(procedure));
    } catch (const std::exception& e) {
        if (serverMayAcceptLater(e))
            throw;
    }
}

} // namespace

WholeDatabase wholeDatabaseFor(const core::EditionTraits& traits) {
    WholeDatabase whole;
    // In a dump's order, so that the screen names the table a restore makes next.
    whole.tables = {QStringLiteral("actions"),
                    QStringLiteral("bpjs_polyclinics"),
                    QStringLiteral("bpjs_polyclinics_puskesmas"),
                    QStringLiteral("bpjs_registrations"),
                    QStringLiteral("consignors"),
                    QStringLiteral("expenses"),
                    QStringLiteral("finger_laporan"),
                    QStringLiteral("finger_libur"),
                    QStringLiteral("finger_loket"),
                    QStringLiteral("finger_online"),
                    QStringLiteral("finger_online_non"),
                    QStringLiteral("finger_online_pasien"),
                    QStringLiteral("finger_unit"),
                    QStringLiteral("groupvisits"),
                    QStringLiteral("healthcenters"),
                    QStringLiteral("histories"),
                    QStringLiteral("orchards"),
                    QStringLiteral("patients"),
                    QStringLiteral("poschecks"),
                    QStringLiteral("tariffs"),
                    QStringLiteral("typepatients"),
                    QStringLiteral("units"),
                    QStringLiteral("units_antrian"),
                    QStringLiteral("villages"),
                    QStringLiteral("visitlabs"),
                    QStringLiteral("visits"),
                    QStringLiteral("workers")};
    // A dump makes its stored procedures after all its tables.
    if (traits.mobileChainRowsByProcedure)
        whole.procedures << QStringLiteral("SPinsertFingerUnitJKN");
    if (traits.machineVisitByProcedure)
        whole.procedures << QStringLiteral("SPapmsimpus");
    return whole;
}

ProgramStart::ProgramStart(platform::Dialogs& dialogs, std::function<core::App&()> makeApp,
                           std::function<void(int)> exit, int retryMs)
    : m_dialogs(dialogs), m_makeApp(std::move(makeApp)), m_exit(std::move(exit)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    QObject::connect(&m_retry, &QTimer::timeout, [this] {
        // A start that ends after its box ends the message loop as well.
        if (tryStart() && m_exitCode != 0)
            m_exit(m_exitCode);
    });
    m_restartCheck.setInterval(1000);
    m_restartCheck.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_restartCheck, &QTimer::timeout, [this] { checkRestartTime(); });
}

ProgramStart::Outcome ProgramStart::begin() {
    if (!tryStart())
        return Outcome::Waiting;
    return m_exitCode == 0 && !m_app->terminated() ? Outcome::Started : Outcome::Ended;
}

bool ProgramStart::tryStart() {
    core::App& app = m_makeApp();
    m_app = &app;
    const bool waits = app.traits().waitsForServerAtStart;
    try {
        if (waits)
            requireWholeDatabase(app);
        app.createForms();
    } catch (const std::exception& e) {
        if (waits && serverMayAcceptLater(e)) {
            wait(app, e);
            return false;
        }
        m_restartCheck.stop();
        m_screen.reset();
        m_dialogs.message(app.startupFailureMessage(reasonOf(e)), platform::MsgKind::Error, platform::Ok);
        m_exitCode = 1;
        return true;
    }
    m_restartCheck.stop();
    m_screen.reset();
    if (!app.terminated())
        app.showMainWindow();
    return true;
}

void ProgramStart::wait(core::App& app, const std::exception& reason) {
    if (!m_screen) {
        m_screen = std::make_unique<QLabel>();
        m_screen->setObjectName(QStringLiteral("ServerWait"));
        m_screen->setWindowTitle(app.traits().applicationTitle);
        m_screen->setAlignment(Qt::AlignCenter);
        m_screen->setMargin(24);
        m_screen->setMinimumSize(640, 200);
        m_screen->show();
    }
    const QString waitingFor = isNotWholeYet(reason)
                                   ? QStringLiteral("database lengkap (restore belum selesai?)")
                                   : QStringLiteral("server database");
    m_screen->setText(app.startupFailureMessage(reasonOf(reason)) +
                      QStringLiteral("\n\nMenunggu %1, dicoba lagi setiap %2 detik ...")
                          .arg(waitingFor, QString::number(m_retry.interval() / 1000)));
    if (app.traits().hasClockAndDailyRestart && !m_restartCheck.isActive()) {
        m_lastCheck = app.clock().now().time();
        m_restartCheck.start();
    }
    m_retry.start();
}

// The daily restarts of a running machine happen while it waits as well: a
// restart time passed since the last check starts the program anew.
void ProgramStart::checkRestartTime() {
    if (!m_app)
        return;
    const QTime now = m_app->clock().now().time();
    for (const QString& text :
         {machine::MachineClock::midnightRestartText(), machine::MachineClock::morningRestartText()}) {
        const QTime at = QTime::fromString(text, QStringLiteral("hh.mm.ss"));
        if (m_lastCheck < at && at <= now) {
            m_restartCheck.stop();
            m_retry.stop();
            m_app->restart();
            return;
        }
    }
    m_lastCheck = now;
}

} // namespace editions

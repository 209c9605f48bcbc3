#include "editions/ProgramStart.h"
#include "editions/machine/MachineClock.h"
#include "platform/db/DatabaseError.h"

namespace editions {

namespace {

QString reasonOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const platform::AppError*>(&e))
        return app->text();
    return QString::fromUtf8(e.what());
}

// The server's refusals of a login that pass without anybody at the machine:
// a full server or account, a host blocked after errors, a server shutting
// down, or an account, right or database that the site mends on the server.
bool isPassingRefusal(const std::exception& e) {
    const auto* database = dynamic_cast<const platform::DatabaseError*>(&e);
    if (!database)
        return false;
    switch (database->code()) {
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

// A start worth trying again: the server cannot be reached, or it refuses for
// a cause that passes.
bool serverMayAcceptLater(const std::exception& e) {
    return platform::isClientLibraryError(e) || isPassingRefusal(e);
}

} // namespace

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
    try {
        app.createForms();
    } catch (const std::exception& e) {
        const QString reason = reasonOf(e);
        if (app.traits().waitsForServerAtStart && serverMayAcceptLater(e)) {
            wait(app, reason);
            return false;
        }
        m_restartCheck.stop();
        m_screen.reset();
        m_dialogs.message(app.startupFailureMessage(reason), platform::MsgKind::Error, platform::Ok);
        m_exitCode = 1;
        return true;
    }
    m_restartCheck.stop();
    m_screen.reset();
    if (!app.terminated())
        app.showMainWindow();
    return true;
}

void ProgramStart::wait(core::App& app, const QString& reason) {
    if (!m_screen) {
        m_screen = std::make_unique<QLabel>();
        m_screen->setObjectName(QStringLiteral("ServerWait"));
        m_screen->setWindowTitle(app.traits().applicationTitle);
        m_screen->setAlignment(Qt::AlignCenter);
        m_screen->setMargin(24);
        m_screen->setMinimumSize(640, 200);
        m_screen->show();
    }
    m_screen->setText(app.startupFailureMessage(reason) +
                      QStringLiteral("\n\nMenunggu server database, dicoba lagi setiap %1 detik ...")
                          .arg(m_retry.interval() / 1000));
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

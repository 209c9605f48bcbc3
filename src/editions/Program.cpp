#include "editions/Program.h"
#include "core/App.h"
#include "platform/db/DatabaseError.h"

#include <QApplication>

namespace editions {

namespace {

// A start-up that cannot reach the database ends with the server named.
QString startupFailureText(const core::App& app, const QString& reason) {
    const QString host = app.settings().read(QStringLiteral("db"), QStringLiteral("host"));
    const QString port = app.settings().read(QStringLiteral("db"), QStringLiteral("port"));
    return QStringLiteral("Tidak dapat terhubung ke database di host \"%1\" port \"%2\".\n\n%3")
        .arg(host, port, reason);
}

} // namespace

int runProgram(core::Deliverable deliverable, int argc, char** argv) {
    QApplication application(argc, argv);
    const core::EditionTraits& traits = core::traitsOf(deliverable);
    QApplication::setApplicationName(traits.executableName);
    QApplication::setApplicationDisplayName(traits.applicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtDialogs dialogs;
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &dialogs;
    core::App app(std::move(options));
    try {
        app.createForms();
    } catch (const platform::AppError& e) {
        dialogs.message(startupFailureText(app, e.text()), platform::MsgKind::Error, platform::Ok);
        return 1;
    }
    if (app.terminated())
        return 0;
    app.showMainWindow();
    if (app.terminated())
        return 0;
    return application.exec();
}

} // namespace editions

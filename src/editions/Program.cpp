#include "editions/Program.h"
#include "core/App.h"
#include "editions/machine/SingleInstance.h"
#include "platform/db/DatabaseError.h"

#include <QApplication>
#include <optional>

namespace editions {

int runProgram(core::Deliverable deliverable, int argc, char** argv) {
    QApplication application(argc, argv);
    const core::EditionTraits& traits = core::traitsOf(deliverable);
    QApplication::setApplicationName(traits.executableName);
    QApplication::setApplicationDisplayName(traits.applicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtDialogs dialogs;
    // Held until the program block ends, after the forms are gone.
    std::optional<machine::SingleInstanceGuard> guard;
    if (!traits.singleInstanceName.isEmpty()) {
        guard.emplace(traits.singleInstanceName);
        if (!machine::startAsSingleInstance(*guard, dialogs))
            return 0;
    }
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &dialogs;
    if (guard)
        // Freed before the new instance starts, so that it finds the guard free.
        options.startNewInstance = [&guard] {
            guard->release();
            return platform::startOwnExecutable();
        };
    core::App app(std::move(options));
    try {
        app.createForms();
    } catch (const platform::AppError& e) {
        dialogs.message(app.startupFailureMessage(e.text()), platform::MsgKind::Error, platform::Ok);
        return 1;
    } catch (const std::exception& e) {
        dialogs.message(app.startupFailureMessage(QString::fromUtf8(e.what())), platform::MsgKind::Error,
                        platform::Ok);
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

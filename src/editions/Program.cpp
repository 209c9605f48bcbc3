#include "editions/Program.h"
#include "core/App.h"
#include "editions/ProgramStart.h"
#include "editions/machine/SingleInstance.h"

#include <QApplication>
#include <memory>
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
    // A start that waits for its server makes a new App for each try.
    std::unique_ptr<core::App> app;
    ProgramStart start(
        dialogs,
        [&app, &options]() -> core::App& {
            app.reset();
            app = std::make_unique<core::App>(options);
            return *app;
        },
        [](int code) { QCoreApplication::exit(code); });
    if (start.begin() == ProgramStart::Outcome::Ended)
        return start.exitCode();
    return application.exec();
}

} // namespace editions

#include "editions/Program.h"
#include "core/App.h"
#include "platform/db/DatabaseError.h"

#include <QApplication>

namespace editions {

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
        dialogs.message(app.startupFailureMessage(e.text()), platform::MsgKind::Error, platform::Ok);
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

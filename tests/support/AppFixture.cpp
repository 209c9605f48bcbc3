/*
 * Sets up each test's environment. The constructor makes the temporary work folder the current
 * directory and writes the database settings there. makeApp builds a core::App on those settings
 * with scripted dialogs and with callbacks that only count quits and restarts. The destructor
 * destroys the App before restoring the previous directory.
 */
#include "support/AppFixture.h"
#include "core/AppSettings.h"

namespace testing_support {

AppFixture::AppFixture() {
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    writeDatabaseSettings();
}

AppFixture::~AppFixture() {
    app.reset();
    QDir::setCurrent(m_previousDir);
}

void AppFixture::writeDatabaseSettings() {
    core::AppSettings s(settingsPath());
    s.write(QStringLiteral("db"), QStringLiteral("host"), db.server().host);
    s.write(QStringLiteral("db"), QStringLiteral("User"), db.server().user);
    s.write(QStringLiteral("db"), QStringLiteral("Password"), db.server().password);
    s.write(QStringLiteral("db"), QStringLiteral("Namadb"), db.name());
    s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(db.server().port));
}

core::App& AppFixture::makeApp(core::Deliverable deliverable, bool createForms) {
    // Any earlier App is destroyed before the new one is built, so at most one exists at a time.
    app.reset();
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &dialogs;
    options.settingsPath = settingsPath();
    options.quit = [this] { ++quitCount; };
    options.startNewInstance = [this] {
        ++startedInstances;
        return true;
    };
    app = std::make_unique<core::App>(std::move(options));
    if (createForms)
        app->createForms();
    return *app;
}

} // namespace testing_support

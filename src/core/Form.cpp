/*
 * Gives each form and data module the object name it is given and the App that owns it, and finds
 * the settings file.
 */
#include "core/Form.h"
#include "core/App.h"

#include <QCoreApplication>
#include <QDir>

namespace core {

Form::Form(App& app, const QString& name) : platform::FormBase(app.dialogs()), m_app(app) {
    setObjectName(name);
}

DataModule::DataModule(App& app, const QString& name) : m_app(app) {
    setObjectName(name);
}

// The settings file is koneksi.jjk in the executable's directory, whatever the working directory
// is.
QString AppSettings::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("koneksi.jjk"));
}

} // namespace core

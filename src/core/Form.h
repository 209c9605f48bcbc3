#pragma once

#include "platform/ui/Dialogs.h"

#include <QObject>

namespace core {

class App;

// A form of the program: knows the App that owns the form set, and binds
// widget signals to handlers that run under the default error report.
class Form : public platform::FormBase {
    Q_OBJECT
public:
    Form(App& app, const QString& name);

    App& app() const { return m_app; }

protected:
    template <typename Sender, typename Signal, typename Handler>
    void on(Sender* sender, Signal signal, Handler handler) {
        QObject::connect(sender, signal, this, [this, handler] { platform::runGuarded(dialogs(), handler); });
    }

private:
    App& m_app;
};

// A data module: datasets only, no window.
class DataModule : public QObject {
    Q_OBJECT
public:
    DataModule(App& app, const QString& name);
    App& app() const { return m_app; }

private:
    App& m_app;
};

} // namespace core

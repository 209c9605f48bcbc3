// The self-service machine program run unattended for a while, as its
// executable runs it: the whole form set, the check-in and reload timers, the
// clock thread and the modal visit form. A message box is written to the
// standard error and confirmed at once, as the person at the machine would;
// nothing else differs from the program block.
//
//   bench_kiosk <Kelvasi_u1_2024|Kelvasi_u2_2024> <seconds>
//
// Like the program it reads koneksi.jjk beside its executable and keeps its
// notes and trace files in the current folder.

#include "core/App.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

class ConfirmingDialogs : public platform::QtDialogs {
public:
    int shown = 0;
    const core::App* app = nullptr;

    void showMessage(const QString& text) override { log(text); }
    int message(const QString& text, platform::MsgKind, int buttons, const QString&) override {
        log(text);
        return (buttons & platform::Yes) ? platform::mrYes : platform::mrOk;
    }

private:
    void log(const QString& text) {
        ++shown;
        const QString card =
            app && app->FLayarClient ? app->FLayarClient->checkIn().booking.lbl_bpjs : QString();
        std::fprintf(stderr, "message: %s\tcard=%s\n", qPrintable(QString(text).replace(u'\n', u' ')),
                     qPrintable(card));
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: bench_kiosk <Kelvasi_u1_2024|Kelvasi_u2_2024> <seconds>\n";
    if (argc != 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // Only the machine editions: another name is refused, not run as one of them.
    const std::string name = argv[1];
    if (name != "Kelvasi_u1_2024" && name != "Kelvasi_u2_2024") {
        std::fprintf(stderr, "bench_kiosk: unknown edition '%s'\n%s", argv[1], usage);
        return 2;
    }
    QApplication application(argc, argv);
    const core::Deliverable deliverable =
        name == "Kelvasi_u2_2024" ? core::Deliverable::Kelvasi_u2_2024 : core::Deliverable::Kelvasi_u1_2024;
    const core::EditionTraits& traits = core::traitsOf(deliverable);
    QApplication::setApplicationName(traits.executableName);
    QApplication::setApplicationDisplayName(traits.applicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);

    ConfirmingDialogs dialogs;
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &dialogs;
    options.startNewInstance = [] { return true; }; // a daily restart just ends the run
    core::App app(std::move(options));
    dialogs.app = &app;
    try {
        app.createForms();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "start-up failed: %s\n", e.what());
        return 1;
    }
    app.showMainWindow();
    QTimer::singleShot(QString::fromLocal8Bit(argv[2]).toInt() * 1000, &application, &QApplication::quit);
    const int result = application.exec();
    std::fprintf(stderr, "messages shown: %d\n", dialogs.shown);
    return result;
}

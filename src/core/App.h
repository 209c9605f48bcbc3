#pragma once

#include "core/AppSettings.h"
#include "core/Edition.h"
#include "platform/sys/Environment.h"
#include "platform/ui/Dialogs.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Connection;
}

class TFLayarClient;
class TForm2;
class Tfrm_konvert;
class Tfrm_backup;
class Tfrm_restore;
class Tfrm_rujuk;
class Tfrm_namapasien;
class Tfrm_tracer;
class Tfrm_KeteranganBiasa;
class Tfrm_KeteranganKhusus;
class TFormCari;
class TFrm_daftar_rincian_pasien;
class Tfrm_RegInputAntrian;
class TModul1;
class TFormHasilCari;
class Tfrm_cetakbasic;
class Tfrm_cetakmedium;
class Tfrm_resepKosong;
class Tfrm_inputpasien;
class Tfrm_settingjam;
class Tfrm_RegInbox;
class Tfrm_RegInputSimpus;
class TFrm_daftar_pasien;

namespace core {

class CallerScreen;
class RegistrationInbox;

struct AppOptions {
    Deliverable deliverable = Deliverable::TandroReg_u3_2024;
    platform::Dialogs* dialogs = nullptr;
    // Empty: "koneksi.jjk" in the folder of the executable.
    QString settingsPath;
    platform::Clock clock;
    platform::Locale locale;
    // Ends the message loop of the running program.
    std::function<void()> quit;
    // Starts a new instance of the program; returns whether it started.
    std::function<bool()> startNewInstance;
};

// The running program: its edition, settings, dialogs and the one form set,
// created once in the edition's order and kept until the end of the run.
class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the form set in order; the first database connection happens
    // while the hours form is created, and its failure propagates.
    void createForms();
    // The message that ends a start-up which could not reach the database:
    // names the server from the settings file and gives the reason.
    QString startupFailureMessage(const QString& reason) const;
    // Shows the main window (maximised) and runs its start-up sequence.
    void showMainWindow();

    const EditionTraits& traits() const { return *m_traits; }
    platform::Dialogs& dialogs() const { return *m_messages; }
    // The same dialogs; the unattended check-in holds its boxes here so that
    // none of them keeps it from serving while it waits for a person.
    platform::QueuedMessages& queuedMessages() const { return *m_messages; }
    const AppSettings& settings() const { return m_settings; }
    const platform::Clock& clock() const { return m_options.clock; }
    platform::Clock& clock() { return m_options.clock; }
    const platform::Locale& locale() const { return m_options.locale; }
    platform::Locale& locale() { return m_options.locale; }
    platform::Connection& connection() const;

    // Ends the program.
    void terminate();
    bool terminated() const { return m_terminated; }
    // Starts a new instance of the program and ends this one.
    void restart();

    // Class names of the created forms, in creation order.
    const QStringList& creationOrder() const { return m_creationOrder; }

    TFLayarClient* FLayarClient = nullptr;
    // The caller screen as the forms below it reach it; set with the screen.
    CallerScreen* callerScreen = nullptr;
    TForm2* Form2 = nullptr;
    Tfrm_konvert* frm_konvert = nullptr;
    Tfrm_backup* frm_backup = nullptr;
    Tfrm_restore* frm_restore = nullptr;
    Tfrm_rujuk* frm_rujuk = nullptr;
    Tfrm_namapasien* frm_namapasien = nullptr;
    Tfrm_tracer* frm_tracer = nullptr;
    Tfrm_KeteranganBiasa* frm_KeteranganBiasa = nullptr;
    Tfrm_KeteranganKhusus* frm_KeteranganKhusus = nullptr;
    TFormCari* FormCari = nullptr;
    TFrm_daftar_rincian_pasien* Frm_daftar_rincian_pasien = nullptr;
    Tfrm_RegInputAntrian* frm_RegInputAntrian = nullptr;
    TModul1* Modul1 = nullptr;
    TFormHasilCari* FormHasilCari = nullptr;
    Tfrm_cetakbasic* frm_cetakbasic = nullptr;
    Tfrm_cetakmedium* frm_cetakmedium = nullptr;
    Tfrm_resepKosong* frm_resepKosong = nullptr;
    Tfrm_inputpasien* frm_inputpasien = nullptr;
    Tfrm_settingjam* frm_settingjam = nullptr;
    Tfrm_RegInbox* frm_RegInbox = nullptr;
    // The inbox as the lists below it reach it; set with the inbox.
    RegistrationInbox* registrationInbox = nullptr;
    Tfrm_RegInputSimpus* frm_RegInputSimpus = nullptr;
    TFrm_daftar_pasien* Frm_daftar_pasien = nullptr;

private:
    template <typename T> T* create(T*& slot);

    AppOptions m_options;
    std::unique_ptr<platform::QueuedMessages> m_messages;
    const EditionTraits* m_traits;
    AppSettings m_settings;
    std::vector<std::unique_ptr<QObject>> m_objects;
    QStringList m_creationOrder;
    bool m_terminated = false;
};

} // namespace core

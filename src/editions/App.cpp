/*
 * Owns the program's forms for one edition and the order they live in. createForms builds them in
 * the order the edition's form set calls for, keeps each in its named slot and in an owning list,
 * and wires the caller screen's queries and the inbox to them. connection() and showMainWindow
 * reach into forms createForms made, so they need it to have run first. terminate quits at most
 * once, and restart starts a new instance before quitting.
 */
#include "core/App.h"
#include "core/SiteUpgradeNotice.h"
#include "core/U_modul.h"
#include "core/Unit2.h"
#include "core/uSettingJam.h"
#include "desk/CallerScreenLink.h"
#include "desk/ULayarClient.h"
#include "editions/machine/MachineClock.h"
#include "forms/FCariPasien.h"
#include "forms/FHasilCari.h"
#include "forms/UKonvert.h"
#include "forms/U_daftarRincinapasien.h"
#include "forms/U_daftarpasien.h"
#include "forms/uBackup.h"
#include "forms/uCetakBasic.h"
#include "forms/uCetakMedium.h"
#include "forms/uKeteranganBiasa.h"
#include "forms/uKeteranganKhusus.h"
#include "forms/uMasukNamaPasien.h"
#include "forms/uResepKosong.h"
#include "forms/uRestore.h"
#include "forms/uRujuk.h"
#include "forms/uTracer.h"
#include "forms/u_InputPasien.h"
#include "registration/InboxLink.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "registration/u_RegInputSimpus.h"

#include "platform/db/Query.h"

#include <QCoreApplication>

namespace core {

App::App(AppOptions options)
    : m_options(std::move(options)),
      m_messages(std::make_unique<platform::QueuedMessages>(*m_options.dialogs)),
      m_traits(&traitsOf(m_options.deliverable)),
      m_settings(m_options.settingsPath.isEmpty() ? AppSettings::defaultPath() : m_options.settingsPath) {
    // An empty quit falls back to ending the Qt event loop, so terminate always has something to
    // call.
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::quit(); };
    if (!m_options.startNewInstance)
        m_options.startNewInstance = [] { return platform::startOwnExecutable(); };
}

// Popping from the back fixes the order instead of leaving it to the vector's own destruction.
App::~App() {
    // Forms go in the reverse order of their creation.
    while (!m_objects.empty())
        m_objects.pop_back();
}

// Sets the App member named by slot, records the class name in m_creationOrder and keeps ownership
// in m_objects, so the slot points into an object the App destroys.
template <typename T> T* App::create(T*& slot) {
    auto object = std::make_unique<T>(*this);
    slot = object.get();
    m_creationOrder << QString::fromLatin1(T::staticMetaObject.className());
    m_objects.push_back(std::move(object));
    return slot;
}

void App::createForms() {
    // The caller screen is created before the settings form that owns the
    // connection; its datasets are attached as soon as the connection exists.
    const auto createSettingsForm = [this] {
        // FLayarClient must already exist here; both branches create it just before this lambda
        // runs.
        callerScreen = desk::linkCallerScreen(*FLayarClient);
        create(Form2);
        // Every query under the caller screen is bound to the settings form's connection, which
        // exists only once Form2 is created.
        for (platform::Query* q : FLayarClient->findChildren<platform::Query*>())
            q->setConnection(Form2->ZConnection1);
    };
    // Registration also creates frm_RegInputAntrian, and it creates Frm_daftar_pasien last; the
    // other two sets create Frm_daftar_pasien right after FormCari.
    switch (m_traits->formSet) {
    case FormSet::Registration:
        create(FLayarClient);
        createSettingsForm();
        create(frm_konvert);
        create(frm_backup);
        create(frm_restore);
        create(frm_rujuk);
        create(frm_namapasien);
        create(frm_tracer);
        create(frm_KeteranganBiasa);
        create(frm_KeteranganKhusus);
        create(FormCari);
        create(Frm_daftar_rincian_pasien);
        create(frm_RegInputAntrian);
        create(Modul1);
        create(FormHasilCari);
        create(frm_cetakbasic);
        create(frm_cetakmedium);
        create(frm_resepKosong);
        create(frm_inputpasien);
        create(frm_settingjam);
        create(frm_RegInbox);
        create(frm_RegInputSimpus);
        create(Frm_daftar_pasien);
        break;
    case FormSet::CloudPlain:
    case FormSet::Machine:
        create(FLayarClient);
        createSettingsForm();
        create(frm_konvert);
        create(frm_backup);
        create(frm_restore);
        create(frm_rujuk);
        create(frm_namapasien);
        create(frm_tracer);
        create(frm_KeteranganBiasa);
        create(frm_KeteranganKhusus);
        create(FormCari);
        create(Frm_daftar_pasien);
        create(frm_RegInputSimpus);
        create(Modul1);
        create(FormHasilCari);
        create(frm_cetakbasic);
        create(frm_cetakmedium);
        create(frm_resepKosong);
        create(frm_inputpasien);
        create(frm_settingjam);
        create(frm_RegInbox);
        break;
    }
    // Both branches create frm_RegInbox, so it exists before it is linked.
    registrationInbox = registration::linkInbox(*frm_RegInbox);
    if (m_traits->hasClockAndDailyRestart)
        editions::machine::attachClock(*FLayarClient);
    // The connection is open now (the hours form opened it): once a start.
    tellSiteUpgrade(*this);
}

void App::showMainWindow() {
    // The machine's status screen keeps its fixed size.
    if (m_traits->machineStatusScreen)
        FLayarClient->show();
    else
        FLayarClient->showMaximized();
}

// The reason comes after a blank line, under a line naming the host and port read from the
// settings' db section.
QString App::startupFailureMessage(const QString& reason) const {
    const QString host = m_settings.read(QStringLiteral("db"), QStringLiteral("host"));
    const QString port = m_settings.read(QStringLiteral("db"), QStringLiteral("port"));
    return QStringLiteral("Tidak dapat terhubung ke database di host \"%1\" port \"%2\".\n\n%3")
        .arg(host, port, reason);
}

// Valid only after createForms has created Form2.
platform::Connection& App::connection() const {
    return *Form2->ZConnection1;
}

void App::terminate() {
    if (m_terminated)
        return;
    // The flag is set before quit runs, so a call made again from inside quit returns at once.
    m_terminated = true;
    m_options.quit();
}

void App::restart() {
    // The new instance is started before this one quits.
    m_options.startNewInstance();
    terminate();
}

} // namespace core

#pragma once

#include "core/App.h"
#include "forms/U_daftarpasien.h"
#include "platform/db/Connection.h"
#include "platform/sys/Environment.h"
#include "registration/RegistrationForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <memory>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace registration_tests {

// A connection of the product's kind to a test database.
inline std::unique_ptr<platform::Connection> connectTo(const testing_support::TestDatabase& db) {
    auto connection = std::make_unique<platform::Connection>();
    connection->hostName = db.server().host;
    connection->port = db.server().port;
    connection->user = db.server().user;
    connection->password = db.server().password;
    connection->database = db.name();
    return connection;
}

inline platform::Clock clockAt(const QDateTime& now) {
    platform::Clock clock;
    clock.now = [now] { return now; };
    return clock;
}

// Fills a registration form's patient fields as its opener does, and names
// the clinic as the booking (inbox) or the queue entry (other forms) names it.
// The patient is P001 (general) or P002 (insured); name overrides the name.
inline void fillPatient(core::App& app, registration::RegistrationForm& form, const QString& clinic,
                        const QDate& day, bool insured, const QString& name = QString()) {
    form.tgl_smsinbox->setDate(day);
    form.tgl_kunjunganinbox->setDate(day);
    form.edt_noindexinbox->setText(insured ? QStringLiteral("P002") : QStringLiteral("P001"));
    form.edt_nobpjsinbox->setText(insured ? QStringLiteral("0001234") : QStringLiteral("0"));
    form.edt_namakkinbox->setText(QStringLiteral("Slamet"));
    form.edt_namapasieninbox->setText(!name.isEmpty() ? name
                                      : insured       ? QStringLiteral("Ani")
                                                      : QStringLiteral("Budi"));
    form.edt_nohpinbox->setText(QStringLiteral("0812"));
    form.tgl_lahirinbox->setDate(QDate(1990, 5, 10));
    form.edt_namajenispasien->setText(insured ? QStringLiteral("BPJS") : QStringLiteral("UMUM"));
    form.lbl_poli->setText(clinic.toUpper());
    TFrm_daftar_pasien& bookings = *app.Frm_daftar_pasien;
    bookings.edt_poli = clinic;
    bookings.edt_nama = form.edt_namapasieninbox->text();
    bookings.lbl_no_online = QStringLiteral("7");
}

// Shows the form modally, runs the desk's step, then presses "Simpan".
inline void saveModally(testing_support::ScriptedDialogs& dialogs, registration::RegistrationForm& form,
                        std::function<void()> desk = {}) {
    dialogs.modalSteps.push_back([&form, desk](platform::FormBase&) {
        if (desk)
            desk();
        form.SpeedButton2Click();
        return form.modalResult();
    });
    dialogs.showModal(form);
}

} // namespace registration_tests

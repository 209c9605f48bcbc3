#include "registration/u_RegInbox.h"
#include "core/App.h"
#include "core/ULayarClient.h"
#include "forms/FHasilCari.h"
#include "forms/U_daftarpasien.h"
#include "platform/db/Connection.h"

#include <QSignalBlocker>

namespace {

registration::RegistrationProfile inboxProfile() {
    registration::RegistrationProfile p;
    p.numbering = registration::NumberingForm::RegInbox;
    p.clinicFromBooking = true;
    p.namesMissingChoice = true;
    p.rows.namePrefix = QStringLiteral("(Online) ");
    p.rows.registrationOrigin = QStringLiteral("Online");
    p.failure = registration::RegistrationProfile::Failure::Uncaught;
    return p;
}

} // namespace

Tfrm_RegInbox::Tfrm_RegInbox(core::App& app)
    : registration::RegistrationForm(app, QStringLiteral("frm_RegInbox"), QStringLiteral("Register Inbox"),
                                     inboxProfile()) {}

void Tfrm_RegInbox::SpeedButton1Click() {
    closeForm();
    if (app().FormHasilCari)
        app().FormHasilCari->BitBtn1Click();
}

// A failing step is left to the default error report: the booking list then
// hears nothing and the choices stay as they were.
void Tfrm_RegInbox::saveChecked() {
    TFrm_daftar_pasien* bookings = app().Frm_daftar_pasien;
    registration::BookingCopy copy;
    copy.patientId = edt_noindexinbox->text();
    copy.card = edt_nobpjsinbox->text();
    copy.name = edt_namapasieninbox->text();
    copy.phone = edt_nohpinbox->text();
    copy.smsDate = tgl_smsinbox->date().toString(QStringLiteral("yyyy-MM-dd"));
    copy.visitDate = tgl_kunjunganinbox->date().toString(QStringLiteral("yyyy-MM-dd"));
    copy.clinicId = edt_kodepoliinbox->text();
    copy.bookingNumber = bookings ? bookings->lbl_no_online : QString();
    copy.bookingClinic = lbl_poli->text();
    const QString trace = !app().traits().bookingCopyTraceFiles ? QString()
                          : insured()                           ? QStringLiteral("test4.sql")
                                                                : QStringLiteral("test3.sql");
    registration::writeBookingCopy(app().connection(), copy, trace);

    closeWith(platform::mrOk);
    btn_antrianClick();
    if (bookings) {
        bookings->lbl_notification = QStringLiteral("1");
        bookings->lbl_loket = numbers.lbl_NoUrutLoket;
        bookings->lbl_poli = numbers.lbl_NoUrut;
        bookings->lbl_tgl_kunjungan = tgl_kunjunganinbox->date().toString(QStringLiteral("dd-MM-yyyy"));
        bookings->lbl_namapoli = cb_namapoliinbox->currentText();
        bookings->lbl_namapasien = edt_namapasieninbox->text();
        bookings->KirimSMS1Click();
    }
    closeWith(platform::mrOk);
    rememberChoices();
}

registration::MjknInboxFields Tfrm_RegInbox::mobileFields() const {
    registration::MjknInboxFields f;
    f.edt_noindexinbox = edt_noindexinbox->text();
    f.edt_namapasieninbox = edt_namapasieninbox->text();
    f.edt_namakkinbox = edt_namakkinbox->text();
    f.edt_nobpjsinbox = edt_nobpjsinbox->text();
    f.edt_namajenispasien = edt_namajenispasien->text();
    f.edt_jeniskelamininbox = edt_jeniskelamininbox->text();
    f.lbl_sex_id = lbl_sex_id;
    f.tgl_lahirinbox = QDateTime(tgl_lahirinbox->date(), QTime(0, 0));
    f.tgl_smsinbox = tgl_smsinbox->date();
    f.tgl_kunjunganinbox = tgl_kunjunganinbox->date();
    f.edt_nohpinbox = edt_nohpinbox->text();
    f.lbl_poli = lbl_poli->text();
    f.lbl_bpjs_kode_poli = lbl_bpjs_kode_poli;
    f.edt_kodepoliinbox = edt_kodepoliinbox->text();
    f.cb_namapoliinbox = cb_namapoliinbox->currentText();
    f.numbers = numbers;
    return f;
}

void Tfrm_RegInbox::takeMobileFields(const registration::MjknInboxFields& f) {
    edt_kodepoliinbox->setText(f.edt_kodepoliinbox);
    const QSignalBlocker blocker(cb_namapoliinbox);
    cb_namapoliinbox->setEditText(f.cb_namapoliinbox);
    numbers = f.numbers;
}

void Tfrm_RegInbox::Button9Click() {
    registration::MjknInboxFields fields = mobileFields();
    registration::MjknChain chain(app().connection(), app().traits(), app().clock());
    registration::MjknChainEnd end;
    try {
        end = chain.run(fields);
    } catch (...) {
        // The steps that ran keep their texts; the driver reports the error.
        takeMobileFields(fields);
        throw;
    }
    takeMobileFields(fields);
    if (!end.message.isEmpty())
        dialogs().showMessage(end.message);
    if (end.completed && app().FLayarClient)
        app().FLayarClient->btn_refreshClick();
}

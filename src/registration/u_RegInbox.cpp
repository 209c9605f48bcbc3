#include "registration/u_RegInbox.h"
#include "core/App.h"
#include "forms/FHasilCari.h"
#include "forms/U_daftarpasien.h"
#include "platform/db/Connection.h"
#include "platform/sys/TraceFile.h"
#include "registration/MjknChainHandOver.h"

#include <QSignalBlocker>

namespace {

registration::RegistrationProfile inboxProfile(const core::EditionTraits& traits) {
    registration::RegistrationProfile p;
    p.numbering = registration::NumberingForm::RegInbox;
    p.clinicFromBooking = true;
    p.namesMissingChoice = true;
    p.rows.namePrefix = QStringLiteral("(Online) ");
    p.rows.registrationOrigin = traits.inboxLogsRegistration ? QStringLiteral("Online") : QString();
    if (traits.inboxBookingAnyStatus)
        p.rows.bookingStatus.clear();
    if (traits.inboxTracesHistory)
        p.historyTraceFile = QStringLiteral("histories.txt");
    p.failure = registration::RegistrationProfile::Failure::ErrorReport;
    return p;
}

} // namespace

Tfrm_RegInbox::Tfrm_RegInbox(core::App& app)
    : registration::RegistrationForm(app, QStringLiteral("frm_RegInbox"), QStringLiteral("Register Inbox"),
                                     inboxProfile(app.traits())) {}

void Tfrm_RegInbox::SpeedButton1Click() {
    closeForm();
    if (app().FormHasilCari)
        app().FormHasilCari->BitBtn1Click();
}

// A failing save is left to the default error report: the booking list then
// hears nothing, the choices stay as they were and the form stays open. The
// booking copy is part of the save's transaction, so a refused or failed save
// leaves none. Once the save is written, the booking list's steps and the
// choices follow; one that fails is named, and the save still counts.
void Tfrm_RegInbox::saveChecked() {
    TFrm_daftar_pasien* bookings = app().Frm_daftar_pasien;
    btn_antrianClick();
    if (bookings)
        afterSave(QStringLiteral("kirim SMS"), [this, bookings] {
            bookings->lbl_notification = QStringLiteral("1");
            bookings->lbl_loket = numbers.lbl_NoUrutLoket;
            bookings->lbl_poli = numbers.lbl_NoUrut;
            bookings->lbl_tgl_kunjungan = tgl_kunjunganinbox->date().toString(QStringLiteral("dd-MM-yyyy"));
            bookings->lbl_namapoli = cb_namapoliinbox->currentText();
            bookings->lbl_namapasien = edt_namapasieninbox->text();
            bookings->KirimSMS1Click();
        });
    closeWith(platform::mrOk);
    afterSave(QStringLiteral("mengingat pilihan petugas"), [this] { rememberChoices(); });
    reportAfterSave();
}

// The form closes only once the whole save is written (saveChecked).
void Tfrm_RegInbox::writeBookingCopyInSave() {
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
    const registration::MjknChainEnd end = runMobileChain(mobileFields());
    if (!end.message.isEmpty())
        dialogs().showMessage(end.message);
}

registration::MjknChainEnd Tfrm_RegInbox::runMobileChain(const registration::MjknInboxFields& handOver) {
    registration::showHandOver(*this, handOver);
    registration::MjknInboxFields fields = handOver;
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
    return end;
}

// ---------------------------------------------------------------------------
// Machine edition: manual path of "Mapping Simpan Simpus"

void Tfrm_RegInbox::FormShow() {
    const bool machine = app().traits().machineRegistrationForms;
    if (machine)
        dialogs().showMessage(QStringLiteral("tampil"));
    RegistrationForm::FormShow();
    if (machine) {
        const QString statement = machineClinicStatement();
        app().connection().execute(statement);
        platform::writeTraceFile(QStringLiteral("asdf.txt"), statement);
    }
}

void Tfrm_RegInbox::cb_namapoliinboxSelect() {
    if (app().traits().machineRegistrationForms)
        machineClinicChoice(QStringLiteral("test4.txt"));
    else
        RegistrationForm::cb_namapoliinboxSelect();
}

void Tfrm_RegInbox::cb_polibpjsSelect() {
    if (app().traits().machineRegistrationForms)
        machineInsurerClinicChoice();
    else
        RegistrationForm::cb_polibpjsSelect();
}

// No numbering: a manual save issues no queue number here. The visit rows
// are written as on the other forms, with their statements left in trace files.
void Tfrm_RegInbox::btn_antrianClick() {
    const core::EditionTraits& traits = app().traits();
    if (!traits.machineRegistrationForms) {
        RegistrationForm::btn_antrianClick();
        return;
    }
    if (traits.machineVisitByProcedure)
        dialogs().showMessage(QStringLiteral("test2reginbox"));
    // Without a number of this registration there is no code for pharmacy and
    // cashier rows; the step only refreshes the other forms and closes.
    if (!insured())
        machineAfterCounterRows();

    const registration::VisitWrites writes(app().connection(), app().clock());
    const registration::VisitForm form = machineVisitForm();
    const QString ageMessage = writes.readInputs(form, visit);
    if (!ageMessage.isEmpty())
        dialogs().showMessage(ageMessage);
    // The booking copy and the visit with its rows: one transaction.
    const SaveOutcome saved = saveInOneTransaction(form, false, !traits.machineVisitByProcedure);
    if (!saved.visit)
        return;
    const registration::WrittenVisit& written = *saved.visit;
    platform::writeTraceFile(insured() ? QStringLiteral("btn_visitbpjs.txt")
                                       : QStringLiteral("testvisit.txt"),
                             written.statement(registration::VisitStep::Visit));
    platform::writeTraceFile(QStringLiteral("histories1.txt"),
                             written.statement(registration::VisitStep::History));
    platform::writeTraceFile(QStringLiteral("expense.sql"),
                             written.statement(registration::VisitStep::Expense));
}

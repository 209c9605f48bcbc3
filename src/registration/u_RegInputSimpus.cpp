/*
 * Configures the shared registration form for the Simpus input and, in the machine edition, turns
 * it into an unattended registration. registerVisit shows the hand-over modally. FormShow fills
 * the clinic, visit kind and insurer clinic from the database and goes on to the save, and
 * btn_antrianClick writes through UnattendedVisit. Each outcome reaches the caller through
 * tellVisit, which keeps only the first, and registerVisit returns that outcome once the modal
 * show ends. A one-second timer presses the exit button, so the form closes even when a check
 * stops the save.
 */
#include "registration/u_RegInputSimpus.h"
#include "core/App.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "registration/MjknChainHandOver.h"
#include "registration/UnattendedVisit.h"

#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// In the machine edition the shared form does not map the insurer's clinic; FormShow looks it up
// instead, and an empty insurer code is refused.
registration::RegistrationProfile simpusProfile(const core::EditionTraits& traits) {
    registration::RegistrationProfile p;
    p.numbering = registration::NumberingForm::RegInputSimpus;
    p.mapsInsurerClinic = true;
    p.rows.namePrefix = QStringLiteral("(Online) ");
    p.marksInsuredLaboratory = true;
    p.failure = registration::RegistrationProfile::Failure::ErrorReport;
    p.registersVisitOnly = traits.simpusFormVisitOnly;
    // Machine edition: the insurer's clinic is mapped by the queue clinic id after the opening.
    if (traits.machineRegistrationForms) {
        p.mapsInsurerClinic = false;
        p.refusesEmptyInsurerCode = true;
    }
    return p;
}

} // namespace

Tfrm_RegInputSimpus::Tfrm_RegInputSimpus(core::App& app)
    : registration::RegistrationForm(app, QStringLiteral("frm_RegInputSimpus"),
                                     app.traits().simpusFormCaption, simpusProfile(app.traits())) {
    // The machine layout is added once, at construction; other editions keep the shared form as it
    // is.
    if (machine())
        setUpMachineVariant();
}

// ---------------------------------------------------------------------------
// Machine edition: unattended visit registration

bool Tfrm_RegInputSimpus::machine() const {
    return app().traits().machineRegistrationForms;
}

void Tfrm_RegInputSimpus::setUpMachineVariant() {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* title = new QLabel(QStringLiteral("Form Register Inbox"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold;"));
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(0, title);
    SpeedButton1->setText(QStringLiteral("Keluar"));
    // Timer1 exists only in the machine variant, so SpeedButton1Click checks it for null before
    // stopping it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    on(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
}

std::optional<registration::VisitOutcome>
Tfrm_RegInputSimpus::registerVisit(const registration::MjknInboxFields& handOver, const VisitDay& day) {
    registration::showHandOver(*this, handOver);
    m_day = day;
    m_told.reset();
    dialogs().showModal(*this);
    // Takes the outcome and clears m_told, so the next call starts with none; the result is
    // nullopt when nothing was told during the show.
    return std::exchange(m_told, std::nullopt);
}

// Only the first word of a registration counts.
void Tfrm_RegInputSimpus::tellVisit(registration::VisitOutcome outcome) {
    if (!m_told)
        m_told = outcome;
}

void Tfrm_RegInputSimpus::Timer1Timer() {
    SpeedButton1Click();
}

void Tfrm_RegInputSimpus::SpeedButton1Click() {
    RegistrationForm::SpeedButton1Click();
    if (Timer1)
        Timer1->stop();
}

// The whole registration runs inside the show; the timer closes the form
// even when a check stopped the save.
void Tfrm_RegInputSimpus::FormShow() {
    if (!machine()) {
        RegistrationForm::FormShow();
        return;
    }
    // Started before the save, so the form closes one second later whatever the save does.
    Timer1->start();
    RegistrationForm::FormShow();

    platform::Connection& connection = app().connection();
    // The booked clinic among the clinics mapped to the booking's doctor code.
    const QString pattern = lbl_poli->text().toUpper().replace(u' ', u'%');
    // Spaces in the booked clinic name become wildcards, so "GIGI ANAK" matches an active unit
    // containing "GIGI" and then "ANAK" whose mapped doctor code has a finger_online row for this
    // card on the booking day. When no row matches, both fields are left empty.
    const platform::ResultSet unit = connection.execute(platform::sqlText(
        connection,
        QStringLiteral("select a.unit,a.id from units a left join bpjs_polyclinics_puskesmas b on "
                       "a.id=b.kdPoliAntrian left join finger_online c on b.kddoktermjkn=c.kodedoktermjkn  "
                       "where a.unit like\"%%%1%%\" and a.aktif=\"1\" and c.no_bpjs=\"%2\" and "
                       "c.tgl_kunjungan=\"%3\" limit 1"),
        {pattern, edt_nobpjsinbox->text(), bookingDay()}));
    {
        // Blocking the combo's signals sets the text without running the clinic-choice handler.
        const QSignalBlocker blocker(cb_namapoliinbox);
        cb_namapoliinbox->setEditText(unit.firstValue(QStringLiteral("unit")));
    }
    edt_kodepoliinbox->setText(unit.firstValue(QStringLiteral("id")));

    // The visit kind of that clinic, as a desk chooses it: a healthy-visit
    // clinic (its mapping's kind "0") gets a healthy visit, so the clinic
    // choice of saving finds it and the visit carries its unit.
    const bool healthy = connection
                             .execute(platform::sqlText(
                                 connection,
                                 QStringLiteral("select polisakit from bpjs_polyclinics_puskesmas where "
                                                "kdPoliAntrian=\"%1\" and aktif=\"1\" limit 1"),
                                 {edt_kodepoliinbox->text()}))
                             .firstValue(QStringLiteral("polisakit")) == QStringLiteral("0");
    {
        const QSignalBlocker blocker(cb_jeniskunjungan);
        // Index 1 is the healthy visit and index 0 the sick one, matching the "0" and "1" codes
        // written to edt_jeniskunjungan.
        cb_jeniskunjungan->setCurrentIndex(healthy ? 1 : 0);
    }
    edt_jeniskunjungan->setText(healthy ? QStringLiteral("0") : QStringLiteral("1"));

    // Its insurer's clinic, by the exact queue clinic id.
    edt_polibpjs->setText(connection
                              .execute(platform::sqlText(
                                  connection,
                                  QStringLiteral("select kdPoli_bpjs from bpjs_polyclinics_puskesmas where "
                                                 "kdPoliAntrian=\"%1\" and aktif=\"1\" limit 1"),
                                  {edt_kodepoliinbox->text()}))
                              .firstValue(QStringLiteral("kdPoli_bpjs")));
    {
        const QSignalBlocker blocker(cb_polibpjs);
        cb_polibpjs->setEditText(
            connection
                .execute(platform::sqlText(
                    connection,
                    QStringLiteral("select nmPoli from bpjs_polyclinics where kdPoli=\"%1\" limit 1"),
                    {edt_polibpjs->text()}))
                .firstValue(QStringLiteral("nmPoli")));
    }
    // Reached only after every field above is filled, so SpeedButton2Click sees the looked-up
    // clinic, visit kind and insurer clinic.
    SpeedButton2Click();
}

void Tfrm_RegInputSimpus::cb_namapoliinboxSelect() {
    if (machine())
        machineClinicChoice(QString());
    else
        RegistrationForm::cb_namapoliinboxSelect();
}

void Tfrm_RegInputSimpus::cb_polibpjsSelect() {
    if (machine())
        machineInsurerClinicChoice();
    else
        RegistrationForm::cb_polibpjsSelect();
}

void Tfrm_RegInputSimpus::saveChecked() {
    if (!machine()) {
        RegistrationForm::saveChecked();
        return;
    }
    using registration::VisitOutcome;
    // Every exception from the visit steps is caught here: the outcome is told, the error is shown
    // and the exit button is pressed, and the form still closes with mrOk afterwards.
    try {
        btn_antrianClick();
    } catch (const platform::AppError& error) {
        // A visit whose answer was lost may be written: it is never told as not written.
        tellVisit(dynamic_cast<const registration::VisitOutcomeUnknown*>(&error) ? VisitOutcome::Unknown
                                                                                 : VisitOutcome::NotWritten);
        // A VisitOutcomeUnknown error is told as Unknown and any other AppError as NotWritten.
        // Because tellVisit keeps the first word, an outcome btn_antrianClick already told stands.
        dialogs().message(QStringLiteral("error btn_antrian\r\n") + error.text(), platform::MsgKind::Error,
                          platform::Ok);
        SpeedButton1Click();
    } catch (const std::exception& error) {
        tellVisit(VisitOutcome::NotWritten);
        dialogs().message(QStringLiteral("error btn_antrian\r\n") + QString::fromUtf8(error.what()),
                          platform::MsgKind::Error, platform::Ok);
        SpeedButton1Click();
    }
    closeWith(platform::mrOk);
    rememberChoices();
    closeWith(platform::mrOk);
}

void Tfrm_RegInputSimpus::btn_antrianClick() {
    if (!machine()) {
        RegistrationForm::btn_antrianClick();
        return;
    }
    const core::EditionTraits& traits = app().traits();
    // The booking's pharmacy and cashier rows were written by the inbox's
    // chain; this form only refreshes the other forms and closes.
    if (!insured() && !traits.machineVisitByProcedure)
        machineAfterCounterRows();

    const registration::UnattendedVisit visitSteps(app().connection(), traits, app().clock());
    registration::UnattendedVisitInput input;
    input.form = machineVisitForm();
    input.visitDate = tgl_kunjunganinbox->date();
    // Label16 and Label17 of the day that registerVisit received pass through as the day flag and
    // the booking day.
    input.dayFlag = m_day.Label16;
    input.bookingDay = m_day.Label17;
    // The age message is shown, but it does not stop the write.
    const QString ageMessage = visitSteps.readInputs(input.form, visit);
    if (!ageMessage.isEmpty())
        dialogs().showMessage(ageMessage);

    // A result without a visit id leaves lbl_visitsid unchanged.
    const registration::UnattendedVisitResult result = visitSteps.write(input, visit);
    if (!result.visitId.isEmpty())
        lbl_visitsid = result.visitId;
    // Written takes precedence over Unknown, which takes precedence over NotWritten; for example,
    // visitWritten false with visitUnknown true is told as Unknown.
    tellVisit(result.visitWritten   ? registration::VisitOutcome::Written
              : result.visitUnknown ? registration::VisitOutcome::Unknown
                                    : registration::VisitOutcome::NotWritten);
    // A Plain message uses the simple box; any other kind uses a box of that kind with an Ok
    // button.
    if (!result.message.isEmpty()) {
        if (result.kind == platform::MsgKind::Plain)
            dialogs().showMessage(result.message);
        else
            dialogs().message(result.message, result.kind, platform::Ok);
    }
    // The result decides whether the form presses the exit button itself.
    if (result.pressKeluar)
        SpeedButton1Click();
}

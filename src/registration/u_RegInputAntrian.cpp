/*
 * Configures the shared registration form for a queued patient's revisit. The profile built from
 * the edition traits sets the numbering, insurer-clinic mapping, queue rows, name prefix and
 * failure reporting. The save's transaction ends by letting the caller screen re-code the rows,
 * which it finds by the new queue code.
 */
#include "registration/u_RegInputAntrian.h"
#include "core/App.h"
#include "core/CallerScreen.h"

namespace {

registration::RegistrationProfile antrianProfile(const core::EditionTraits& traits) {
    registration::RegistrationProfile p;
    p.numbering = registration::NumberingForm::RegInputAntrian;
    p.mapsInsurerClinic = true;
    p.checksClinicIds = traits.queueFormChecksClinicIds;
    p.writesQueueRows = traits.queueFormWritesQueueRows;
    p.rows.namePrefix = QStringLiteral("(OnsiteUlang) ");
    if (traits.queueFormTracesDeskRow)
        p.rows.deskRowTraceFile = QStringLiteral("pendaftaran button3.txt");
    p.marksInsuredLaboratory = true;
    p.failure = traits.queueFormReportsFailedSave ? registration::RegistrationProfile::Failure::Message
                                                  : registration::RegistrationProfile::Failure::ErrorReport;
    p.failureMessage = QStringLiteral("errorrrr simpan onsite ulang");
    p.handsBackToCallerScreen = true;
    return p;
}

} // namespace

Tfrm_RegInputAntrian::Tfrm_RegInputAntrian(core::App& app)
    : registration::RegistrationForm(app, QStringLiteral("frm_RegInputAntrian"),
                                     QStringLiteral("Register Inbox Antrian"), antrianProfile(app.traits())) {
}

void Tfrm_RegInputAntrian::completeSaveInTransaction(bool rowsWritten) {
    core::CallerScreen* screen = app().callerScreen;
    // Returns without doing anything when the profile does not hand back or there is no caller
    // screen. When no rows were written, the re-coding still runs but is given no new code.
    if (!profile().handsBackToCallerScreen || !screen)
        return;
    // The caller screen's re-coding finds the new rows by this code.
    if (rowsWritten)
        screen->setLbl1(numbers.lbl_NoUrut);
    screen->recodeWithinSave();
}

#include "registration/u_RegInputSimpus.h"

namespace {

registration::RegistrationProfile simpusProfile() {
    registration::RegistrationProfile p;
    p.numbering = registration::NumberingForm::RegInputSimpus;
    p.mapsInsurerClinic = true;
    p.rows.namePrefix = QStringLiteral("(Online) ");
    p.marksInsuredLaboratory = true;
    p.failure = registration::RegistrationProfile::Failure::Silent;
    return p;
}

} // namespace

Tfrm_RegInputSimpus::Tfrm_RegInputSimpus(core::App& app)
    : registration::RegistrationForm(app, QStringLiteral("frm_RegInputSimpus"),
                                     QStringLiteral("Register Inbox Simpus"), simpusProfile()) {}

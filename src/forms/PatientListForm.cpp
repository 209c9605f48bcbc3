/*
 * Closing this form by Keluar or by reject first closes the data module's TampilanPasien view,
 * then the form itself.
 */
#include "forms/PatientListForm.h"
#include "core/App.h"
#include "core/U_modul.h"

namespace forms {

void PatientListForm::btn_keluar_daftarClick() {
    FormClose();
    closeForm();
}

void PatientListForm::FormClose() {
    app().Modul1->TampilanPasien->close();
}

void PatientListForm::reject() {
    FormClose();
    core::Form::reject();
}

} // namespace forms

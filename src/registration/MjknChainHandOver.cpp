/*
 * Copies the booking and patient values handed over by the check-in into a registration form's
 * widgets, so the form shows them and its steps read them back from there.
 */
#include "registration/MjknChainHandOver.h"
#include "registration/RegistrationForm.h"

namespace registration {

void showHandOver(RegistrationForm& form, const MjknInboxFields& values) {
    form.edt_nohpinbox->setText(values.edt_nohpinbox);
    form.tgl_smsinbox->setDate(values.tgl_smsinbox);
    form.tgl_kunjunganinbox->setDate(values.tgl_kunjunganinbox);
    form.lbl_poli->setText(values.lbl_poli);
    // The insurer clinic code and sex id are plain members of the form and are assigned, not
    // shown. The clinic id and name, queue numbers and server date are not copied here: the
    // chain's steps fill them.
    form.lbl_bpjs_kode_poli = values.lbl_bpjs_kode_poli;
    form.tgl_lahirinbox->setDate(values.tgl_lahirinbox.date());
    form.edt_noindexinbox->setText(values.edt_noindexinbox);
    form.edt_namapasieninbox->setText(values.edt_namapasieninbox);
    form.edt_namajenispasien->setText(values.edt_namajenispasien);
    form.edt_nobpjsinbox->setText(values.edt_nobpjsinbox);
    form.edt_namakkinbox->setText(values.edt_namakkinbox);
    form.lbl_sex_id = values.lbl_sex_id;
    form.edt_jeniskelamininbox->setText(values.edt_jeniskelamininbox);
}

} // namespace registration

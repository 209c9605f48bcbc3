/*
 * Connects the registration inbox form to the core::RegistrationInbox interface. Patient and
 * booking data passed through the interface are written straight into the form's fields. Date
 * texts are turned into dates with forms::dateFromText under the app's locale. The link is a
 * QObject child of the form, so Qt deletes it together with the form.
 */
#include "registration/InboxLink.h"
#include "core/App.h"
#include "forms/GridExport.h"
#include "registration/u_RegInbox.h"

namespace registration {

namespace {

class InboxLink final : public QObject, public core::RegistrationInbox {
public:
    // The form is made the QObject parent, which ties the link's lifetime to the form it writes
    // into.
    explicit InboxLink(Tfrm_RegInbox& inbox) : QObject(&inbox), m_inbox(inbox) {}

    void takePatient(const Patient& patient) override {
        Tfrm_RegInbox& inbox = m_inbox;
        inbox.edt_noindexinbox->setText(patient.index);
        inbox.edt_nobpjsinbox->setText(patient.card);
        inbox.edt_namakkinbox->setText(patient.familyHead);
        inbox.edt_namapasieninbox->setText(patient.name);
        inbox.edt_jeniskelamininbox->setText(patient.sex);
        // The birth date arrives as text and is parsed using the app's locale before it is set.
        inbox.tgl_lahirinbox->setDate(forms::dateFromText(inbox.app().locale(), patient.birthDate));
        inbox.edt_namajenispasien->setText(patient.kind);
    }
    void takeBooking(const QString& phone, const QString& registered, const QString& visit,
                     const QString& clinic) override {
        Tfrm_RegInbox& inbox = m_inbox;
        inbox.edt_nohpinbox->setText(phone);
        inbox.tgl_smsinbox->setDate(forms::dateFromText(inbox.app().locale(), registered));
        inbox.tgl_kunjunganinbox->setDate(forms::dateFromText(inbox.app().locale(), visit));
        inbox.lbl_poli->setText(clinic);
    }
    platform::FormBase& form() override { return m_inbox; }

private:
    Tfrm_RegInbox& m_inbox;
};

} // namespace

core::RegistrationInbox* linkInbox(Tfrm_RegInbox& inbox) {
    // The returned pointer belongs to the form through Qt's parent-child ownership and is valid
    // only while the form exists.
    return new InboxLink(inbox);
}

} // namespace registration

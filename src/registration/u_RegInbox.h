#pragma once

#include "registration/MjknChain.h"
#include "registration/RegistrationForm.h"

// Registers a booking of the online booking list: copies the booking, writes
// its queue rows and visit, and tells the booking list the queue code.
class Tfrm_RegInbox : public registration::RegistrationForm {
    Q_OBJECT
public:
    explicit Tfrm_RegInbox(core::App& app);

    // "Keluar": closes the patient search result too.
    void SpeedButton1Click() override;
    // The mobile-booking chain over the form's fields.
    void Button9Click();
    // The same over the booking the check-in hands over, shown in the form's
    // fields first; returns how the chain ended (what it registered, whether
    // it ran to its last step) for the check-in to act on.
    registration::MjknChainEnd runMobileChain(const registration::MjknInboxFields& handOver);

    // ---- machine edition: manual path of "Mapping Simpan Simpus" (u_RegInbox.cpp) ----
    // Elsewhere each runs the shared form's handler.
    void FormShow() override;
    void cb_namapoliinboxSelect() override;
    void cb_polibpjsSelect() override;
    void btn_antrianClick() override;

protected:
    void saveChecked() override;
    void writeBookingCopyInSave() override;

private:
    registration::MjknInboxFields mobileFields() const;
    void takeMobileFields(const registration::MjknInboxFields& fields);
};

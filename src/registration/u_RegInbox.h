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
    // The mobile-booking chain over the fields the check-in driver filled.
    void Button9Click();

protected:
    void saveChecked() override;

private:
    registration::MjknInboxFields mobileFields() const;
    void takeMobileFields(const registration::MjknInboxFields& fields);
};

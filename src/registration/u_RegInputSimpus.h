#pragma once

#include "registration/RegistrationForm.h"
#include "registration/UnattendedVisit.h"

#include <QTimer>
#include <functional>

// Registers a patient the caller screen hands over: queue rows and visit.
class Tfrm_RegInputSimpus : public registration::RegistrationForm {
    Q_OBJECT
public:
    explicit Tfrm_RegInputSimpus(core::App& app);

    // ---- machine edition: unattended visit registration (u_RegInputSimpus.cpp) ----
    // Shown by the check-in driver, the form registers the booking's visit by
    // itself and closes; elsewhere each runs the shared form's handler.
    QTimer* Timer1 = nullptr; // 1 s, started by the show: presses "Keluar"
    QString lbl_visitsid;     // visits.id of the visit the last registration wrote
    // Told once, before any message of the registration is shown, whether
    // its visit is in the database, not, or not known; the check-in takes
    // back a booking's registration without its visit before a box can hold
    // the machine.
    void setVisitListener(std::function<void(registration::VisitOutcome)> listener);
    void FormShow() override;
    void SpeedButton1Click() override; // "Keluar"
    void cb_namapoliinboxSelect() override;
    void cb_polibpjsSelect() override;
    void btn_antrianClick() override;
    void Timer1Timer();

protected:
    void saveChecked() override;

private:
    std::function<void(registration::VisitOutcome)> m_visitListener;
    void tellVisit(registration::VisitOutcome outcome);
    void setUpMachineVariant();
    bool machine() const;
};

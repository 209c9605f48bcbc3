#pragma once

#include "registration/RegistrationForm.h"
#include "registration/UnattendedVisit.h"

#include <QTimer>
#include <optional>

namespace registration {
struct MjknInboxFields;
}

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
    // The check-in's visit day of the booking it hands over: the day flag
    // ("0" the visit day, "1" the next day) and the visit day "yyyy-mm-dd".
    struct VisitDay {
        QString Label16;
        QString Label17;
    };
    // Shows the booking in the form's fields, shows the form modally (it
    // registers the visit and closes) and returns whether its visit is in the
    // database, not, or not known; none when the form closed without a word
    // (a check stopped its save).
    std::optional<registration::VisitOutcome> registerVisit(const registration::MjknInboxFields& handOver,
                                                            const VisitDay& day);
    void FormShow() override;
    void SpeedButton1Click() override; // "Keluar"
    void cb_namapoliinboxSelect() override;
    void cb_polibpjsSelect() override;
    void btn_antrianClick() override;
    void Timer1Timer();

protected:
    void saveChecked() override;

private:
    VisitDay m_day;
    std::optional<registration::VisitOutcome> m_told;
    void tellVisit(registration::VisitOutcome outcome);
    void setUpMachineVariant();
    bool machine() const;
};

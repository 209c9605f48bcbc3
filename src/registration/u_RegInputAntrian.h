#pragma once

#include "registration/RegistrationForm.h"

// Registers the visit of a queued patient that the caller screen hands over
// from its registration list, then lets the caller screen re-code the rows.
class Tfrm_RegInputAntrian : public registration::RegistrationForm {
    Q_OBJECT
public:
    explicit Tfrm_RegInputAntrian(core::App& app);

protected:
    // The re-coding of the caller screen belongs to the save: a save whose
    // re-coding fails leaves neither the visit nor the new rows.
    void completeSaveInTransaction(bool rowsWritten) override;
};

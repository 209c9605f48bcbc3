#pragma once

#include "core/Form.h"

class Tfrm_namapasien : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_namapasien(core::App& app);

    // Clinic queue code of the registration row last clicked on the caller screen.
    QString lbl_kodeantrian = QStringLiteral("lbl_kodeantrian");
};

#pragma once

#include "core/Form.h"

#include <QLineEdit>

class Tfrm_rujuk : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_rujuk(core::App& app);

    // Filled by the caller screen from the list row last clicked.
    QLineEdit* edt_noIndex;
    QLineEdit* edt_namapasien;
    QLineEdit* edt_noantrian;
    QLineEdit* edt_namapoliasal;
};

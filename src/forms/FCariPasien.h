#pragma once

#include "core/Form.h"

#include <QLineEdit>
#include <QPushButton>

// The patient search prompt: one upper-case edit, OK or Batal.
class TFormCari : public core::Form {
    Q_OBJECT
public:
    explicit TFormCari(core::App& app);

    QLineEdit* Edit1;
    QPushButton* OK;
    QPushButton* Batal;
};

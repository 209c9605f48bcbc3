#pragma once

#include "core/Form.h"

namespace forms {

// A list form that leaves the data module's patient view closed behind it:
// "Keluar" and every other way of closing the form close the view.
class PatientListForm : public core::Form {
    Q_OBJECT
public:
    using core::Form::Form;

    void btn_keluar_daftarClick();
    void FormClose();

protected:
    void reject() override;
};

} // namespace forms

#pragma once

#include "core/Form.h"

class Tfrm_resepKosong : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_resepKosong(core::App& app);

    // Puts the patient's education id on the sheet.
    void RzBitBtn1Click();
    // Fills the sheet and prints it.
    void btn_cetakClick();
};

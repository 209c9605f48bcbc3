/*
 * Declares TModul1, a data module whose four query pointers are created by its constructor with
 * the module as parent.
 */
#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"

// Datasets shared by the registration forms.
class TModul1 : public core::DataModule {
    Q_OBJECT
public:
    explicit TModul1(core::App& app);

    platform::Query* ZQuery3;
    platform::Query* ZQuery4;
    platform::Query* ZQuery5;
    platform::Query* TampilanPasien;
};

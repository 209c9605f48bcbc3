#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"
#include "platform/db/TableEditor.h"
#include "platform/ui/DataGrid.h"

#include <QPushButton>
#include <memory>

// Opening hours per clinic and the list of holidays, edited in place.
class Tfrm_settingjam : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_settingjam(core::App& app);

    platform::Query* ZTable1; // finger_waktu
    platform::Query* ZTable2; // units, for the clinic-name look-up
    platform::Query* ZTable3; // finger_libur
    platform::DataGrid* DBGrid1;
    platform::DataGrid* DBGrid2;
    QPushButton* SpeedButton1;

    std::unique_ptr<platform::TableEditor> hoursEditor;
    std::unique_ptr<platform::TableEditor> holidaysEditor;

    void FormShow() override;
    // A holiday row enters edit mode.
    void ZTable3AfterEdit(int row);
    void SpeedButton1Click();
    // Name of the clinic whose id a row of the hours table carries.
    QString clinicName(int row) const;

private:
    void bindEditing(platform::DataGrid* grid, platform::TableEditor* editor, bool markHolidayEdits);
};

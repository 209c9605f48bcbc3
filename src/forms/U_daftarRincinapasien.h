#pragma once

#include "forms/GridExport.h"
#include "forms/PatientListForm.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <vector>

// The service-time report: every visit of a day with the times of its steps
// and the waits between them; exported as a spreadsheet file.
class TFrm_daftar_rincian_pasien : public forms::PatientListForm {
    Q_OBJECT
public:
    explicit TFrm_daftar_rincian_pasien(core::App& app);

    QDateEdit* dtp1; // "Tanggal Daftar"
    platform::DataGrid* dbgrd_daftar;
    QLabel* lbl_hitung_pasien_daftarsms;
    QPushButton* btn_cari_daftar;     // "Hitung Rincian"
    QPushButton* btn_test_kirim_sms1; // "Export Excel"
    QPushButton* btn_keluar_daftar;   // "Keluar"
    QCheckBox* chk1;                  // "Buka File Excel"

    // The report rows.
    platform::Query* Rincian;

    void FormShow() override;
    void btn_cari_daftarClick();
    void btn_test_kirim_sms1Click();

    // The report's fields in order, as the export writes them.
    forms::ExportFields exportFields() const;

private:
    struct ReportField {
        QString name;
        forms::FieldKind kind;
    };
    std::vector<ReportField> m_fields;
};

namespace forms {
// The report statement of a day ("yyyy-mm-dd"), the day escaped for the
// connection; it asks the server whether the service log has the upgrade's day
// column (core::serviceLogHasDayColumn) and names it only then.
QString serviceReportStatement(platform::Connection& connection, const QString& day);
// The same report built with one subquery per column.
QString serviceReportBySubqueries(platform::Connection& connection, const QString& day);
} // namespace forms

#pragma once

#include "forms/PatientListForm.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

// The online bookings of one visit day; from a booking the clerk searches the
// patient and hands the booking to the registration inbox.
class TFrm_daftar_pasien : public forms::PatientListForm {
    Q_OBJECT
public:
    explicit TFrm_daftar_pasien(core::App& app);

    QDateEdit* dtp1; // "Tanggal Daftar"
    platform::DataGrid* dbgrd_daftar;
    QLabel* lbl_hitung_pasien_daftarsms;
    QPushButton* btn_cari_daftar;     // "Refresh"
    QPushButton* btn_test_kirim_sms1; // "Cari Index"
    QPushButton* btn_keluar_daftar;   // "Keluar"
    QAction* KirimSMS1;               // popup "Kirim SMS"

    // The bookings of the day.
    platform::Query* Bookings;

    // The selected booking.
    QString edt_no;
    QString edt_noindex;
    QString edt_nama;
    QString edt_nohp;
    QString edt_tglkunjungan;
    QString edt_poli;
    QString edt_tgldaftar;
    QString lbl_no_online;

    // Written by the registration inbox when it registers a booking.
    QString lbl_loket;
    QString lbl_poli;
    QString lbl_tgl_kunjungan;
    QString lbl_namapoli;
    QString lbl_namapasien;
    QString lbl_notification = QStringLiteral("1");

    void FormShow() override;
    void btn_cari_daftarClick();
    void dbgrd_daftarCellClick();
    void KirimSMS1Click();
    void btn_test_kirim_sms1Click();

private:
    void copySelectedBooking();
};

#pragma once

#include "core/Form.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DataGrid;
}
namespace desk {
class UnattendedCheckIn;
}
class TDBGrid;

// The caller screen: the main window. One installation serves one service
// point; the screen lists its queue, calls and skips tickets and writes what
// the display program reads. Handlers are split by concern over several files.
class TFLayarClient : public core::Form {
    Q_OBJECT
public:
    explicit TFLayarClient(core::App& app);

    // ---- service point and counter -------------------------------------
    QComboBox* ComboBox1; // "Unit Pelayanan"
    QLabel* Label6;       // caption of the service-point choice
    QLineEdit* EDLoket;   // hidden: kind id after remapping
    QLineEdit* Edit1;     // read-only: counter id of this desk
    QString Edit4;        // unit name of this desk's queue rows
    QString PLoket;       // copy of EDLoket
    QString PNomor;       // queue number of the next waiting ticket
    QLabel* DisplayNomor; // code of the current ticket ("Antrian Berikutnya")
    QString EDPilihNo;    // queue number of the current ticket; empty: none
    QLabel* RzPanel10;    // code called or skipped last ("Antrian Sebelumnya")
    QLabel* DisplayLoket; // service-point name, shown large
    QString lbl_date = QStringLiteral("lbl_date");
    QString lbl_awal = QStringLiteral("lbl_awal");
    QString lbl_NamaPasien = QStringLiteral("lbl_NamaPasien");
    QString lbl_NoIndexPasien = QStringLiteral("lbl_NoIndexPasien");
    QString lbl_nourut = QStringLiteral("lbl_nourut");
    QString lbl_poli = QStringLiteral("lbl_poli");
    QLabel* Label5; // clinic queue code of the ticket last called
    QLabel* Label7; // clinic of the ticket last called
    QString Label8 = QStringLiteral("Label8");
    QString lbl_kodelaporan = QStringLiteral("lbl_kodelaporan");
    QString lbl_lihatlaporan = QStringLiteral("lbl_lihatlaporan");
    // ---- staff and display choice ---------------------------------------
    QComboBox* cbb1;
    QLineEdit* RzEdit1;
    QLabel* lbl_jabatan;
    QComboBox* cbb2;
    QLineEdit* edt_tv;
    // ---- display server and clock ----------------------------------------
    QString Edit2;
    QString Edit3;
    QString Lbl_tanggal = QStringLiteral("Lbl_tanggal");
    QString LblJam = QStringLiteral("LblJam");
    QPlainTextEdit* Memo1;
    QString RzLEDDisplay1 = QStringLiteral("Selamat Datang");
    QCheckBox* CBRun; // hidden: connect to the display server at start
    QString Button2Caption = QStringLiteral("Connect Server Display");
    QLabel* Label1; // display-server status
    bool Edit2Enabled = true, Edit3Enabled = true, EDLoketEnabled = true;
    // ---- commands --------------------------------------------------------
    QPushButton* BitUlang;     // "Panggil Nomer Antrian"
    QPushButton* BitPanggil;   // hidden call variant
    QPushButton* btn_refresh;  // "Refresh"
    QPushButton* Button1;      // "Connect Database"
    QPushButton* Button3;      // "Keluar"
    QPushButton* RzBitBtn2;    // "Sinkronisasi Antrian Online"
    QPushButton* RzBitBtn3;    // "Rincian Pelayanan"
    QPushButton* RzBitBtn6;    // "Masukkan Nama Pasien"
    QPushButton* RzBitBtn7;    // "Simpan Ke Simpus"
    QPushButton* RzBitBtn8;    // "Ada Tindakan"
    QPushButton* RzBitBtn9;    // "HADIR"
    QPushButton* RzBitBtn10;   // "TIDAK HADIR"
    QLabel* Label11 = nullptr; // "Setting" heading, where shown
    QLabel* Label12 = nullptr; // "Cek Data Daftar Online" heading, where shown
    QTimer* Timer1;
    // ---- machine clock and daily restart (made by the machine edition only) ----
    QLabel* Lbl_jam = nullptr; // clock; the restart checks compare its text
    QTimer* Timer3 = nullptr;  // 1 s restart check
    QTimer* tmr1 = nullptr;    // 1 s restart check
    // ---- lists -----------------------------------------------------------
    QCheckBox* chk_tampil;        // list filter: checked = only called at registration
    QRadioButton* RzRadioButton1; // "Sudah dipanggil Pendaftaran"
    QRadioButton* RzRadioButton2; // "Semua antrian tampil"
    QLineEdit* edt_cari;
    QPushButton* btn_cari;
    platform::DataGrid* VolgaDBGrid1;           // clinic
    platform::DataGrid* VolgaDBGrid2;           // registration desk
    platform::DataGrid* VolgaDBGrid3;           // pharmacy
    TDBGrid* dbgrdVolgaDBGrid4 = nullptr;       // cashier, with action buttons (editions that have them)
    platform::DataGrid* VolgaDBGrid4 = nullptr; // cashier, a plain list with the popup (the others)
    platform::Query* ZQuery1;
    platform::Query* ZQuery5;
    platform::Query* ZQuery6;
    platform::Query* ZQuery7;
    platform::Query* zQry_tanggalserver;
    platform::Query* zQry_jamserver;
    // Datasets the call, skip and marks run their statements on.
    platform::Query* ZQuery2;
    platform::Query* ZQuery3;
    platform::Query* ZQuery4;
    platform::Query* ZQuery8;
    // ---- popup menu of the grids -------------------------------------------
    QMenu* PopupMenu1;
    QAction* Ulang1;            // "Panggil"
    QAction* lewat1;            // "Lewati"
    QAction* idakAda1;          // "Tidak Ada Pasien"
    QAction* Hadir;             // "Hadir"
    QAction* KirimOnsite;       // "KirimOnsite"
    QAction* Khusus1;           // "Pasien Khusus"
    QAction* idakKhusus1;       // "Tidak Khusus"
    QAction* K1;                // "Keterangan"
    QAction* HapusNama1;        // "Hapus Nama Pasien"
    QAction* CetakAntrian1;     // "Cetak Nomer Antrian"
    QAction* RujukInternal1;    // "Pindah Pelayanan"
    QAction* CariPasien1;       // "Cari Pasien"
    QAction* S1;                // "Simpan Ke Simpus/Simklinik"
    QAction* CetakTracer1;      // "Cetak Tracer"
    QAction* CetakResepKosong1; // "Cetak Resep Kosong"
    QAction* CetakResepIsi1;    // "Cetak Resep Isi"
    QAction* Keluar1;           // "Keluar"

    // ---- start-up and service point (ULayarClient.cpp) -------------------
    void FormShow() override;
    void Button4Click();
    void ComboBox1Select();
    void Button10Click();
    void EDLoketChange();
    void btn_refreshClick();
    void Timer1Timer();
    void btn_serverClick();
    void Button1Click();
    void Button3Click();
    void CBRunClick();
    void Button2Click();
    // ---- lists (ULayarClient_lists.cpp) -----------------------------------
    void Button5Click();
    void Button7Click();
    void chk_tampilClick();
    void RzRadioButton1Click();
    void RzRadioButton2Click();
    void VolgaDBGrid1CellClick();
    void VolgaDBGrid1ColEnter();
    void VolgaDBGrid2CellClick();
    void VolgaDBGrid2ColEnter();
    void VolgaDBGrid3CellClick();
    void dbgrdVolgaDBGrid4CellClick();
    void VolgaDBGrid4CellClick(); // also its column enter
    // The cashier grid of this edition, whichever kind it is, and all four lists.
    platform::DataGrid* cashierGrid() const;
    std::vector<platform::DataGrid*> listGrids() const;
    void btn_cariClick();
    void edt_cariKeyPress(QChar key);
    // ---- calling and skipping (ULayarClient_call.cpp) ---------------------
    void BitUlangClick();
    void Ulang1Click();
    void Button6Click();
    void dbgrdVolgaDBGrid4ActionClick(int buttonIndex);
    // ---- the current ticket ------------------------------------------------
    // How the current ticket was chosen: loaded as the next waiting one (the
    // list's first waiting row, the next-ticket step) or picked on a row.
    enum class TicketOrigin { Next, Picked };
    // One queue row as a ticket. A command takes it whole when the clerk
    // starts it and writes only from that copy.
    struct Ticket {
        QString code;               // kode
        QString no;                 // nourut
        QString name;               // nama
        QString index;              // patient index number
        QString clinicCode;         // kode_poli of a registration row
        QString clinic;             // poli of a cashier row
        bool listedWaiting = false; // waiting when this screen listed or loaded it
    };
    // Makes a ticket current: its code, number (also lbl_nourut), clinic
    // code (Label8), name and index always come from one row, so that a command never pairs one
    // patient's code with another's number, name or index.
    void takeTicket(const Ticket& ticket, TicketOrigin origin);
    Ticket currentTicket() const;
    TicketOrigin ticketOrigin() const { return m_ticketOrigin; }
    void lewat1Click();
    // ---- staff and display choice (ULayarClient_choice.cpp) ----------------
    void cbb1Select();
    void cbb2Select();
    // The service point last chosen from ComboBox1 (an entry picked or
    // entered, or the one restored at start-up); text typed into the box
    // without choosing it is not one.
    QString chosenServicePoint() const;
    // ---- queue-entry marks (ULayarClient_marks.cpp) ------------------------
    void RzBitBtn9Click();  // "HADIR"
    void HadirClick();      // popup "Hadir"
    void RzBitBtn10Click(); // "TIDAK HADIR"
    void idakAda1Click();   // popup "Tidak Ada Pasien"
    void KirimOnsiteClick();
    void Khusus1Click();
    void idakKhusus1Click();
    void K1Click();
    void HapusNama1Click();
    void CetakAntrian1Click();
    void RzBitBtn8Click(); // "Ada Tindakan"
    void RujukInternal1Click();
    void CariPasien1Click();
    void CetakResepKosong1Click();
    void CetakResepIsi1Click();
    void RzBitBtn3Click(); // "Rincian Pelayanan"
    void RzBitBtn2Click(); // "Sinkronisasi Antrian Online"
    void RzBitBtn6Click(); // "Masukkan Nama Pasien"
    void RzBitBtn7Click(); // "Simpan Ke Simpus"
    void S1Click();        // "Simpan Ke Simpus/Simklinik"; the hand-over fills it in
    // marks helpers: hidden labels of the print mark and the action board text
    QString lbl_hitungnama = QStringLiteral("lbl_hitungnama");
    QString lbl_tindakan = QStringLiteral("Ada Tindakan");
    // hand-over (filled with the hand-over)
    void btn6Click();
    // The re-coding of btn6Click inside the queue registration form's open
    // transaction, so that the save and the re-coding stand or fall together;
    // the form refreshes the lists once it has committed.
    void recodeWithinSave();
    // ---- hand-over to registration and re-coding (ULayarClient_handover.cpp) ----
    QString lbl_kodeantrian = QStringLiteral("lbl_kodeantrian"); // code of the ticket row handed over
    QString lbl3 = QStringLiteral("lbl3");                       // queue number of that row
    QString lbl4 = QStringLiteral("lbl4");                       // number of the patient's desk row
    QString lbl1 = QStringLiteral("lbl1"); // code of the rows a re-registration inserted
    void btn4Click();
    void btn3Click();
    void btn1Click();
    void btn2Click();
    void btn5Click();
    // ---- machine status screen and unattended check-in (ULayarClient_checkin.cpp) ----
    // Made for every edition; only the machine edition shows the labels and
    // starts the check-in's timers.
    QLabel* Label13 = new QLabel(QStringLiteral("..."), this); // check-in status
    QLabel* Label16 = new QLabel(QStringLiteral("0"), this);   // visit day: "0" today, "1" tomorrow
    // The desk hand-over's ticket and patient (ULayarClient_handover.cpp); the
    // check-in keeps its own (UnattendedCheckIn::booking).
    QString lbl_bpjs, lbl_bpjs_tgl_daftar, lbl_bpjs_tgl_kunjungan, lbl_bpjs_unit_id, lbl_bpjs_poli,
        lbl_bpjs_jenispasien, lbl_kodepkm, lbl_namapolipkm;
    QString lbl_bpjs_id, lbl_bpjs_tgl_lahir, lbl_bpjs_nama, lbl_namakk_bpjs, lbl_sex_id1;
    // Copies a queue row (no_bpjs, tgl_sms, tgl_kunjungan, unit_id, poli, id,
    // kode_pkm, namapoli) into the hand-over labels above.
    void takeBookingRow(const platform::ResultSet& row);
    // The unattended check-in of this screen: its timers, cycle and state.
    desk::UnattendedCheckIn& checkIn() const { return *m_checkIn; }
    // Whether a call may run at READ COMMITTED on the connection's current
    // session (read once a session from the server's binary log format).
    bool callsReadCommitted();
    // Sets up the machine screen's layout and its check-in.
    void buildMachineScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter in the search box runs the search and goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override {}

private:
    desk::UnattendedCheckIn* m_checkIn = nullptr;
    bool startCallOrSkip();
    // N2 and N3: the waiting ticket with the lowest number becomes current.
    void loadNextTicket();
    // Copies the highlighted row of a list grid into the screen and the
    // dialogs, as a click on it does.
    void selectHighlightedRow(platform::DataGrid* grid);
    TicketOrigin m_ticketOrigin = TicketOrigin::Picked;
    bool m_ticketListedWaiting = false;
    // A list click copies its row into the screen and the dialogs.
    void clickTicket(platform::DataGrid* grid, const Ticket& ticket);
    // The row (and grid) the popup menu was opened on, taken when it opened:
    // its item acts on it whatever the reload made current meanwhile.
    struct PopupTicket {
        Ticket ticket;
        TicketOrigin origin;
        platform::DataGrid* grid; // null: opened beside the rows
    };
    std::optional<PopupTicket> m_popupTicket;
    void openPopup(platform::DataGrid* grid, const QPoint& pos);
    void runPopupItem(void (TFLayarClient::*item)());
    // A call or skip stopped because another counter served the ticket
    // first: the previous code comes back and the list is reloaded.
    void leaveServedTicket(const QString& previous, TicketOrigin origin);
    void buildLayout();
    void buildLists();
    void buildPopupMenu();
    void bindHandlers();
    void bindListHandlers();
    void readStartupSettings();
    void remapCounterAtStart();
    // marks helpers
    void bindMarkHandlers();
    bool hasPatientIndexOrAsk();
    void markAbsentInline();
    // hand-over helpers: the look-ups and the form of the hand-over, and the
    // commit of the re-coding statements, run before the chain's refresh
    // True when the ticket has a row of the working day with a mapped clinic.
    bool readHandoverTicket();
    void readHandoverPatient();
    void sayNothingHandedOver(bool ticketFound);
    void openHandoverForm();
    // The ticket a hand-over was opened on: its code, clinic number, patient
    // index, clinic and day. A list reload while the form is open (or the
    // form's own refresh after saving) makes another row current; the
    // re-coding still writes for this ticket.
    struct HandoverTicket {
        QString code;         // lbl_kodeantrian
        QString clinicNumber; // lbl3
        QString index;        // lbl_NoIndexPasien
        QString clinic;       // lbl_bpjs_poli
        QString date;         // lbl_date
    };
    HandoverTicket handoverTicketOfLabels() const;
    // Held from the hand-over's look-ups until its form has closed.
    std::optional<HandoverTicket> m_handover;
    // The ticket the running re-coding writes for.
    HandoverTicket m_recoding;
    std::function<void()> m_commitRecoding;
    // service-point choice helpers (ULayarClient_choice.cpp)
    void runServicePointChoice(const QString& point);
    void watchServicePointTyping();
    void putBackChosenServicePoint();
    bool m_servicePointTyped = false;
    QString m_servicePointBeforeTyping;
    // reload helpers: the text of the failure the reloads meet until one works
    void reportReloadFailure(const std::exception& e);
    QString m_reloadFailure;
    friend class ServicePointBoxGuard;
};

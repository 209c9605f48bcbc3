/*
 * Lists the online bookings in finger_online for the visit day in dtp1, and lets the clerk act on
 * the grid's current row. The list reloads on show, on "Refresh" and on every date change, and the
 * label shows the row count. A single click copies the current row into the form's edt_ strings
 * and hands the booking to the registration inbox. The popup action only copies the row. A double
 * click or "Cari Index" prefills the patient search from the current row, then runs the result
 * form's CariPasien query with the typed text as a match-anywhere pattern.
 */
#include "forms/U_daftarpasien.h"

#include "core/App.h"
#include "core/RegistrationInbox.h"
#include "core/U_modul.h"
#include "forms/FCariPasien.h"
#include "forms/FHasilCari.h"
#include "forms/GridExport.h"
#include "platform/db/Sql.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrm_daftar_pasien::TFrm_daftar_pasien(core::App& app)
    : forms::PatientListForm(app, QStringLiteral("Frm_daftar_pasien")) {
    setWindowTitle(QStringLiteral("Daftar Pasien"));
    Bookings = new platform::Query(&app.connection(), this);
    Bookings->setObjectName(QStringLiteral("Bookings"));

    dtp1 = new QDateEdit(this);
    dtp1->setCalendarPopup(true);
    dbgrd_daftar = new platform::DataGrid(this);
    const platform::Locale* locale = &app.locale();
    // The "No" column is computed from the grid row, so row 0 shows "1". The date column goes
    // through the same fieldText formatting as copySelectedBooking, so the grid and
    // edt_tglkunjungan show the same text.
    dbgrd_daftar->setDataset(
        Bookings, {{QStringLiteral("No"), QStringLiteral("No"), 40, true,
                    [](int row) { return QString::number(row + 1); }},
                   {QStringLiteral("antrian"), QStringLiteral("No Antrian"), 80},
                   {QStringLiteral("patient_id"), QStringLiteral("No Index Pasien"), 100},
                   {QStringLiteral("nama"), QStringLiteral("Nama Pasien"), 180},
                   {QStringLiteral("no_hp"), QStringLiteral("No HP"), 110},
                   {QStringLiteral("tgl_kunjungan"), QStringLiteral("TGL Kunjungan"), 100, true,
                    [this, locale](int row) {
                        return forms::fieldText(*locale, forms::FieldKind::Date,
                                                Bookings->value(row, QStringLiteral("tgl_kunjungan")));
                    }},
                   {QStringLiteral("poli"), QStringLiteral("Poli"), 140}});
    lbl_hitung_pasien_daftarsms = new QLabel(QStringLiteral("0"), this);
    btn_cari_daftar = new QPushButton(QStringLiteral("Refresh"), this);
    btn_test_kirim_sms1 = new QPushButton(QStringLiteral("Cari Index"), this);
    btn_keluar_daftar = new QPushButton(QStringLiteral("Keluar"), this);
    // No button becomes default when it takes focus, so Enter never presses one.
    for (QPushButton* b : {btn_cari_daftar, btn_test_kirim_sms1, btn_keluar_daftar})
        b->setAutoDefault(false);
    KirimSMS1 = new QAction(QStringLiteral("Kirim SMS"), this);
    dbgrd_daftar->setContextMenuPolicy(Qt::ActionsContextMenu);
    dbgrd_daftar->addAction(KirimSMS1);

    on(btn_cari_daftar, &QPushButton::clicked, [this] { btn_cari_daftarClick(); });
    // Picking another day reloads the list at once.
    on(dtp1, &QDateEdit::dateChanged, [this] { btn_cari_daftarClick(); });
    on(dbgrd_daftar, &platform::DataGrid::rowClicked, [this] { dbgrd_daftarCellClick(); });
    // A double click opens the patient search, just as "Cari Index" does.
    on(dbgrd_daftar, &platform::DataGrid::rowDoubleClicked, [this] { btn_test_kirim_sms1Click(); });
    on(KirimSMS1, &QAction::triggered, [this] { KirimSMS1Click(); });
    on(btn_test_kirim_sms1, &QPushButton::clicked, [this] { btn_test_kirim_sms1Click(); });
    on(btn_keluar_daftar, &QPushButton::clicked, [this] { btn_keluar_daftarClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tanggal Daftar"), this));
    top->addWidget(dtp1);
    top->addWidget(btn_cari_daftar);
    top->addWidget(btn_test_kirim_sms1);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Jumlah Pasien :"), this));
    top->addWidget(lbl_hitung_pasien_daftarsms);
    top->addWidget(btn_keluar_daftar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgrd_daftar);
    resize(850, 450);
}

// The date is set under the blocker and the list is then loaded by one explicit call; without the
// blocker the list would load twice.
void TFrm_daftar_pasien::FormShow() {
    {
        // Setting the day from code is not a change by the user.
        const QSignalBlocker block(dtp1);
        dtp1->setDate(app().clock().today());
    }
    btn_cari_daftarClick();
}

void TFrm_daftar_pasien::btn_cari_daftarClick() {
    // When the bookingListAnyStatus trait is set there is no status filter; otherwise only rows
    // with status "1" are listed.
    const QString status =
        app().traits().bookingListAnyStatus ? QString() : QStringLiteral(" and a.status=\"1\"");
    const QString day = dtp1->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The open result is closed before its statement is replaced and reopened.
    Bookings->close();
    Bookings->setSql(platform::sqlText(
        app().connection(),
        QStringLiteral("SELECT distinct a.patient_id,a.nama,a.no_hp,a.tgl_kunjungan,a.poli,a.tgl_sms,a.pesan,"
                       "a.antrian FROM finger_online as a WHERE a.tgl_kunjungan=\"%1\"") +
            status + QStringLiteral(" ORDER BY  a.antrian,a.tgl_kunjungan;"),
        {day}));
    Bookings->open();
    // The count is the number of rows after "distinct", not the number of raw bookings.
    lbl_hitung_pasien_daftarsms->setText(QString::number(Bookings->recordCount()));
}

void TFrm_daftar_pasien::copySelectedBooking() {
    // The number follows the grid's "No" column: recNo 2 gives "3". An inactive or exhausted query
    // gives "0".
    edt_no =
        Bookings->active() && !Bookings->eof() ? QString::number(Bookings->recNo() + 1) : QStringLiteral("0");
    edt_nama = Bookings->field(QStringLiteral("nama"));
    edt_nohp = Bookings->field(QStringLiteral("no_hp"));
    edt_tglkunjungan = forms::fieldText(app().locale(), forms::FieldKind::Date,
                                        Bookings->field(QStringLiteral("tgl_kunjungan")));
    edt_poli = Bookings->field(QStringLiteral("poli"));
    // The list has no registration-date column: the visit day stands in for it.
    edt_tgldaftar = edt_tglkunjungan;
}

void TFrm_daftar_pasien::dbgrd_daftarCellClick() {
    copySelectedBooking();
    edt_noindex = Bookings->field(QStringLiteral("patient_id"));
    lbl_no_online = Bookings->field(QStringLiteral("antrian"));

    // The visit day goes in twice, because edt_tgldaftar was set from it. The poli name is passed
    // in upper case.
    app().registrationInbox->takeBooking(edt_nohp, edt_tgldaftar, edt_tglkunjungan, edt_poli.toUpper());
}

void TFrm_daftar_pasien::KirimSMS1Click() {
    copySelectedBooking();
}

void TFrm_daftar_pasien::btn_test_kirim_sms1Click() {
    TFormCari& cari = *app().FormCari;
    cari.setWindowTitle(QStringLiteral("Mencari Pasien"));
    // The bookingSearchByPatientId trait chooses whether the search starts from the booking's
    // patient_id or its nama.
    cari.Edit1->setText(Bookings->field(app().traits().bookingSearchByPatientId ? QStringLiteral("patient_id")
                                                                                : QStringLiteral("nama")));
    if (dialogs().showModal(cari) != platform::mrOk)
        return;
    const QString text = cari.Edit1->text();
    if (text.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Belum ada Nomer Index Pasien dimasukkan"));
        return;
    }
    cari.closeForm();

    TFormHasilCari& hasil = *app().FormHasilCari;
    platform::Query& search = *hasil.CariPasien;
    search.close();
    // Both parameters get the same pattern; for example, "ani" becomes "%ani%".
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    search.setParam(QStringLiteral("Namanya"), pattern);
    search.setParam(QStringLiteral("jenenge"), pattern);
    search.open();
    // lbl_inboxes is set before the result form is shown: "1" when rows matched, "0" when none
    // did, and then no form is shown.
    if (search.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Tidak ada data yang cocok"));
        hasil.lbl_inboxes = QStringLiteral("0");
    } else {
        hasil.lbl_inboxes = QStringLiteral("1");
        dialogs().showModal(hasil);
    }
    // The query is closed whether or not the result form was shown.
    search.close();
}

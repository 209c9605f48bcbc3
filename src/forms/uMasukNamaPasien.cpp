#include "forms/uMasukNamaPasien.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "core/DayFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The age is the difference of calendar years on the server, whatever the
// month and day. %1 is the searched part of the index number.
const QString kSearchColumns = QStringLiteral(
    "select a.id, a.nama,  a.tgl_lahir,(YEAR(CURDATE())-YEAR(a.tgl_lahir)) AS usia,b.jenis, a.no_kartu from "
    "patients a ");
// Patients without a birth date are left out, whatever their type.
const QString kSearch =
    kSearchColumns +
    QStringLiteral("left join typepatients b on a.typepatient_id=b.id where a.id like \"%%%1%%\" "
                   "and a.tgl_lahir != \"0000-00-00\" ");
// Earlier form: only patients of a known type, whatever their birth date.
const QString kSearchByType =
    kSearchColumns +
    QStringLiteral("inner join typepatients b on a.typepatient_id=b.id where a.id like \"%%%1%%\" ");

const QString kNotFound = QStringLiteral("Data Pasien Tidak Ada atau Cek Tanggal Lahir Pasien");
const QString kNoTicket = QStringLiteral("Pilih Nomer Antrian Pasien di Daftar Pendaftaran Terlebih Dahulu");

// The name the ticket's queue rows of the day carry (a named row first).
const QString kTicketName =
    QStringLiteral("select NamaPasien from finger_unit where kode=\"%1\" and "
                   "substring(tanggalfingger,1,10)=\"%2\" order by NamaPasien desc limit 1");

// %1 id, %2 card, %3 name, %4 age, %5 type, %6 code, %7 date.
const QString kAttachPatient =
    QStringLiteral("update finger_unit set  NoPasien=\"%1\",NoKartu=\"%2\",NamaPasien=\"%3\",Umur=\"%4\", "
                   "JenisPasien=\"%5\" "
                   "where kode=\"%6\" and substring(tanggalfingger,1,10)=\"%7\" ");
const QString kMarkLog =
    QStringLiteral("update finger_laporan set  idpasien=\"%1\",test=\"OnSite\" where kode=\"%6\" and "
                   "substring(tanggal,1,10)=\"%7\" and ");

} // namespace

Tfrm_namapasien::Tfrm_namapasien(core::App& app) : core::Form(app, QStringLiteral("frm_namapasien")) {
    setWindowTitle(QStringLiteral("Nama Pasien"));
    ZQuery1 = new platform::Query(&app.connection(), this);
    edt_kodeantrian = new QLineEdit;
    edt_namaantrian = new QLineEdit;
    for (QLineEdit* e : {edt_kodeantrian, edt_namaantrian})
        e->setReadOnly(true);
    RzEdit1 = new QLineEdit;
    RzBitBtn1 = new QPushButton(QStringLiteral("Cari"));
    DBGridEh1 = new platform::DataGrid;
    DBGridEh1->setDataset(ZQuery1, {{QStringLiteral("id"), QStringLiteral("No Index"), 90, true},
                                    {QStringLiteral("nama"), QStringLiteral("Nama Pasien"), 220, true},
                                    {QStringLiteral("usia"), QStringLiteral("Umur"), 50, true},
                                    {QStringLiteral("tgl_lahir"), QStringLiteral("Tanggal Lahir"), 100, true},
                                    {QStringLiteral("jenis"), QStringLiteral("Jenis Peserta"), 120, true},
                                    {QStringLiteral("no_kartu"), QStringLiteral("No Kartu JKN"), 130, true}});
    RzBitBtn3 = new QPushButton(QStringLiteral("Simpan"));
    RzBitBtn2 = new QPushButton(QStringLiteral("Keluar"));
    // Enter belongs to the search edit; no button takes it.
    for (QPushButton* b : {RzBitBtn1, RzBitBtn3, RzBitBtn2})
        b->setAutoDefault(false);

    auto* ticket = new QHBoxLayout;
    ticket->addWidget(new QLabel(QStringLiteral("No Antrian")));
    ticket->addWidget(edt_kodeantrian);
    ticket->addWidget(new QLabel(QStringLiteral("Nama Pasien")));
    ticket->addWidget(edt_namaantrian, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Masukan No Index Pasien")));
    search->addWidget(RzEdit1, 1);
    search->addWidget(RzBitBtn1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn3);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ticket);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);
    resize(760, 420);

    on(RzBitBtn1, &QPushButton::clicked, [this] { RzBitBtn1Click(); });
    on(RzEdit1, &QLineEdit::returnPressed, [this] { RzEdit1KeyPress(QChar(13)); });
    on(DBGridEh1, &platform::DataGrid::rowClicked, [this] { DBGridEh1CellClick(); });
    on(RzBitBtn3, &QPushButton::clicked, [this] { RzBitBtn3Click(); });
    on(RzBitBtn2, &QPushButton::clicked, [this] { RzBitBtn2Click(); });
}

// Queue rows are matched by the workstation's day, not the server's.
void Tfrm_namapasien::FormShow() {
    lbl_date = app().clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    takeTicket();
    RzEdit1->setFocus();
}

// The dialog writes to the ticket it opened with, whatever the caller
// screen's reload makes current while it is open.
void Tfrm_namapasien::takeTicket() {
    m_code = lbl_kodeantrian;
    platform::Connection& c = app().connection();
    const platform::ResultSet rows =
        c.execute(platform::sqlText(c, core::withDayPrefix(c, kTicketName, lbl_date), {m_code, lbl_date}));
    m_hasTicket = !rows.rows.empty();
    edt_kodeantrian->setText(m_hasTicket ? m_code : QString());
    edt_namaantrian->setText(rows.firstValue(QStringLiteral("NamaPasien")));
}

void Tfrm_namapasien::RzBitBtn1Click() {
    const bool byType = app().traits().nameSearchByPatientType;
    ZQuery1->setSql(
        platform::sqlText(app().connection(), byType ? kSearchByType : kSearch, {RzEdit1->text()}));
    ZQuery1->open();
    // The first row is chosen even when the user picks none.
    choose(*ZQuery1);
    if (!byType && lbl_usia.isEmpty())
        dialogs().showMessage(kNotFound);
}

void Tfrm_namapasien::RzEdit1KeyPress(QChar key) {
    if (key == QChar(13))
        RzBitBtn1Click();
}

void Tfrm_namapasien::DBGridEh1CellClick() {
    choose(*ZQuery1);
}

void Tfrm_namapasien::choose(const platform::Query& q) {
    lbl_NamaPasien = q.field(QStringLiteral("nama"));
    lbl_NoIndexPasien = q.field(QStringLiteral("id"));
    lbl_usia = q.field(QStringLiteral("usia"));
    lbl_jenis = q.field(QStringLiteral("jenis"));
    lbl_kartu = q.field(QStringLiteral("no_kartu"));
}

// Without a ticket the save would match nothing and say nothing; without a
// chosen patient it would wipe the patient already on the ticket, so it asks
// for a search first. The updates stand or fall together.
void Tfrm_namapasien::RzBitBtn3Click() {
    if (!m_hasTicket) {
        dialogs().showMessage(kNoTicket);
        return;
    }
    if (lbl_NoIndexPasien.isEmpty()) {
        dialogs().showMessage(kNotFound);
        return;
    }
    platform::Connection& c = app().connection();
    const auto build = [&](const QString& templ) {
        return platform::sqlText(
            c, core::withDayPrefix(c, templ, lbl_date),
            {lbl_NoIndexPasien, lbl_kartu, lbl_NamaPasien, lbl_usia, lbl_jenis, m_code, lbl_date});
    };
    std::vector<QString> statements{build(kAttachPatient)};
    if (app().traits().nameSaveMarksServiceLog) {
        statements.push_back(build(kMarkLog + QStringLiteral("nama=\"Daftar\" ")));
        statements.push_back(build(kMarkLog + QStringLiteral("nama like \"Pendaftaran%%\" ")));
    }
    platform::Transaction tx(c);
    for (const QString& statement : statements) {
        ZQuery1->setSql(statement);
        ZQuery1->execSql();
    }
    tx.commit();
    app().callerScreen->btn_refreshClick();
    closeWith(platform::mrOk);
}

void Tfrm_namapasien::RzBitBtn2Click() {
    closeForm();
}

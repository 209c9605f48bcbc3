/*
 * Lists the patients whose id or name contains the search text, in a grid over the CariPasien
 * query, and passes on the current row. What happens to that row depends on lbl_inboxes: with "1"
 * the row's column texts fill a registration inbox patient and the inbox form is shown modally;
 * with "0" the id goes into Edit and the name back into the search edit. Closing by Keluar or by
 * reject sets lbl_inboxes back to "0". Rows are read by column title through rowText, so the
 * titles in setDataset and those asked for in BitBtn2Click must match.
 */
#include "forms/FHasilCari.h"

#include "core/App.h"
#include "core/RegistrationInbox.h"
#include "forms/GridExport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A card number of a single space comes back as "0". Both LIKE parameters receive the same pattern
// from SpeedButton1Click.
const char* const kSearch =
    "SELECT patients.id, patients.nama, patients.alamat,villages.desa,patients.tgl_lahir,patients.nama_kk,"
    "sexes.singkatan, if(patients.no_kartu=' ','0',patients.no_kartu) as no_kartu,patients.no_hp, "
    "typepatients.jenis,schedules.nama as namajenis,patients.tanggal_rutin FROM patients LEFT JOIN villages "
    "ON villages.id=patients.village_id LEFT JOIN typepatients ON typepatients.id=patients.typepatient_id "
    "LEFT JOIN schedules ON schedules.id=patients.schedule_id LEFT JOIN sexes ON sexes.id=patients.sex_id "
    "WHERE patients.id LIKE :Namanya or patients.nama LIKE :jenenge ORDER BY patients.id, schedules.id asc";

} // namespace

TFormHasilCari::TFormHasilCari(core::App& app) : core::Form(app, QStringLiteral("FormHasilCari")) {
    setWindowTitle(QStringLiteral("Hasil Pencarian Pasien"));
    CariPasien = new platform::Query(&app.connection(), this);
    CariPasien->setObjectName(QStringLiteral("CariPasien"));
    CariPasien->setSql(QString::fromLatin1(kSearch));

    DBGrid1 = new platform::DataGrid(this);
    const platform::Locale* locale = &app.locale();
    // Birth dates arrive as server text; fieldText shows them in the workstation's short date
    // format, or unchanged when they are not a yyyy-MM-dd date. The locale is held by pointer to
    // the app's own object.
    const auto birthDate = [this, locale](int row) {
        return forms::fieldText(*locale, forms::FieldKind::Date,
                                CariPasien->value(row, QStringLiteral("tgl_lahir")));
    };
    DBGrid1->setDataset(CariPasien,
                        {{QStringLiteral("id"), QStringLiteral("ID Pasien"), 80},
                         {QStringLiteral("nama"), QStringLiteral("Nama Pasien"), 180},
                         {QStringLiteral("no_hp"), QStringLiteral("No HP"), 100},
                         {QStringLiteral("namajenis"), QStringLiteral("Jenis Rutin"), 90},
                         {QStringLiteral("tanggal_rutin"), QStringLiteral("Tanggal Rutin"), 80},
                         {QStringLiteral("alamat"), QStringLiteral("Alamat Pasien"), 180},
                         {QStringLiteral("singkatan"), QStringLiteral("Jenis Kelamin"), 80},
                         {QStringLiteral("no_kartu"), QStringLiteral("No Kartu"), 110},
                         {QStringLiteral("nama_kk"), QStringLiteral("Nama KK"), 150},
                         {QStringLiteral("tgl_lahir"), QStringLiteral("Tanggal Lahir"), 90, true, birthDate},
                         {QStringLiteral("jenis"), QStringLiteral("Jenis Pasien"), 100}});

    Edit2 = new QLineEdit(this);
    BitBtn2 = new QPushButton(QStringLiteral("Daftarkan/Edit pasien"), this);
    SpeedButton1 = new QPushButton(QStringLiteral("Refresh/Cari"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Keluar"), this);
    // Enter in the search edit searches; no button is pressed by it.
    for (QPushButton* b : {BitBtn2, SpeedButton1, BitBtn1})
        b->setAutoDefault(false);
    Edit1 = new QAction(QStringLiteral("Edit"), this);
    KirimSMS1 = new QAction(QStringLiteral("Kirim SMS"), this);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addAction(Edit1);
    DBGrid1->addAction(KirimSMS1);

    on(BitBtn2, &QPushButton::clicked, [this] { BitBtn2Click(); });
    on(Edit1, &QAction::triggered, [this] { Edit1Click(); });
    on(SpeedButton1, &QPushButton::clicked, [this] { SpeedButton1Click(); });
    on(Edit2, &QLineEdit::returnPressed, [this] { SpeedButton1Click(); });
    on(DBGrid1, &platform::DataGrid::rowDoubleClicked, [this] { DBGrid1DblClick(); });
    on(BitBtn1, &QPushButton::clicked, [this] { BitBtn1Click(); });

    auto* top = new QHBoxLayout;
    top->addWidget(Edit2);
    top->addWidget(SpeedButton1);
    top->addStretch();
    top->addWidget(BitBtn2);
    top->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1);
    resize(900, 450);
}

// Looks up the first column with this title and returns its displayed text at the query's current
// record, so the birth date comes out formatted as on screen. Returns an empty text when the query
// is closed, is past its last record, or has no column with that title.
QString TFormHasilCari::rowText(const QString& title) const {
    const platform::DatasetModel* model = DBGrid1->datasetModel();
    if (!CariPasien->active() || CariPasien->eof())
        return QString();
    for (int c = 0; c < int(model->columns().size()); ++c)
        if (model->columns()[size_t(c)].title == title)
            return model->text(CariPasien->recNo(), c);
    return QString();
}

void TFormHasilCari::BitBtn2Click() {
    Edit3 = rowText(QStringLiteral("Tanggal Lahir"));
    // Any value other than "1" or "0" only refreshes Edit3.
    if (lbl_inboxes == QStringLiteral("1")) {
        core::RegistrationInbox& inbox = *app().registrationInbox;
        core::RegistrationInbox::Patient patient;
        patient.index = rowText(QStringLiteral("ID Pasien"));
        patient.card = rowText(QStringLiteral("No Kartu"));
        patient.familyHead = rowText(QStringLiteral("Nama KK"));
        patient.name = rowText(QStringLiteral("Nama Pasien"));
        patient.sex = rowText(QStringLiteral("Jenis Kelamin"));
        // Edit3 already holds the displayed birth date read above.
        patient.birthDate = Edit3;
        patient.kind = rowText(QStringLiteral("Jenis Pasien"));
        inbox.takePatient(patient);
        dialogs().showModal(inbox.form());
    } else if (lbl_inboxes == QStringLiteral("0")) {
        Edit = rowText(QStringLiteral("ID Pasien"));
        Edit2->setText(rowText(QStringLiteral("Nama Pasien")));
    }
}

// The popup "Edit" does exactly what the "Daftarkan/Edit pasien" button does.
void TFormHasilCari::Edit1Click() {
    BitBtn2Click();
}

// Both patterns come from the search text: "Refresh/Cari" finds by id or name.
void TFormHasilCari::SpeedButton1Click() {
    // Closed before the parameters change, then reopened so the grid shows the new result.
    // Example: search text "ab" gives "%ab%" for both parameters, finding ids or names that
    // contain "ab"; an empty edit gives "%%", which matches every non-null id or name.
    CariPasien->close();
    const QString pattern = QStringLiteral("%") + Edit2->text() + QStringLiteral("%");
    CariPasien->setParam(QStringLiteral("Namanya"), pattern);
    CariPasien->setParam(QStringLiteral("jenenge"), pattern);
    CariPasien->open();
}

// A double-click only records the id; the form stays open and lbl_inboxes is not consulted.
void TFormHasilCari::DBGrid1DblClick() {
    Edit = rowText(QStringLiteral("ID Pasien"));
}

void TFormHasilCari::BitBtn1Click() {
    // Reset before closing, so a later opening works in the "0" mode unless the caller sets "1"
    // again.
    lbl_inboxes = QStringLiteral("0");
    FormClose();
    closeForm();
}

void TFormHasilCari::FormClose() {
    lbl_inboxes = QStringLiteral("0");
}

// Reached by Esc and by closing the window; the mode is reset there too before the base closes the
// form.
void TFormHasilCari::reject() {
    FormClose();
    core::Form::reject();
}

/*
 * Shows a Qt registration dialog for a patient, usually one taken from a booking, and runs the
 * save chain that numbers the visit and writes its rows. The RegistrationProfile chooses captions,
 * checks, the numbering form and which writes happen. FormShow refills the choice lists from the
 * database and the settings, then guesses the clinic and the insurer's clinic. A click on save
 * re-reads the clinic, checks the choices and runs btn_antrianClick. That step takes the day's
 * numbering lock and then the arrival-order lock, and inside one transaction writes the booking
 * copy, the numbers and queue rows, and the visit. After the commit, the open booking list and
 * caller screen are refreshed.
 */
#include "registration/RegistrationForm.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "core/U_modul.h"
#include "forms/FHasilCari.h"
#include "forms/U_daftarpasien.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"
#include "registration/LookupChoices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

namespace registration {

namespace {

QLineEdit* readOnlyEdit() {
    // The id fields beside the choices are only filled from code, by the look-ups that follow a
    // choice.
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    return edit;
}

QComboBox* choiceCombo() {
    // The placeholder kNothingChosen stays as the edit text until a choice is made; checksPass
    // refuses any list whose text still equals it.
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setEditText(kNothingChosen);
    return combo;
}

// Texts put into a combo from code run none of its handlers.
void setComboText(QComboBox* combo, const QString& text) {
    const QSignalBlocker blocker(combo);
    combo->setEditText(text);
}

void setComboItems(QComboBox* combo, const QStringList& items) {
    // Clearing and refilling under the blocker keeps the list's handlers from running while the
    // items change.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
}

QString firstValue(const platform::ResultSet& result, int column) {
    // An empty result gives an empty text, so a look-up that finds nothing clears the field it
    // fills.
    return result.rows.empty() ? QString() : result.rows.front()[size_t(column)];
}

} // namespace

RegistrationForm::RegistrationForm(core::App& app, const QString& name, const QString& caption,
                                   RegistrationProfile profile)
    : core::Form(app, name), m_profile(std::move(profile)) {
    // The layout comes first because bindHandlers connects to the widgets that buildLayout
    // creates.
    buildLayout(caption);
    bindHandlers();
    bindClinicEntryChoice();
}

void RegistrationForm::buildLayout(const QString& caption) {
    setWindowTitle(caption);
    tgl_smsinbox = new QDateEdit;
    tgl_kunjunganinbox = new QDateEdit;
    tgl_lahirinbox = new QDateEdit;
    for (QDateEdit* date : {tgl_smsinbox, tgl_kunjunganinbox, tgl_lahirinbox}) {
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
    }
    edt_noindexinbox = new QLineEdit;
    edt_nobpjsinbox = new QLineEdit;
    edt_namakkinbox = new QLineEdit;
    edt_namapasieninbox = new QLineEdit;
    edt_nohpinbox = new QLineEdit;
    edt_jeniskelamininbox = new QLineEdit;
    // The field is parented but put in no layout, so it stays hidden; rowValues still reads it as
    // the patient type.
    edt_namajenispasien = new QLineEdit(this);
    edt_namajenispasien->hide();
    cb_namapoliinbox = choiceCombo();
    edt_kodepoliinbox = readOnlyEdit();
    cb_polibpjs = choiceCombo();
    edt_polibpjs = readOnlyEdit();
    // "0" is the insurer clinic code until one is looked up.
    edt_polibpjs->setText(QStringLiteral("0"));
    cb_jeniskunjungan = new QComboBox;
    cb_jeniskunjungan->addItems({kSickVisit, kHealthyVisit});
    edt_jeniskunjungan = readOnlyEdit();
    // "1" matches the first visit kind; openInsurerClinic maps item 0 to "1" and item 1 to "0".
    edt_jeniskunjungan->setText(QStringLiteral("1"));
    CheckBox1 = new QCheckBox(patientTypeCaption(false));
    cb_namapetugas = choiceCombo();
    cb_statuspasien = choiceCombo();
    cb_jenispuskesmas = choiceCombo();
    cb_jenistindakan = choiceCombo();
    cb_pengirim = choiceCombo();
    edt_namapetugas = readOnlyEdit();
    edt_statuspasien = readOnlyEdit();
    edt_jenispuskesmas = readOnlyEdit();
    edt_jenistindakan = readOnlyEdit();
    edt_pengirim = readOnlyEdit();
    // Each id starts as "0" until a choice or the remembered settings fill it.
    for (QLineEdit* id :
         {edt_namapetugas, edt_statuspasien, edt_jenispuskesmas, edt_jenistindakan, edt_pengirim})
        id->setText(QStringLiteral("0"));
    lbl_poli = new QLabel;
    lbl_namapasienonline = new QLabel;
    SpeedButton2 = new QPushButton(QStringLiteral("Simpan"));
    SpeedButton1 =
        new QPushButton(m_profile.clinicFromBooking ? QStringLiteral("Keluar") : QStringLiteral("Close"));
    // Turning autoDefault off keeps these buttons from becoming the default button that Enter
    // presses while typing in a field.
    SpeedButton2->setAutoDefault(false);
    SpeedButton1->setAutoDefault(false);

    auto pair = [](QWidget* choice, QWidget* id) {
        auto* row = new QHBoxLayout;
        // The stretch factors 3 and 1 give the choice three times the width of its id.
        row->addWidget(choice, 3);
        row->addWidget(id, 1);
        return row;
    };
    auto* patient = new QFormLayout;
    patient->addRow(QStringLiteral("Tanggal Hari Ini"), tgl_smsinbox);
    patient->addRow(QStringLiteral("Tanggal Kunjungan"), tgl_kunjunganinbox);
    patient->addRow(QStringLiteral("No Index/RM"), edt_noindexinbox);
    patient->addRow(QStringLiteral("No KS/JPS"), edt_nobpjsinbox);
    patient->addRow(QStringLiteral("Nama KK"), edt_namakkinbox);
    patient->addRow(QStringLiteral("Nama Pasien"), edt_namapasieninbox);
    patient->addRow(QStringLiteral("Nomor HP"), edt_nohpinbox);
    patient->addRow(QStringLiteral("Tanggal Lahir"), tgl_lahirinbox);
    patient->addRow(QStringLiteral("Jenis Kelamin"), edt_jeniskelamininbox);
    patient->addRow(QStringLiteral("Poli Tujuan Pasien Online/SMS"), lbl_poli);
    patient->addRow(QStringLiteral("Nama Pasien di Online/SMS"), lbl_namapasienonline);

    auto* visitChoices = new QFormLayout;
    visitChoices->addRow(m_profile.numbering == NumberingForm::RegInputAntrian
                             ? QStringLiteral("Poli Puskesmas/Klinik")
                             : QStringLiteral("Poli Puskesmas"),
                         pair(cb_namapoliinbox, edt_kodepoliinbox));
    visitChoices->addRow(QStringLiteral("Jenis Pasien"), CheckBox1);
    visitChoices->addRow(QStringLiteral("Jenis Kunjungan"), pair(cb_jeniskunjungan, edt_jeniskunjungan));
    visitChoices->addRow(QStringLiteral("Poli BPJS"), pair(cb_polibpjs, edt_polibpjs));
    visitChoices->addRow(QStringLiteral("Nama Petugas"), pair(cb_namapetugas, edt_namapetugas));
    visitChoices->addRow(QStringLiteral("Status Pasien"), pair(cb_statuspasien, edt_statuspasien));
    visitChoices->addRow(QStringLiteral("Jenis Puskesmas"), pair(cb_jenispuskesmas, edt_jenispuskesmas));
    visitChoices->addRow(QStringLiteral("Jenis Tindakan"), pair(cb_jenistindakan, edt_jenistindakan));
    visitChoices->addRow(QStringLiteral("Pengirim"), pair(cb_pengirim, edt_pengirim));

    auto* columns = new QHBoxLayout;
    columns->addLayout(patient);
    columns->addLayout(visitChoices);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    resize(900, 460);
}

void RegistrationForm::bindHandlers() {
    // Choices run their handlers when the desk chooses or types, not when
    // the opening puts a text in.
    auto bindChoice = [this](QComboBox* combo, auto handler, bool onTyping) {
        // Member-function pointers let one lambda bind every list. textEdited fires only on
        // typing, not on setEditText from code.
        on(combo, &QComboBox::activated, [this, handler] { (this->*handler)(); });
        // cb_jeniskunjungan is not editable and has no line edit; the null check keeps it to
        // activated. cb_pengirim is bound without onTyping.
        if (onTyping && combo->lineEdit())
            on(combo->lineEdit(), &QLineEdit::textEdited, [this, handler] { (this->*handler)(); });
    };
    bindChoice(cb_namapoliinbox, &RegistrationForm::cb_namapoliinboxSelect, true);
    bindChoice(cb_namapetugas, &RegistrationForm::cb_namapetugasSelect, true);
    bindChoice(cb_statuspasien, &RegistrationForm::cb_statuspasienSelect, true);
    bindChoice(cb_jenispuskesmas, &RegistrationForm::cb_jenispuskesmasSelect, true);
    bindChoice(cb_jenistindakan, &RegistrationForm::cb_jenistindakanSelect, true);
    bindChoice(cb_pengirim, &RegistrationForm::cb_pengirimSelect, false);
    bindChoice(cb_jeniskunjungan, &RegistrationForm::cb_jeniskunjunganSelect, false);
    bindChoice(cb_polibpjs, &RegistrationForm::cb_polibpjsSelect, true);
    // toggled also fires when code changes the state, which is why FormShow blocks it and calls
    // CheckBox1Click itself.
    on(CheckBox1, &QCheckBox::toggled, [this] { CheckBox1Click(); });
    on(SpeedButton2, &QPushButton::clicked, [this] { SpeedButton2Click(); });
    on(SpeedButton1, &QPushButton::clicked, [this] { SpeedButton1Click(); });
}

// ---------------------------------------------------------------------------
// Opening

void RegistrationForm::FormShow() {
    // The flag stays set if anything below throws. Saves are then refused until the form is opened
    // again, because only the last line clears it.
    m_showIncomplete = true;
    m_chosenClinicEntry = -1;
    // The lists are emptied first, so a failing reload leaves none of the previous opening's items
    // behind.
    for (QComboBox* list : {cb_namapoliinbox, cb_namapetugas, cb_statuspasien, cb_jenispuskesmas,
                            cb_jenistindakan, cb_pengirim})
        setComboItems(list, {});
    // The visit kind is reset to "1", the code that openInsurerClinic pairs with the first
    // visit-kind item.
    edt_jeniskunjungan->setText(QStringLiteral("1"));
    fillChoiceLists();

    platform::Query& clinics = *app().Modul1->ZQuery3;
    // The clinic list is reopened so it reflects the current units, then every row's unit becomes
    // an item.
    clinics.close();
    clinics.open();
    QStringList units;
    for (int row = 0; row < clinics.recordCount(); ++row)
        units << clinics.value(row, QStringLiteral("unit"));
    setComboItems(cb_namapoliinbox, units);

    // Saved choices are restored after the lists are filled, so they replace the placeholder text.
    restoreChoices();
    openInsurerClinic();

    {
        // With toggled blocked, CheckBox1Click runs exactly once below, even when the state did
        // not change and toggled would not have fired.
        const QSignalBlocker blocker(CheckBox1);
        // "0" is the register's word for no card; a blank field is no card either.
        const QString card = edt_nobpjsinbox->text().trimmed();
        // A card number "0" or a blank field ticks the box, and any other card number leaves it
        // clear.
        CheckBox1->setChecked(card.isEmpty() || card == QStringLiteral("0"));
    }
    CheckBox1Click();

    TFrm_daftar_pasien* bookings = app().Frm_daftar_pasien;
    const QString clinic = clinicText().toUpper();
    if (bookings) {
        // The booking's patient name is shown upper-cased, and the booking list is given this
        // form's index number.
        lbl_namapasienonline->setText(bookings->edt_nama.toUpper());
        bookings->edt_noindex = edt_noindexinbox->text();
    }
    if (m_profile.clinicFromBooking)
        dialogs().showMessage(QStringLiteral("Poli Tujuaan Nama Pasien ") + lbl_namapasienonline->text() +
                              QStringLiteral(" Adalah ") + clinic +
                              QStringLiteral("\r\nSilahkan Periksa Kembali Poli Tujuan"));
    // Spaces become '%' wildcards, so "POLI UMUM" becomes "POLI%UMUM" and also matches unit names
    // with other text between the words.
    openClinic(QString(clinic).replace(u' ', u'%'));
    if (m_profile.mapsInsurerClinic)
        mapInsurerClinic();
    if (m_profile.clinicFromBooking)
        cb_namapoliinbox->setFocus();
    m_showIncomplete = false;
}

bool RegistrationForm::refuseIncompleteShow() {
    // The false result lets callers go on only when the last opening finished.
    if (!m_showIncomplete)
        return false;
    dialogs().message(QStringLiteral("Data pilihan form belum terbaca lengkap dari database, data tidak "
                                     "disimpan. Tutup form ini lalu buka kembali."),
                      platform::MsgKind::Error, platform::Ok);
    return true;
}

QString RegistrationForm::clinicText() const {
    // With clinicFromBooking, the clinic comes from the booking list and is empty when that list
    // is not open; otherwise it comes from lbl_poli.
    if (m_profile.clinicFromBooking)
        return app().Frm_daftar_pasien ? app().Frm_daftar_pasien->edt_poli : QString();
    return lbl_poli->text();
}

void RegistrationForm::fillChoiceLists() {
    platform::Connection& connection = app().connection();
    setComboItems(cb_namapetugas, choiceNames(connection, ChoiceList::Petugas));
    setComboItems(cb_statuspasien, choiceNames(connection, ChoiceList::StatusPasien));
    setComboItems(cb_jenispuskesmas, choiceNames(connection, ChoiceList::JenisPuskesmas));
    setComboItems(cb_jenistindakan, choiceNames(connection, ChoiceList::JenisTindakan));
    setComboItems(cb_pengirim, choiceNames(connection, ChoiceList::Pengirim));
}

void RegistrationForm::restoreChoices() {
    // Each list gets its saved id and its saved name text as a pair.
    const RegistrationChoices c = readRegistrationChoices(app().settings());
    edt_namapetugas->setText(c.edt_namapetugas);
    setComboText(cb_namapetugas, c.cb_namapetugas);
    edt_statuspasien->setText(c.edt_statuspasien);
    setComboText(cb_statuspasien, c.cb_statuspasien);
    edt_jenispuskesmas->setText(c.edt_jenispuskesmas);
    setComboText(cb_jenispuskesmas, c.cb_jenispuskesmas);
    edt_jenistindakan->setText(c.edt_jenistindakan);
    setComboText(cb_jenistindakan, c.cb_jenistindakan);
    edt_pengirim->setText(c.edt_pengirim);
    setComboText(cb_pengirim, c.cb_pengirim);
}

void RegistrationForm::rememberChoices() {
    // The id fields and the list texts are stored as they stand, including a placeholder that was
    // never replaced.
    RegistrationChoices c;
    c.edt_namapetugas = edt_namapetugas->text();
    c.cb_namapetugas = cb_namapetugas->currentText();
    c.edt_statuspasien = edt_statuspasien->text();
    c.cb_statuspasien = cb_statuspasien->currentText();
    c.edt_jenispuskesmas = edt_jenispuskesmas->text();
    c.cb_jenispuskesmas = cb_jenispuskesmas->currentText();
    c.edt_jenistindakan = edt_jenistindakan->text();
    c.cb_jenistindakan = cb_jenistindakan->currentText();
    c.edt_pengirim = edt_pengirim->text();
    c.cb_pengirim = cb_pengirim->currentText();
    writeRegistrationChoices(app().settings(), c);
}

void RegistrationForm::openInsurerClinic() {
    const int item = cb_jeniskunjungan->currentIndex();
    // Any other index, such as -1 for an empty list, leaves the insurer clinic untouched.
    if (item != 0 && item != 1)
        return;
    platform::Connection& connection = app().connection();
    setComboItems(cb_polibpjs,
                  insurerClinicNames(connection, item == 0 ? QStringLiteral("1") : QStringLiteral("0"),
                                     InsurerClinicOrder::AsStored));
    // The first insurer clinic is selected under a blocker so cb_polibpjsSelect does not run. Its
    // code is then looked up directly.
    if (cb_polibpjs->count() > 0) {
        const QSignalBlocker blocker(cb_polibpjs);
        cb_polibpjs->setCurrentIndex(0);
    }
    edt_polibpjs->setText(
        insurerClinicCode(connection, edt_jeniskunjungan->text(), cb_polibpjs->currentText()));
}

void RegistrationForm::openClinic(const QString& pattern) {
    platform::Connection& connection = app().connection();
    // Only the first active unit whose name matches is taken; with no match, both the clinic name
    // and its id are cleared.
    const platform::ResultSet unit = connection.execute(platform::sqlText(
        connection,
        QStringLiteral("select unit,id from units where unit like\"%%%1%%\" and aktif=\"1\" limit 1"),
        {pattern}));
    setComboText(cb_namapoliinbox, firstValue(unit, 0));
    edt_kodepoliinbox->setText(firstValue(unit, 1));
}

// The insurer's clinic of the destination clinic, matched by the exact clinic
// id and insurer code: a partial match would take clinic 9's code from a
// mapping row of clinic 90.
void RegistrationForm::mapInsurerClinic() {
    platform::Connection& connection = app().connection();
    // The second look-up uses the code the first one just wrote, so the name always follows the
    // mapped code.
    edt_polibpjs->setText(
        firstValue(connection.execute(platform::sqlText(
                       connection,
                       QStringLiteral("select kdPoli_bpjs from bpjs_polyclinics_puskesmas "
                                      "where kdPoli_puskesmas=\"%1\" and aktif=\"1\" limit 1"),
                       {edt_kodepoliinbox->text()})),
                   0));
    setComboText(
        cb_polibpjs,
        firstValue(
            connection.execute(platform::sqlText(
                connection, QStringLiteral("select nmPoli from bpjs_polyclinics where kdPoli=\"%1\" limit 1"),
                {edt_polibpjs->text()})),
            0));
}

// ---------------------------------------------------------------------------
// Choices

void RegistrationForm::cb_namapoliinboxSelect() {
    platform::Query& lookup = *app().Modul1->ZQuery4;
    // The look-up is reopened with the current clinic text and visit kind, and the first result
    // row's id becomes the clinic id.
    lookup.close();
    lookup.setParam(QStringLiteral("unit"), cb_namapoliinbox->currentText());
    lookup.setParam(QStringLiteral("polisakit"), edt_jeniskunjungan->text());
    lookup.open();
    edt_kodepoliinbox->setText(lookup.field(QStringLiteral("id")));

    // Only editions whose rank comes from the mapping letter look it up here; other editions
    // supply it through derivedLetterRank.
    if (app().traits().letterRankSource != core::LetterRankSource::MappingLetter)
        return;
    const QueueNumbering numbering(app().connection(), app().traits(), m_profile.numbering);
    // A mapping letter "C" gives rank 3 and the text "3". No letter, or one outside A..Z, leaves
    // the previous rank text in place.
    if (const std::optional<int> rank = letterRank(numbering.mappingLetter(cb_namapoliinbox->currentText())))
        numbers.lbl_nomerurut = QString::number(*rank);
}

void RegistrationForm::chooseName(QComboBox* list, QLineEdit* id, int which) {
    // The id is looked up from the list's current text, typed or chosen.
    id->setText(choiceId(app().connection(), ChoiceList(which), list->currentText()));
}

void RegistrationForm::cb_namapetugasSelect() {
    chooseName(cb_namapetugas, edt_namapetugas, int(ChoiceList::Petugas));
}
void RegistrationForm::cb_statuspasienSelect() {
    chooseName(cb_statuspasien, edt_statuspasien, int(ChoiceList::StatusPasien));
}
void RegistrationForm::cb_jenispuskesmasSelect() {
    chooseName(cb_jenispuskesmas, edt_jenispuskesmas, int(ChoiceList::JenisPuskesmas));
}
void RegistrationForm::cb_jenistindakanSelect() {
    chooseName(cb_jenistindakan, edt_jenistindakan, int(ChoiceList::JenisTindakan));
}
void RegistrationForm::cb_pengirimSelect() {
    chooseName(cb_pengirim, edt_pengirim, int(ChoiceList::Pengirim));
}

void RegistrationForm::cb_jeniskunjunganSelect() {
    // visitKindChosen works on a copy of the fields and returns the new kind, the new item list
    // and the new code.
    InsurerClinicFields fields;
    fields.edt_jeniskunjungan = edt_jeniskunjungan->text();
    fields.cb_polibpjs = cb_polibpjs->currentText();
    fields.edt_polibpjs = edt_polibpjs->text();
    visitKindChosen(app().connection(), cb_jeniskunjungan->currentIndex(), fields);
    edt_jeniskunjungan->setText(fields.edt_jeniskunjungan);
    // The items are set before the text, because refilling the list would otherwise clear the text
    // just set.
    setComboItems(cb_polibpjs, fields.cb_polibpjs_items);
    setComboText(cb_polibpjs, fields.cb_polibpjs);
    edt_polibpjs->setText(fields.edt_polibpjs);
}

void RegistrationForm::cb_polibpjsSelect() {
    InsurerClinicFields fields;
    fields.edt_jeniskunjungan = edt_jeniskunjungan->text();
    fields.cb_polibpjs = cb_polibpjs->currentText();
    // insurerClinicChosen works from the current kind and clinic name, and only the code is copied
    // back.
    insurerClinicChosen(app().connection(), fields);
    edt_polibpjs->setText(fields.edt_polibpjs);
}

void RegistrationForm::CheckBox1Click() {
    const bool ticked = CheckBox1->isChecked();
    CheckBox1->setText(patientTypeCaption(ticked));
    // The four insurer fields are enabled or disabled together, following the tick.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cb_polibpjs, cb_jeniskunjungan, edt_polibpjs, edt_jeniskunjungan})
        w->setEnabled(insurerChoicesEnabled(ticked));
}

// ---------------------------------------------------------------------------
// Saving

bool RegistrationForm::refuse(QWidget* focus, const QString& message) {
    // An empty message only moves the focus. Returning false lets checksPass return the refusal
    // directly.
    if (!message.isEmpty())
        dialogs().showMessage(message);
    focus->setFocus();
    return false;
}

bool RegistrationForm::checksPass() {
    // The checks run in order, and only the first failure is reported and focused.
    const auto notChosen = [](const QComboBox* list) { return list->currentText() == kNothingChosen; };
    const auto say = [this](const char* text) {
        // Without namesMissingChoice the placeholder checks refuse silently. The id checks below
        // always show their message.
        return m_profile.namesMissingChoice ? QString::fromUtf8(text) : QString();
    };
    if (notChosen(cb_namapoliinbox))
        return refuse(cb_namapoliinbox, say("Silahkan Pilih Poli Tujuan"));
    if (insured() && notChosen(cb_polibpjs))
        return refuse(cb_polibpjs, say("Silahkan Pilih Poli BPJS"));
    if (m_profile.refusesEmptyInsurerCode && insured() && edt_polibpjs->text().isEmpty())
        return refuse(cb_polibpjs, QStringLiteral("Silahkan Pilih Poli BPJS"));
    if (m_profile.checksClinicIds && edt_kodepoliinbox->text().isEmpty())
        return refuse(edt_kodepoliinbox, QStringLiteral("Silahkan Pilih Poli Tujuan"));
    if (m_profile.checksClinicIds && insured() && edt_polibpjs->text().isEmpty())
        return refuse(edt_polibpjs, QStringLiteral("Silahkan Pilih Poli BPJS"));
    if (notChosen(cb_namapetugas))
        return refuse(cb_namapetugas, say("Silahkan Pilih Nama Petugas Entry"));
    if (notChosen(cb_statuspasien))
        return refuse(cb_statuspasien, say("Silahkan Pilih Jenis Pasien"));
    if (notChosen(cb_jenispuskesmas))
        return refuse(cb_jenispuskesmas, say("Silahkan Pilih Jenis Puskesmas"));
    if (notChosen(cb_jenistindakan))
        return refuse(cb_jenistindakan, say("Silahkan Pilih Jenis Tindakan"));
    if (notChosen(cb_pengirim))
        return refuse(cb_pengirim, say("Silahkan Pilih Pingirim"));
    return true;
}

void RegistrationForm::SpeedButton2Click() {
    if (refuseIncompleteShow())
        return;
    // The clinic look-up runs again first, so the clinic id and rank match the text even when it
    // was typed without choosing.
    cb_namapoliinboxSelect();
    if (!checksPass())
        return;
    saveChecked();
}

void RegistrationForm::SpeedButton1Click() {
    closeForm();
}

// A failed save leaves the form open with what the desk typed, so that
// nothing is lost and a retry needs no retyping.
void RegistrationForm::saveChecked() {
    if (refuseIncompleteShow())
        return;
    // On failure the choices are still remembered, and the form stays open.
    if (!runChainReported()) {
        rememberChoices();
        return;
    }
    closeWith(platform::mrOk);
    // The choices are remembered through afterSave under its label, between the two closeWith
    // calls.
    afterSave(QStringLiteral("mengingat pilihan petugas"), [this] { rememberChoices(); });
    closeWith(platform::mrOk);
    reportAfterSave();
}

bool RegistrationForm::runChainReported() {
    // The form's own message first, where it has one; then the error itself.
    const auto failed = [this](const QString& error) {
        // With Failure::Message, the profile's own text is shown before the error.
        if (m_profile.failure == RegistrationProfile::Failure::Message)
            dialogs().showMessage(m_profile.failureMessage);
        dialogs().reportError(error);
    };
    try {
        // Catch clauses are tried in order: a refusal gets a plain message, an unconfirmed save
        // gets a warning, and any other error gets the failure report.
        btn_antrianClick();
        return true;
    } catch (const RegistrationRefused& refused) {
        dialogs().showMessage(refused.text());
    } catch (const RegistrationUnconfirmed& unknown) {
        dialogs().message(unknown.text(), platform::MsgKind::Warning, platform::Ok);
    } catch (const platform::AppError& error) {
        failed(error.text());
    } catch (const std::exception& error) {
        failed(QString::fromUtf8(error.what()));
    }
    return false;
}

// ---------------------------------------------------------------------------
// The step chain

void RegistrationForm::btn_antrianClick() {
    // With registersVisitOnly, no numbering lock is taken and no numbers or queue rows are
    // written, only the visit.
    const bool numbered = !m_profile.registersVisitOnly;
    // Whatever waits for a person comes before the save's locks and
    // transaction: "2" for an insured laboratory visit, then the look-ups and
    // the age message of the visit steps (they only read).
    if (numbered && m_profile.marksInsuredLaboratory && isLaboratoryClinic(cb_namapoliinbox->currentText()) &&
        insured())
        dialogs().showMessage(QStringLiteral("2"));
    const VisitWrites writes(app().connection(), app().clock());
    const VisitForm form = visitForm();
    // readInputs runs before any lock and may return an age message. That message is shown here,
    // outside the save.
    const QString ageMessage = writes.readInputs(form, visit);
    if (!ageMessage.isEmpty())
        dialogs().showMessage(ageMessage);

    // The visit is always written here, and numbering follows the profile.
    const SaveOutcome saved = saveInOneTransaction(form, numbered, true);
    // Written: what follows may fail without making the save a failure.
    if (saved.rowsWritten)
        afterSave(QStringLiteral("memperbarui daftar antrian"), [this] { queueRowsCommitted(); });
    // The visit copy runs as an after-save step whether or not queue rows were written.
    afterSave(QStringLiteral("salinan kunjungan"), [&] { visitWritten(form, *saved.visit); });

    // The caller screen's re-coding was part of the save; its lists show the result.
    if (m_profile.handsBackToCallerScreen && app().callerScreen)
        afterSave(QStringLiteral("memperbarui daftar antrian"),
                  [this] { app().callerScreen->btn_refreshClick(); });
}

RegistrationForm::SaveOutcome RegistrationForm::saveUnderLocks(const VisitForm& form, bool numbered,
                                                               bool writeVisit,
                                                               std::optional<SaveOutcome>& beforeCommit) {
    platform::Connection& connection = app().connection();
    SaveOutcome outcome;
    // Always the numbering lock before the arrival-order lock, so that two
    // desks never wait for each other's second lock.
    std::optional<NumberingLock> numberingLock;
    // The numbering lock is taken only for a numbered save.
    if (numbered)
        takeNumberingLock(numberingLock);
    const VisitWrites writes(connection, app().clock());
    QString arrival;
    std::optional<ArrivalOrderLock> arrivalLock;
    if (writeVisit) {
        // The arrival order counts the histories of the server's day.
        arrival = writes.arrivalTime();
        // The arrival lock is keyed on the first ten characters of the arrival time, its
        // yyyy-MM-dd day part.
        arrivalLock.emplace(connection, arrival.left(10), writes.lockTimeoutSeconds);
    }
    runSaveTransaction([&] {
        // Each run of the body starts from an empty outcome, so no value is left from an earlier
        // run.
        outcome = SaveOutcome();
        writeBookingCopyInSave();
        // numberingLock is set whenever numbered is true, because takeNumberingLock either fills
        // it or throws.
        if (numbered)
            outcome.rowsWritten = numberAndWriteRows(*numberingLock);
        if (writeVisit)
            outcome.visit = writes.writeInTransaction(form, visit, arrival);
        completeSaveInTransaction(outcome.rowsWritten);
        // beforeCommit gets what was written before the commit runs.
        beforeCommit = outcome;
    });
    // Both locks end when the function returns, after runSaveTransaction has finished.
    return outcome;
}

void RegistrationForm::takeNumberingLock(std::optional<NumberingLock>& lock) {
    try {
        // The lock is keyed on the visit date as yyyy-MM-dd, the same format as the date it
        // numbers.
        lock.emplace(app().connection(), tgl_kunjunganinbox->date().toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const platform::AppError& busy) {
        // A lock that stays busy or is refused becomes a refusal, so the desk sees a plain
        // message.
        throw RegistrationRefused(busy.text());
    }
}

void RegistrationForm::button1Click() {
    bool rowsWritten = false;
    {
        // Numbers are read and their rows inserted under one lock of the day,
        // so that no two desks issue the same number.
        std::optional<NumberingLock> lock;
        takeNumberingLock(lock);
        // The transaction is declared after the lock and so ends first; the lock covers the
        // commit.
        platform::Transaction transaction(app().connection());
        rowsWritten = numberAndWriteRows(*lock);
        transaction.commit();
    }
    // The refreshes run only after the lock and transaction have ended.
    if (rowsWritten)
        queueRowsCommitted();
}

bool RegistrationForm::numberAndWriteRows(const NumberingLock& lock) {
    platform::Connection& connection = app().connection();
    const QueueNumbering numbering(connection, app().traits(), m_profile.numbering);
    NumberingInput input;
    input.visitDate = tgl_kunjunganinbox->date();
    // The birth date is taken at midnight.
    input.birth = QDateTime(tgl_lahirinbox->date(), QTime(0, 0));
    input.clinic = cb_namapoliinbox->currentText();
    input.rank = derivedLetterRank();
    const NumberingOutcome outcome = numbering.number(lock, input, app().clock(), numbers);

    if (!m_profile.writesQueueRows) {
        // Without queue rows, the code is padded only when this run issued one, so a previous
        // registration's code is not padded again.
        if (outcome.clinicNumberIssued)
            numbers.lbl_NoUrut = padQueueCode(numbers.lbl_NoUrut);
        return false;
    }
    try {
        // Without a new clinic number, the save is refused rather than writing the previous
        // registration's code.
        requireClinicNumber(outcome, input.clinic);
    } catch (const platform::AppError& none) {
        throw RegistrationRefused(none.text());
    }
    // The code is padded before rowValues reads it, so "A5" is written as "A005".
    numbers.lbl_NoUrut = padQueueCode(numbers.lbl_NoUrut);
    // The rows go into the transaction the caller has open, under the same lock that issued their
    // numbers.
    QueueRowWrites(connection, m_profile.rows).writeAllInTransaction(rowValues());
    return true;
}

void RegistrationForm::queueRowsCommitted() {
    // The caller screen's re-coding finds the new rows by this code.
    if (m_profile.handsBackToCallerScreen && app().callerScreen)
        app().callerScreen->setLbl1(numbers.lbl_NoUrut);
    afterQueueRows();
}

// The new rows show in the booking list and the caller screen's queue lists.
void RegistrationForm::afterQueueRows() {
    if (app().FormHasilCari)
        app().FormHasilCari->BitBtn1Click();
    if (app().Frm_daftar_pasien)
        app().Frm_daftar_pasien->btn_cari_daftarClick();
    if (app().callerScreen)
        app().callerScreen->btn_refreshClick();
    // The form closes only after every open list has been refreshed.
    closeWith(platform::mrOk);
}

QueueRowValues RegistrationForm::rowValues() const {
    QueueRowValues v;
    // The code is already padded by numberAndWriteRows when this runs.
    v.code = numbers.lbl_NoUrut;
    v.clinicNumber = numbers.lbl_kode;
    v.deskNumber = numbers.lbl_NoUrutLoket;
    v.clinic = cb_namapoliinbox->currentText();
    v.date = numbers.lbl_date;
    v.patientId = edt_noindexinbox->text();
    // The name is taken without a prefix; QueueRowWrites adds the profile's prefix.
    v.name = edt_namapasieninbox->text();
    v.patientType = edt_namajenispasien->text();
    v.years = numbers.lbl_tahun;
    v.card = edt_nobpjsinbox->text();
    v.bookingClinic = lbl_poli->text();
    // Without the booking list the number is empty, and writeDeskRow then marks no booking.
    v.bookingNumber = app().Frm_daftar_pasien ? app().Frm_daftar_pasien->lbl_no_online : QString();
    return v;
}

VisitForm RegistrationForm::visitForm() const {
    // The visit fields are read as a snapshot at this point, with the birth date at midnight as in
    // the numbering input.
    VisitForm f;
    f.edt_noindexinbox = edt_noindexinbox->text();
    f.tgl_smsinbox = tgl_smsinbox->date();
    f.tgl_lahirinbox = QDateTime(tgl_lahirinbox->date(), QTime(0, 0));
    f.edt_namapasieninbox = edt_namapasieninbox->text();
    f.edt_namakkinbox = edt_namakkinbox->text();
    f.edt_nobpjsinbox = edt_nobpjsinbox->text();
    f.edt_kodepoliinbox = edt_kodepoliinbox->text();
    f.cb_namapoliinbox = cb_namapoliinbox->currentText();
    f.CheckBox1 = CheckBox1->isChecked();
    f.edt_namapetugas = edt_namapetugas->text();
    f.edt_statuspasien = edt_statuspasien->text();
    f.edt_jenispuskesmas = edt_jenispuskesmas->text();
    f.edt_jenistindakan = edt_jenistindakan->text();
    f.edt_pengirim = edt_pengirim->text();
    f.edt_jeniskunjungan = edt_jeniskunjungan->text();
    f.edt_polibpjs = edt_polibpjs->text();
    return f;
}

// ---------------------------------------------------------------------------
// Machine edition: the clinic and the insurer's clinic of the patient's mobile booking

QString RegistrationForm::machineClinicStatement() const {
    // The mapping rows are joined to units by kdPoliAntrian and to bookings by doctor code, and
    // filtered on the visit kind, the card and the visit day.
    return platform::sqlText(
        app().connection(),
        QStringLiteral("select distinct pkm.unit as unit,pkm.id as id,bpjs.warna as warna, bpjs.nomerurut as "
                       "nomerurut from bpjs_polyclinics_puskesmas as bpjs left join units as "
                       "pkm on(bpjs.kdPoliAntrian=pkm.id) left join finger_online as a on "
                       "a.kodedoktermjkn=bpjs.kddoktermjkn where bpjs.aktif=1 and bpjs.polisakit=\"%1\" and "
                       "a.no_bpjs=\"%2\" and a.tgl_kunjungan=\"%3\""),
        {edt_jeniskunjungan->text(), edt_nobpjsinbox->text(), bookingDay()});
}

// A card books again and again: only the booking of the visit being
// registered names its clinic, not one of another day.
QString RegistrationForm::bookingDay() const {
    // The date is formatted as yyyy-MM-dd, the same format as the queue dates.
    return tgl_kunjunganinbox->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void RegistrationForm::machineClinicChoice(const QString& traceFile) {
    const QString statement = machineClinicStatement();
    // The statement is traced only after it runs, so a failing query leaves no trace.
    const platform::ResultSet clinic = app().connection().execute(statement);
    if (!traceFile.isEmpty())
        platform::writeTraceFile(traceFile, statement);
    // The id comes from the first row; with no row, the clinic id is cleared.
    edt_kodepoliinbox->setText(clinic.firstValue(QStringLiteral("id")));
    // The row's nomerurut letter is turned into a rank; an unknown letter keeps the previous rank
    // text.
    if (const std::optional<int> rank = letterRank(clinic.firstValue(QStringLiteral("nomerurut"))))
        numbers.lbl_nomerurut = QString::number(*rank);
}

void RegistrationForm::machineInsurerClinicChoice() {
    platform::Connection& connection = app().connection();
    // With several matches, the ascending order makes the lowest kdpoli win; with none, the code
    // is cleared.
    edt_polibpjs->setText(
        connection
            .execute(platform::sqlText(
                connection,
                QStringLiteral(
                    "SELECT a.kdpoli,a.nmPoli FROM bpjs_polyclinics a  left join finger_online b on "
                    "a.kddoktermjkn=b.kodedoktermjkn WHERE a.poliSakit=\"%1\" and "
                    "a.nmpoli=\"%2\" and b.no_bpjs=\"%3\" and b.tgl_kunjungan=\"%4\" order by a.kdpoli asc;"),
                {edt_jeniskunjungan->text(), cb_polibpjs->currentText(), edt_nobpjsinbox->text(),
                 bookingDay()}))
            .firstValue(QStringLiteral("kdpoli")));
}

} // namespace registration

/*
 * Runs the internal referral dialog. FormShow fills the clinic list through Form2's shared query
 * and copies the caller screen's date, while the caller screen fills the four read-only fields.
 * btn_simpanClick rewrites that day's finger_unit rows for the ticket in one transaction. After a
 * commit it refreshes the caller screen and closes with mrOk; every way of closing empties the
 * fields.
 */
#include "forms/uRujuk.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "core/DayFilter.h"
#include "core/Unit2.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Clinics a ticket can be sent to: everything but the pharmacy, cashier and
// registration counters; inactive clinics are offered too.
const QString kTargets = QStringLiteral(
    "select id,unit,aktif from units where id !=\"97\" and id !=\"98\" and id !=\"99\" and id !=\"90\" and "
    "id !=\"96\" and id !=\"95\" and id !=\"94\"");

// %1 target, %2 date, %4 code, %5 origin.
const QString kDay = QStringLiteral("substring(TanggalFingger,1,10)=\"%2\"");
// The third argument is always empty, so no template uses %3. This statement sets the target as
// the referral clinic and marks the clinic, cashier and pharmacy status "belum" so the rows wait
// again.
const QString kMoveRows = QStringLiteral(
    "update finger_unit set poli_rujukan=\"%1\",status=\"belum\",kasir=\"belum\",obat=\"belum\" where ");
// Does the same reset but rewrites poli; it is used for the cashier and pharmacy rows so they name
// the target clinic.
const QString kFollowRow = QStringLiteral(
    "update finger_unit set poli=\"%1\",status=\"belum\",kasir=\"belum\",obat=\"belum\" where ");

// The fields show what the caller screen put in, and the save reads the ticket code and origin
// desk from them, so the user cannot edit them.
QLineEdit* readOnlyEdit() {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

} // namespace

Tfrm_rujuk::Tfrm_rujuk(core::App& app) : core::Form(app, QStringLiteral("frm_rujuk")) {
    setWindowTitle(QStringLiteral("Rujuk Internal"));
    edt_noIndex = readOnlyEdit();
    edt_namapasien = readOnlyEdit();
    edt_namapoliasal = readOnlyEdit();
    edt_noantrian = readOnlyEdit();
    ComboBox1 = new QComboBox;
    btn_simpan = new QPushButton(QStringLiteral("Simpan"));
    btn_close = new QPushButton(QStringLiteral("Tutup"));
    // Enter in the dialog must not press a button by itself.
    btn_simpan->setAutoDefault(false);
    btn_close->setAutoDefault(false);

    auto* heading = new QLabel(QStringLiteral("Pindah Pelayanan"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("No Index"), edt_noIndex);
    fields->addRow(QStringLiteral("Nama Pasien"), edt_namapasien);
    fields->addRow(QStringLiteral("Ruang Asal"), edt_namapoliasal);
    fields->addRow(QStringLiteral("No Antrian"), edt_noantrian);
    fields->addRow(QStringLiteral("Ruang Rujukan"), ComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_simpan);
    buttons->addWidget(btn_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(420, 260);

    on(btn_simpan, &QPushButton::clicked, [this] { btn_simpanClick(); });
    on(btn_close, &QPushButton::clicked, [this] { btn_closeClick(); });
}

void Tfrm_rujuk::FormShow() {
    lbl_date = app().callerScreen->lbl_date();
    // This dialog reuses Form2's query rather than owning one.
    platform::Query* q = app().Form2->ZQuery1;
    q->setSql(kTargets);
    q->open();
    ComboBox1->clear();
    for (int row = 0; row < q->recordCount(); ++row)
        ComboBox1->addItem(q->value(row, QStringLiteral("unit")));
    // The first clinic is preselected; an empty result leaves nothing selected, and a save then
    // sends an empty target.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

// The three updates stand or fall together: a ticket is never left with its
// clinic row moved and its cashier or pharmacy row still naming the old clinic.
void Tfrm_rujuk::btn_simpanClick() {
    platform::Connection& c = app().connection();
    const QString date = lbl_date;
    // Fills %1 with the target, %2 the date, %4 the ticket code and %5 the origin desk; for
    // example, code A012 sent from desk Umum to Gigi moves the rows with kode A012 and
    // poli_rujukan Umum.
    const auto build = [&](const QString& templ) {
        return platform::sqlText(
            c, core::withDayPrefix(c, templ, date),
            {ComboBox1->currentText(), date, QString(), edt_noantrian->text(), edt_namapoliasal->text()});
    };
    const QString statements[] = {
        build(kMoveRows + kDay + QStringLiteral(" and kode=\"%4\" and poli_rujukan=\"%5\"")),
        build(kFollowRow + kDay + QStringLiteral(" and kode=\"%4\" and unitid=\"kasir\"")),
        build(kFollowRow + kDay + QStringLiteral(" and kode=\"%4\" and unitid=\"obat\"")),
    };
    platform::Query* q = app().Form2->ZQuery1;
    // If any execSql throws, the Transaction destructor rolls back, and the dialog stays open with
    // its fields intact.
    platform::Transaction tx(c);
    for (const QString& statement : statements) {
        q->setSql(statement);
        q->execSql();
    }
    tx.commit();
    // The refresh runs only after the commit, so the caller list shows the moved rows.
    app().callerScreen->btn_refreshClick();
    FormClose();
    // The fields are cleared before closing; done() clears them again, which changes nothing.
    closeWith(platform::mrOk);
}

void Tfrm_rujuk::btn_closeClick() {
    FormClose();
    closeForm();
}

void Tfrm_rujuk::FormClose() {
    edt_noIndex->clear();
    edt_noantrian->clear();
    edt_namapoliasal->clear();
    edt_namapasien->clear();
}

// The window's own close button and Escape end the dialog here too.
void Tfrm_rujuk::done(int result) {
    FormClose();
    core::Form::done(result);
}

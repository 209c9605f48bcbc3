/*
 * FormShow captures the caller screen's ticket code and date. Saving fills the subclass's set
 * clause with the edit's text and updates the finger_unit rows that match the captured code and
 * day. It then reloads the caller screen and closes with OK. Enter in the edit takes the same save
 * path.
 */
#include "forms/uKeteranganBiasa.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "core/DayFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

NoteDialog::NoteDialog(core::App& app, const QString& name, const QString& caption, const QString& editLabel,
                       int maxLength, const QString& setClause)
    : core::Form(app, name), m_setClause(setClause) {
    setWindowTitle(caption);
    ZQuery1 = new platform::Query(&app.connection(), this);
    Edit1 = new QLineEdit;
    Edit1->setMaxLength(maxLength);
    Office97Button1 = new QPushButton(QStringLiteral("Simpan"));
    // Enter is handled by the edit alone, so it saves once.
    Office97Button1->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(editLabel));
    row->addWidget(Edit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(Office97Button1, 0, Qt::AlignRight);
    resize(460, 100);

    on(Office97Button1, &QPushButton::clicked, [this] { Office97Button1Click(); });
    on(Edit1, &QLineEdit::returnPressed, [this] { Edit1KeyPress(QChar(13)); });
}

// The note belongs to the ticket that was current when the dialog opened; a
// reload of the caller screen while the clerk types does not move it.
void NoteDialog::FormShow() {
    const core::CallerScreen& screen = *app().callerScreen;
    m_code = screen.DisplayNomor();
    m_date = screen.lbl_date();
}

void NoteDialog::Office97Button1Click() {
    core::CallerScreen& screen = *app().callerScreen;
    const QString date = m_date;
    platform::Connection& c = app().connection();
    // The set clause is joined before substitution, so its %3 takes the note. The arguments are %1
    // the captured date, %2 empty, %3 the text and %4 the captured code. A note "kontrol" with the
    // plain clause gives Keterangan="kontrol".
    ZQuery1->setSql(platform::sqlText(
        c,
        core::withDayPrefix(
            c,
            QStringLiteral("update finger_unit set ") + m_setClause +
                QStringLiteral(" where substring(TanggalFingger,1,10)=\"%1\" and kode=\"%4\" "),
            date),
        {date, QString(), Edit1->text(), m_code}));
    ZQuery1->execSql();
    // The caller screen is reloaded so it shows the saved note.
    screen.btn_refreshClick();
    closeWith(platform::mrOk);
}

void NoteDialog::Edit1KeyPress(QChar key) {
    if (key == QChar(13))
        Office97Button1Click();
}

// The edit is limited to 250 characters, and the note is written to the Keterangan column.
Tfrm_KeteranganBiasa::Tfrm_KeteranganBiasa(core::App& app)
    : NoteDialog(app, QStringLiteral("frm_KeteranganBiasa"), QStringLiteral("Catatan"),
                 QStringLiteral("Catatan"), 250, QStringLiteral("Keterangan=\"%3\"")) {}

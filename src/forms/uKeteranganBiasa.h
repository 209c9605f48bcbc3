#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"

#include <QLineEdit>
#include <QPushButton>

// A one-line text attached to every queue row of the caller screen's current
// ticket on the working day. The two note dialogs differ only in the column
// written and the text put before the note.
class NoteDialog : public core::Form {
    Q_OBJECT
public:
    QLineEdit* Edit1;
    QPushButton* Office97Button1; // "Simpan"
    platform::Query* ZQuery1;

    // Takes the caller screen's current ticket and working date.
    void FormShow() override;
    // Saves the note, reloads the caller screen and closes.
    void Office97Button1Click();
    // Enter (character 13) saves as "Simpan" does.
    void Edit1KeyPress(QChar key);

protected:
    // setClause: the "set" part with %3 standing for the text.
    NoteDialog(core::App& app, const QString& name, const QString& caption, const QString& editLabel,
               int maxLength, const QString& setClause);

private:
    QString m_setClause;
    QString m_code; // the ticket the dialog was opened on
    QString m_date;
};

// The plain note: finger_unit.Keterangan.
class Tfrm_KeteranganBiasa : public NoteDialog {
    Q_OBJECT
public:
    explicit Tfrm_KeteranganBiasa(core::App& app);
};

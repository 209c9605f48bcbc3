/*
 * Exercises the two note dialogs opened from the caller screen's popup. The Special one is
 * expected to write "Ya-" plus the typed text into finger_unit's flag column. The Plain one is
 * expected to write the bare text into keterangan. Both write on every row of the current code for
 * today. The fixture's open() queues a step that acts on the dialog while it is shown modally,
 * fires the popup handler, then returns the dialog's modal result. The tests cover saving by
 * button and by Enter, the edit's length cap and a save the database refuses.
 */
#include "core/call_fixture.h"
#include "forms/uKeteranganBiasa.h"
#include "forms/uKeteranganKhusus.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

enum class Which { Special, Plain };

class Notes : public call_testing::CallFixture {
protected:
    // The same form instance serves every opening, which lets the Enter test read back what the
    // edit kept.
    NoteDialog& dialog(Which w) {
        if (w == Which::Special)
            return *app->frm_KeteranganKhusus;
        return *app->frm_KeteranganBiasa;
    }
    // Opens the dialog from its popup item and runs a step while it is shown.
    int open(Which w, std::function<void(NoteDialog&)> step) {
        // The step must be queued before the popup click, since the dialog is shown inside
        // Khusus1Click or K1Click and only a queued step can act on it then.
        dialogs.modalSteps.push_back([step](platform::FormBase& f) {
            auto& d = static_cast<NoteDialog&>(f);
            step(d);
            return d.modalResult();
        });
        TFLayarClient& s = *app->FLayarClient;
        if (w == Which::Special)
            s.Khusus1Click();
        else
            s.K1Click();
        // The caller gets the form's modal result read after the click returns, not the value the
        // step handed back.
        return dialog(w).modalResult();
    }
    static QString column(Which w) {
        return w == Which::Special ? QStringLiteral("flag") : QStringLiteral("keterangan");
    }
    // The column of every row of a code on a day, in row order.
    QString notesOf(Which w, const QString& code, const QString& date) {
        // The values are formatted straight into the SQL text; the codes and dates passed here
        // hold no quotes. For example, four rows noted "Lansia" under Special read back as
        // "Ya-Lansia|Ya-Lansia|Ya-Lansia|Ya-Lansia".
        return db.scalar(QStringLiteral("select group_concat(%1 order by id separator '|') from finger_unit "
                                        "where kode='%2' and TanggalFingger='%3'")
                             .arg(column(w), code, date));
    }
};

// Every row of the current code on the working day gets the note, whatever
// its service point; the text is stored as typed.
TEST_F(Notes, SimpanWritesTheNoteOnEveryRowOfTheCodeOfTheDayAndReloads) {
    // Special prefixes "Ya-" even to an empty text, so it stores "Ya-". Plain stores the text
    // unchanged, empty included.
    struct Case {
        Which which;
        QString text;
        QString stored;
    };
    // A double quote and a backslash check that the text reaches the column as a value and not as
    // SQL syntax.
    const QString odd = QStringLiteral("kata \"kutip\" dan \\ garis");
    const Case cases[] = {
        {Which::Special, "Lansia", "Ya-Lansia"},
        {Which::Special, "", "Ya-"},
        {Which::Special, odd, "Ya-" + odd},
        {Which::Plain, "Bawa rujukan", "Bawa rujukan"},
        {Which::Plain, "", ""},
        {Which::Plain, odd, odd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(column(c.which) + u' ' + c.text).toStdString());
        fillQueue();
        // Known old values on every row make it visible which rows the save touched and which it
        // left alone.
        db.exec(QStringLiteral("update finger_unit set flag='Tidak', keterangan='lama'"));
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        const int result = open(c.which, [&](NoteDialog& d) {
            d.Edit1->setText(c.text);
            d.Office97Button1->click();
        });

        EXPECT_EQ(result, platform::mrOk);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        const QString old = c.which == Which::Special ? QStringLiteral("Tidak") : QStringLiteral("lama");
        // fillQueue gives each code four rows a day. Yesterday's A001 and today's A002 must keep
        // 'Tidak' or 'lama', which limits the update to one code on one day.
        EXPECT_EQ(notesOf(c.which, QStringLiteral("A001"), today), QStringList(4, c.stored).join(u'|'));
        EXPECT_EQ(notesOf(c.which, QStringLiteral("A001"), yesterday), QStringList(4, old).join(u'|'));
        EXPECT_EQ(notesOf(c.which, QStringLiteral("A002"), today), QStringList(4, old).join(u'|'));
        EXPECT_EQ(s.lbl_awal, QStringLiteral("1")); // the screen reloaded
    }
}

TEST_F(Notes, EnterInTheEditSavesAndTheTextStaysForTheNextOpening) {
    for (Which w : {Which::Special, Which::Plain}) {
        SCOPED_TRACE(column(w).toStdString());
        fillQueue();
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, QStringLiteral("B001"), QStringLiteral("1"));
        open(w, [](NoteDialog& d) {
            d.Edit1->setText(QStringLiteral("Kursi roda"));
            // A key other than Enter must leave the modal result at mrNone, so the dialog is not
            // closed and nothing is saved.
            d.Edit1KeyPress(u'a'); // other keys do not save
            EXPECT_EQ(d.modalResult(), platform::mrNone);
            // The key goes through Qt's event dispatch, so the edit's own key handling decides to
            // save, not a direct handler call.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(d.Edit1, &enter);
        });
        const QString stored =
            w == Which::Special ? QStringLiteral("Ya-Kursi roda") : QStringLiteral("Kursi roda");
        EXPECT_EQ(notesOf(w, QStringLiteral("B001"), today), QStringList(4, stored).join(u'|'));
        EXPECT_EQ(dialog(w).modalResult(), platform::mrOk);

        QString shown;
        current(s, QStringLiteral("B001"), QStringLiteral("1")); // the reload made A001 current
        open(w, [&](NoteDialog& d) { shown = d.Edit1->text(); });
        // The edit shows the text without the "Ya-" prefix, even though the flag column holds the
        // prefixed form.
        EXPECT_EQ(shown, QStringLiteral("Kursi roda"));
    }
}

// The special note is cut where "Ya-" and the note still fit the flag column,
// so what is stored is exactly what the edit shows.
TEST_F(Notes, TheLongestNoteIsStoredWhole) {
    // 300 typed characters are cut to 247 for Special and 250 for Plain. "Ya-" plus 247 makes 250,
    // so both kinds store 250 characters.
    const struct {
        Which which;
        int editLength;
        QString prefix;
    } cases[] = {{Which::Special, 247, "Ya-"}, {Which::Plain, 250, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(column(c.which).toStdString());
        fillQueue();
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, QStringLiteral("A002"), QStringLiteral("2"));
        QString typed;
        open(c.which, [&](NoteDialog& d) {
            d.Edit1->setText(QString(300, u'x'));
            typed = d.Edit1->text();
            d.Office97Button1->click();
        });
        EXPECT_EQ(typed.size(), c.editLength);
        // The stored value is exactly prefix plus what the edit held, so nothing is cut further on
        // the way to the table.
        EXPECT_EQ(notesOf(c.which, QStringLiteral("A002"), today),
                  QStringList(4, c.prefix + typed).join(u'|'));
    }
}

TEST_F(Notes, AFailingUpdateIsReportedAndTheDialogStaysOpen) {
    // The trigger refuses every update of finger_unit with "notes locked". It stays in place for
    // both loop passes.
    db.exec(QStringLiteral("create trigger notes_locked before update on finger_unit for each row begin "
                           "signal sqlstate '45000' set message_text = 'notes locked'; end"));
    for (Which w : {Which::Special, Which::Plain}) {
        SCOPED_TRACE(column(w).toStdString());
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        const int result = open(w, [](NoteDialog& d) { d.Office97Button1->click(); });
        // A result other than mrOk means the dialog was not closed. A single message carries the
        // trigger's text, and lbl_awal stays "0" because the screen did not reload.
        EXPECT_NE(result, platform::mrOk);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("notes locked")));
        EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
    }
}

} // namespace

/*
 * Tests the database settings form, Form2, on an app built with no edition given. Each test writes
 * keys to the settings file through AppSettings, then drives the form's Connect/Disconnect button
 * (Button1Click), its save button or its port key filter. It then checks the connection state, the
 * button captions and fields, the caller screen's copies of host and port, and the recorded
 * dialogs. Saving ends in a restart, counted by startedInstances and quitCount.
 */
#include "core/App.h"
#include "core/Unit2.h"
#include "core/uSettingJam.h"
#include "desk/ULayarClient.h"
#include "platform/db/DatabaseError.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

using core::Deliverable;

namespace {

class SettingsForm : public testing_support::AppFixture {
protected:
    void SetUp() override { makeApp(); }
    TForm2& form() { return *app->Form2; }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
};

// The [dbsimpus] host "elsewhere" must not appear in the second column. Edit3 is the port followed
// by "09", so port 3306 would give "330609".
TEST_F(SettingsForm, ConnectReadsTheFileIntoBothColumnsAndTheDisplayFields) {
    settings().write(QStringLiteral("umur"), QStringLiteral("min"), QStringLiteral("1"));
    settings().write(QStringLiteral("umur"), QStringLiteral("lansia"), QStringLiteral("60"));
    settings().write(QStringLiteral("dbsimpus"), QStringLiteral("host"), QStringLiteral("elsewhere"));
    form().Button1Click();
    EXPECT_TRUE(app->connection().connected());
    EXPECT_EQ(form().Button1Caption, QStringLiteral("Disconnect"));
    EXPECT_EQ(form().btn_simpan->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(form().edt_min->text(), QStringLiteral("1"));
    EXPECT_EQ(form().edt_lansia->text(), QStringLiteral("60"));
    // The second column shows the queue database's values, not [dbsimpus].
    EXPECT_EQ(form().edt_hostname1->text(), db.server().host);
    EXPECT_EQ(form().edt_namadatabase1->text(), db.name());
    EXPECT_EQ(app->FLayarClient->Edit2, db.server().host);
    EXPECT_EQ(app->FLayarClient->Edit3, QString::number(db.server().port) + QStringLiteral("09"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SettingsForm, RefusedConnectionIsReportedAndLeavesCaptionsAlone) {
    settings().write(QStringLiteral("db"), QStringLiteral("password"), QStringLiteral("wrong"));
    // Presetting Edit2 shows that a refused connect copies nothing to the caller screen.
    app->FLayarClient->Edit2 = QStringLiteral("before");
    form().Button1Click();
    EXPECT_FALSE(app->connection().connected());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Periksa Kembali Koneksi Database")});
    EXPECT_EQ(form().Button1Caption, QStringLiteral("Connect"));
    EXPECT_EQ(app->FLayarClient->Edit2, QStringLiteral("before"));
}

TEST_F(SettingsForm, PortThatIsNotANumberFailsBeforeAnyAttempt) {
    settings().write(QStringLiteral("db"), QStringLiteral("port"), QStringLiteral("abc"));
    // The conversion error escapes Button1Click before any connect attempt or message.
    EXPECT_THROW(form().Button1Click(), platform::ConversionError);
    EXPECT_FALSE(app->connection().connected());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SettingsForm, SecondClickDisconnects) {
    // The first click connects; the second disconnects and reports "Koneksi Terputus".
    form().Button1Click();
    form().Button1Click();
    EXPECT_FALSE(app->connection().connected());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Koneksi Terputus")});
    EXPECT_EQ(form().Button1Caption, QStringLiteral("Connect"));
    EXPECT_EQ(form().btn_simpan->text(), QStringLiteral("Connect"));
}

TEST_F(SettingsForm, BeforeConnectReplacesUnsavedEditsWithTheFile) {
    app->connection().disconnect();
    form().edt_hostname->setText(QStringLiteral("typed-but-not-saved"));
    form().edt_lansia->setText(QStringLiteral("70"));
    // connect() refills the fields from the file, so unsaved typing is lost, and lansia empties
    // because the file has no [umur] section.
    app->connection().connect();
    EXPECT_EQ(form().edt_hostname->text(), db.server().host);
    EXPECT_EQ(form().edt_lansia->text(), QString()); // no [umur] section in the file
}

// The saved file uses CRLF line ends, with [dbsimpus] keys in Port, host, User order. The second
// makeApp reads the saved file as a new run would.
TEST_F(SettingsForm, SaveWhileConnectedWritesTheKeysDisconnectsAndRestarts) {
    form().Button1Click();
    form().edt_min->setText(QStringLiteral("0"));
    form().edt_max->setText(QStringLiteral("5"));
    form().edt_lansia->setText(QStringLiteral("59"));
    form().edt_hostname1->setText(QStringLiteral("simpus-host"));
    form().btn_simpan->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Koneksi Terputus")});
    EXPECT_EQ(startedInstances, 1);
    EXPECT_EQ(quitCount, 1);

    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[dbsimpus]\r\nPort=") + QString::number(db.server().port) +
                              QStringLiteral("\r\nhost=simpus-host\r\nUser=")));
    EXPECT_TRUE(text.contains(QStringLiteral("[umur]\r\nmin=0\r\nmax=5\r\nlansia=59")));

    // The next run connects with what was saved.
    makeApp();
    EXPECT_TRUE(app->connection().connected());
    EXPECT_EQ(app->Form2->edt_lansia->text(), QStringLiteral("59"));
}

// The new values, including the wrong password, are written even though the trial connect with
// them fails.
TEST_F(SettingsForm, SaveWhileDisconnectedTriesTheNewValuesAndRestartsAnyway) {
    form().edt_hostname->setText(db.server().host);
    form().edt_user->setText(db.server().user);
    form().edt_password->setText(QStringLiteral("not-the-password"));
    form().edt_port->setText(QString::number(db.server().port));
    form().edt_namadatabase->setText(db.name());
    app->connection().disconnect();
    form().btn_simpan->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Periksa Kembali Koneksi Database")});
    EXPECT_EQ(settings().read(QStringLiteral("db"), QStringLiteral("password")),
              QStringLiteral("not-the-password"));
    EXPECT_EQ(startedInstances, 1);
    EXPECT_EQ(quitCount, 1);
}

TEST_F(SettingsForm, PortKeyFilterAcceptsDigitsAndEditingKeysOnly) {
    struct KeyCase {
        QChar key;
        bool accepted;
    };
    // Accepted are the digits, 8 (backspace), 10 (line feed) and 13 (carriage return); every
    // rejected key shows one Information message.
    const KeyCase cases[] = {{u'0', true},      {u'9', true},  {QChar(8), true}, {QChar(10), true},
                             {QChar(13), true}, {u'a', false}, {u'-', false},    {u' ', false}};
    for (const KeyCase& c : cases) {
        dialogs.clear();
        EXPECT_EQ(form().edt_portKeyPress(c.key), c.accepted) << int(c.key.unicode());
        EXPECT_EQ(dialogs.messages.empty(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Inputan Hanya Angka"));
            EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Information);
        }
    }
}

TEST_F(SettingsForm, TypingALetterIntoAPortFieldLeavesItUnchanged) {
    form().edt_port1->setText(QStringLiteral("33"));
    // The letter is dropped and the digit appended, so "33" becomes "336" with exactly one
    // message.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(form().edt_port1, &letter);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"));
    QCoreApplication::sendEvent(form().edt_port1, &digit);
    EXPECT_EQ(form().edt_port1->text(), QStringLiteral("336"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Inputan Hanya Angka")});
}

// The filter sees typed characters only: Tab and Delete keep their work.
TEST_F(SettingsForm, TabAndDeleteInAPortFieldAreNotFiltered) {
    const struct {
        Qt::Key key;
        QString text;
        QString after;
    } cases[] = {{Qt::Key_Delete, QStringLiteral("\x7f"), QStringLiteral("36")},
                 {Qt::Key_Tab, QStringLiteral("\t"), QStringLiteral("336")},
                 {Qt::Key_Backtab, QStringLiteral("\t"), QStringLiteral("336")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        for (QLineEdit* port : {form().edt_port, form().edt_port1}) {
            dialogs.clear();
            port->setText(QStringLiteral("336"));
            port->setCursorPosition(0);
            QKeyEvent press(QEvent::KeyPress, c.key,
                            c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, c.text);
            QCoreApplication::sendEvent(port, &press);
            EXPECT_EQ(port->text(), c.after);
            EXPECT_TRUE(dialogs.messages.empty());
        }
    }
}

TEST_F(SettingsForm, PasswordsStayMasked) {
    EXPECT_EQ(form().edt_password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form().edt_password1->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsForm, ConnectDatabaseButtonShowsTheFormModallyAndASuccessfulConnectClosesIt) {
    // The step runs while Form2 is shown modally; a successful Button1Click connects and closes
    // it, and the step itself returns mrNone.
    dialogs.modalSteps.push_back([this](platform::FormBase& f) {
        EXPECT_TRUE(f.isShowing());
        form().Button1Click(); // connects and closes the form
        EXPECT_FALSE(f.isShowing());
        return platform::mrNone;
    });
    app->FLayarClient->Button1->click();
    EXPECT_EQ(dialogs.shownForms, QStringList{QStringLiteral("Form2")});
    EXPECT_TRUE(app->connection().connected());
}

// Only the cloud edition has the gateway URL field and lacks ZQuery9; the Tandro edition has no
// edt_wsurl and the plain caption.
TEST_F(SettingsForm, CloudEditionHasTheGatewayFieldAndCaption) {
    makeApp(Deliverable::TandroCloud);
    EXPECT_NE(app->Form2->edt_wsurl, nullptr);
    EXPECT_EQ(app->Form2->Label12->text(), QStringLiteral("Server Simpus Cloud"));
    EXPECT_EQ(app->Form2->ZQuery9, nullptr);
    makeApp(Deliverable::Tandro);
    EXPECT_EQ(app->Form2->edt_wsurl, nullptr);
    EXPECT_EQ(app->Form2->Label12->text(), QStringLiteral("Server Simpus"));
}

} // namespace

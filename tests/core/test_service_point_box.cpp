/*
 * Tests the caller screen's service-point box, ComboBox1, in two editions. SetUp seeds the clinic
 * tables and a saved [Poli] section naming the general clinic (id 12). started() then builds the
 * app, shows and activates the screen and focuses the box, and each test drives the box with
 * synthetic key presses and focus moves. After each step the tests check whether the saved
 * settings and four screen fields still name POLI UMUM, and they call Timer1Timer directly as the
 * screen's periodic tick.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

using core::Deliverable;

namespace {

// The only message expected when typed text matches no entry and the clerk presses Enter or leaves
// the box.
const QString kRefusal = QStringLiteral("Isi Data dengan benar pada kolom Pilihan Poli !!");

// The caller screen after start-up at the general clinic, with the dental
// clinic in the list too; typed into as a clerk types, key by key.
class ServicePointBox : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Ids 12 and 13 put the general and the dental clinic in the box's list; 99 is the
        // registration desk.
        db.exec(QStringLiteral("insert into units_antrian (id, unit, aktif) values (99,'PENDAFTARAN',1),"
                               "(12,'POLI UMUM',1),(13,'POLI GIGI',1)"));
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (12,'POLI UMUM',1),"
                               "(13,'POLI GIGI',1),(99,'PENDAFTARAN',1)"));
        // Opening with WriteOnly creates an empty notes file, or truncates an existing one, in the
        // work directory; the QFile closes it when SetUp returns.
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        notes.open(QIODevice::WriteOnly);
        for (const auto& [key, value] : saved())
            settings().write(QStringLiteral("Poli"), key, value);
    }
    // The four [Poli] keys the screen restores at start-up. SetUp writes them,
    // expectTheSavedPointKept compares against them, and the Enter test writes them back so each
    // edition starts from the same point.
    static std::vector<std::pair<QString, QString>> saved() {
        return {{QStringLiteral("Nama"), QStringLiteral("POLI UMUM")},
                {QStringLiteral("id"), QStringLiteral("12")},
                {QStringLiteral("antrian"), QStringLiteral("12")},
                {QStringLiteral("unitantrian"), QStringLiteral("POLI UMUM")}};
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    TFLayarClient& screen() { return *app->FLayarClient; }

    // The order matters: the show handler restores the saved point, and the window must be active
    // before the box can take focus. Key events and focus-out handling later depend on that focus,
    // and clearing the dialogs keeps start-up messages out of the checks.
    TFLayarClient& started(Deliverable deliverable) {
        makeApp(deliverable);
        screen().runShowHandler();
        screen().show();
        screen().activateWindow();
        waitFor([this] { return QApplication::activeWindow() == &screen(); });
        screen().ComboBox1->setFocus(Qt::MouseFocusReason);
        waitFor([this] { return screen().ComboBox1->hasFocus(); });
        dialogs.clear();
        return screen();
    }
    // Pumps events in 10 ms slices until the condition holds, giving up silently after 30 s; a
    // timeout surfaces only through the caller's later expectations.
    template <typename Condition> static void waitFor(Condition done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Key presses and releases as the keyboard sends them to the focused box.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        // sendEvent delivers synchronously and straight to ComboBox1, so the box has handled both
        // events when press returns.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(screen().ComboBox1, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(screen().ComboBox1, &up);
    }
    void type(const QString& text) {
        press(Qt::Key_A, Qt::ControlModifier); // select what the box shows, as a clerk overwrites it
        for (const QChar c : text)
            press(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, Qt::NoModifier,
                  QString(c));
    }
    void leaveTheBox() {
        // Waiting for the box to lose focus ensures its focus-out handling has run before the
        // caller checks anything.
        screen().edt_cari->setFocus(Qt::MouseFocusReason);
        waitFor([this] { return !screen().ComboBox1->hasFocus(); });
    }

    void expectTheSavedPointKept(const char* step) {
        SCOPED_TRACE(step);
        for (const auto& [key, value] : saved())
            EXPECT_EQ(settings().read(QStringLiteral("Poli"), key), value) << key.toStdString();
        EXPECT_EQ(screen().EDLoket->text(), QStringLiteral("12"));
        EXPECT_EQ(screen().Edit1->text(), QStringLiteral("12"));
        EXPECT_EQ(screen().Edit4, QStringLiteral("POLI UMUM"));
        EXPECT_EQ(screen().DisplayLoket->text(), QStringLiteral("POLI UMUM"));
    }

    const Deliverable deliverables[2] = {Deliverable::TandroReg_u3_2024, Deliverable::Tandro};
};

// lbl_awal still "0" and no message show that restoring the point at start-up and leaving the box
// ran no choice.
TEST_F(ServicePointBox, TheRestoredPointIsTheCurrentEntryAndLeavingTheBoxChoosesNothing) {
    for (Deliverable d : deliverables) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = started(d);
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("POLI UMUM"));
        EXPECT_EQ(s.ComboBox1->currentIndex(), s.ComboBox1->findText(QStringLiteral("POLI UMUM")));
        leaveTheBox();
        // No choice ran: the screen is still in its start-up state.
        EXPECT_EQ(s.lbl_awal, QStringLiteral("0"));
        EXPECT_TRUE(dialogs.messages.empty());
        expectTheSavedPointKept("focus left");
    }
}

// "POLI G" is completed to POLI GIGI, and "XYZ" matches nothing. Until Enter, the saved point, the
// tick and chosenServicePoint keep POLI UMUM while the typed text stays in the box.
TEST_F(ServicePointBox, TheTickKeepsTheChosenPointWhateverIsTypedWithoutChoosing) {
    for (Deliverable d : deliverables) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = started(d);

        type(QStringLiteral("POLI G"));
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("POLI GIGI")); // completed by the box
        s.Timer1Timer();
        expectTheSavedPointKept("completed, no Enter");

        type(QStringLiteral("XYZ"));
        s.Timer1Timer();
        expectTheSavedPointKept("no entry, no Enter");
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("XYZ")); // the clerk's typing stays
        // A call or a board text meanwhile names the chosen point, not the typing.
        EXPECT_EQ(s.chosenServicePoint(), QStringLiteral("POLI UMUM"));

        // Enter refuses it and puts the chosen point back.
        press(Qt::Key_Return);
        ASSERT_EQ(dialogs.texts(), QStringList{kRefusal});
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("POLI UMUM"));
        s.Timer1Timer();
        expectTheSavedPointKept("refused on Enter");

        // So does leaving the box; a completed entry left without Enter is put back silently.
        dialogs.clear();
        type(QStringLiteral("XYZ"));
        leaveTheBox();
        EXPECT_EQ(dialogs.texts(), QStringList{kRefusal});
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("POLI UMUM"));
        // leaveTheBox waits for the box to lose focus, so the box must hold focus again first, or
        // the next leave would trigger no focus-out.
        s.ComboBox1->setFocus(Qt::MouseFocusReason);
        waitFor([&] { return s.ComboBox1->hasFocus(); });
        dialogs.clear();
        type(QStringLiteral("POLI G"));
        leaveTheBox();
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(s.ComboBox1->currentText(), QStringLiteral("POLI UMUM"));
        s.Timer1Timer();
        expectTheSavedPointKept("left the box");
        s.ComboBox1->setFocus(Qt::MouseFocusReason);
        waitFor([&] { return s.ComboBox1->hasFocus(); });
    }
}

// The completed "POLI G" chosen with Enter saves POLI GIGI with id 13, and the loop repeats the
// checks after one tick to show the tick keeps it.
TEST_F(ServicePointBox, EnterOnAnEntryChoosesItAndTheTickKeepsIt) {
    for (Deliverable d : deliverables) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& s = started(d);
        type(QStringLiteral("POLI G"));
        press(Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages.empty());
        for (const char* step : {"chosen", "after the tick"}) {
            SCOPED_TRACE(step);
            EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("Nama")),
                      QStringLiteral("POLI GIGI"));
            EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("id")), QStringLiteral("13"));
            EXPECT_EQ(s.EDLoket->text(), QStringLiteral("13"));
            EXPECT_EQ(s.DisplayLoket->text(), QStringLiteral("POLI GIGI"));
            s.Timer1Timer();
        }
        // Restores the general clinic so the next edition starts from the same saved point.
        for (const auto& [key, value] : saved())
            settings().write(QStringLiteral("Poli"), key, value);
    }
}

} // namespace

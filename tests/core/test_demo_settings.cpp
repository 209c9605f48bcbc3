/*
 * Tests the demo's settings file against the loaded demo database. The fixture reads the settings
 * template from the source tree and fills its @HOST@, @PASSWORD@, @DATABASE@ and @PORT@
 * placeholders from the test server. Each test then either writes that text to the settings path
 * or runs the demo's shell settings step to produce the file. The first test starts each edition
 * and calls a ticket, then checks the board row. The second runs the step twice on different ports
 * and checks that connection keys follow the new port while keys written at the desk survive.
 */
#include "core/App.h"
#include "core/Edition.h"
#include "desk/ULayarClient.h"
#include "platform/sys/IniFile.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QProcess>

using core::Deliverable;

namespace {

// The settings file the demo writes, over the demo health centre: a newcomer
// must be able to call a ticket, and the board must name the chosen doctor.
class DemoDesk : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // The demo data goes in first, since both tests expect a waiting ticket in the demo queue.
        db.loadDemo();
        QFile source(QStringLiteral(DESK_SOURCE_DIR "/scripts/demo-settings.ini"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        // QString::replace edits the text in place and returns it, so the chain applies all four
        // substitutions; a placeholder absent from the template leaves the text unchanged.
        text.replace(QStringLiteral("@HOST@"), db.server().host)
            .replace(QStringLiteral("@PASSWORD@"), db.server().password)
            .replace(QStringLiteral("@DATABASE@"), db.name())
            .replace(QStringLiteral("@PORT@"), QString::number(db.server().port));
        demoSettings = text.toUtf8();
        // Opening for writing creates an empty file of this name in the work path; setup fails if
        // it cannot be created.
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    // The demo's settings step (scripts/demo-settings.sh) for a database on the
    // given port; false when the script failed.
    bool runDemoSettingsStep(int port) {
        QProcess step;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password reaches the script through its environment, while host, port and database
        // name go as arguments after the settings path.
        environment.insert(QStringLiteral("TANDRO_DB_PASSWORD"), db.server().password);
        step.setProcessEnvironment(environment);
        step.start(QStringLiteral("bash"),
                   {QStringLiteral(DESK_SOURCE_DIR "/scripts/demo-settings.sh"), settingsPath(),
                    db.server().host, QString::number(port), db.name()});
        // A run still going after 30 seconds, a crash or any non-zero exit code all give false.
        return step.waitForFinished(30000) && step.exitStatus() == QProcess::NormalExit &&
               step.exitCode() == 0;
    }
    void writeDemoSettings() {
        QFile settings(settingsPath());
        // Truncate matters because the edition loop rewrites the same file; a shorter write must
        // not leave bytes of an earlier, longer file behind.
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(demoSettings);
    }
    // The template with its placeholders filled, set once in SetUp and written again before each
    // edition.
    QByteArray demoSettings;
};

TEST_F(DemoDesk, FirstCallNamesTheChosenDoctorOnTheBoard) {
    const std::pair<Deliverable, const char*> deliverables[] = {
        {Deliverable::TandroReg_u3_2024, "TandroReg_u3_2024"},
        {Deliverable::TandroReg_u1_2024, "TandroReg_u1_2024"},
        {Deliverable::TandroReg_2023, "TandroReg_2023"},
        {Deliverable::Tandro, "Tandro"}};
    for (const auto& [d, name] : deliverables) {
        SCOPED_TRACE(name);
        writeDemoSettings();
        // Emptying the board row first means the comparison below can only see values written by
        // this call.
        db.exec(
            QStringLiteral("update arduino set noantrian='', namadokter='', jabatan='' where id_unit='1'"));
        makeApp(d);
        TFLayarClient& s = *app->FLayarClient;
        s.runShowHandler();
        // If the call button is disabled, the message lists every dialog text collected while the
        // screen was shown.
        ASSERT_TRUE(s.BitUlang->isEnabled()) << dialogs.texts().join(u'|').toStdString();
        const QString ticket = s.DisplayNomor->text();
        ASSERT_FALSE(ticket.isEmpty()) << "the demo queue has a waiting ticket";
        // Clearing here leaves only dialogs raised by the click itself for the check below.
        dialogs.clear();
        s.BitUlang->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        const QString board = db.scalar(QStringLiteral(
            "select concat_ws('|', noantrian, namadokter, jabatan) from arduino where id_unit='1'"));
        // With staff choice the whole row must match: the upper-cased ticket, then the doctor and
        // the post, joined by '|'. Without it, only the prefix is checked; for a ticket shown as
        // a012, the board must start with "A012|".
        if (core::traitsOf(d).hasStaffChoice)
            EXPECT_EQ(board.toStdString(), ticket.toUpper().toStdString() + "|dr. Rina Marlina|Dokter Umum");
        else
            EXPECT_TRUE(board.startsWith(ticket.toUpper() + u'|')) << board.toStdString();
    }
}

// The demo started again with another DESK_DEMO_DB_PORT over the settings file
// of its first start, which the desk has written to since: the desk connects to
// the new port and keeps what was chosen at the desk.
TEST_F(DemoDesk, ASecondStartOnAnotherPortConnectsThereAndKeepsTheDesksChoices) {
    QFile::remove(settingsPath());
    // Picks whichever of 1 and 2 differs from the real server port, so the second run always uses
    // another port; a server on port 1 gives a first port of 2.
    const int firstPort = db.server().port == 1 ? 2 : 1;
    ASSERT_TRUE(runDemoSettingsStep(firstPort));
    const platform::IniFile settings(settingsPath());
    auto key = [&](const char* section, const char* name) {
        return settings.readString(QLatin1String(section), QLatin1String(name), QString()).toStdString();
    };
    ASSERT_EQ(key("db", "port"), std::to_string(firstPort));
    // These two writes stand in for choices made at the desk between the two starts.
    settings.writeString(QStringLiteral("dbsimpus"), QStringLiteral("wsurl"),
                         QStringLiteral("http://127.0.0.1:9/ws"));
    settings.writeString(QStringLiteral("Poli"), QStringLiteral("dokter"), QStringLiteral("dr. Budi"));

    // The second run uses the real port, so it must rewrite both port keys and leave the desk's
    // two keys untouched.
    ASSERT_TRUE(runDemoSettingsStep(db.server().port));
    EXPECT_EQ(key("db", "port"), std::to_string(db.server().port));
    EXPECT_EQ(key("dbsimpus", "port"), std::to_string(db.server().port));
    EXPECT_EQ(key("dbsimpus", "wsurl"), "http://127.0.0.1:9/ws");
    EXPECT_EQ(key("Poli", "dokter"), "dr. Budi");
    // It holds the database password: readable by its owner only.
    EXPECT_FALSE(QFile::permissions(settingsPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // Starting an edition on the rewritten file checks that it reaches the database on the new
    // port and finds a ticket to call.
    makeApp(Deliverable::TandroReg_u3_2024);
    TFLayarClient& s = *app->FLayarClient;
    s.runShowHandler();
    EXPECT_TRUE(s.BitUlang->isEnabled()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_FALSE(s.DisplayNomor->text().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}

} // namespace

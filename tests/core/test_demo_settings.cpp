#include "core/App.h"
#include "core/Edition.h"
#include "desk/ULayarClient.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;

namespace {

// The settings file the demo writes, over the demo health centre: a newcomer
// must be able to call a ticket, and the board must name the chosen doctor.
class DemoDesk : public testing_support::AppFixture {
protected:
    void SetUp() override {
        db.loadDemo();
        QFile source(QStringLiteral(DESK_SOURCE_DIR "/scripts/demo-settings.ini"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        text.replace(QStringLiteral("@HOST@"), db.server().host)
            .replace(QStringLiteral("@PASSWORD@"), db.server().password)
            .replace(QStringLiteral("@DATABASE@"), db.name())
            .replace(QStringLiteral("@PORT@"), QString::number(db.server().port));
        demoSettings = text.toUtf8();
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    void writeDemoSettings() {
        QFile settings(settingsPath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(demoSettings);
    }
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
        db.exec(
            QStringLiteral("update arduino set noantrian='', namadokter='', jabatan='' where id_unit='1'"));
        makeApp(d);
        TFLayarClient& s = *app->FLayarClient;
        s.runShowHandler();
        ASSERT_TRUE(s.BitUlang->isEnabled()) << dialogs.texts().join(u'|').toStdString();
        const QString ticket = s.DisplayNomor->text();
        ASSERT_FALSE(ticket.isEmpty()) << "the demo queue has a waiting ticket";
        dialogs.clear();
        s.BitUlang->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
        const QString board = db.scalar(QStringLiteral(
            "select concat_ws('|', noantrian, namadokter, jabatan) from arduino where id_unit='1'"));
        if (core::traitsOf(d).hasStaffChoice)
            EXPECT_EQ(board.toStdString(), ticket.toUpper().toStdString() + "|dr. Rina Marlina|Dokter Umum");
        else
            EXPECT_TRUE(board.startsWith(ticket.toUpper() + u'|')) << board.toStdString();
    }
}

} // namespace

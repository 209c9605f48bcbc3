/*
 * Tests the staff and display choices on the caller screen. Picking a staff name fills the id and
 * position from the lowest active workers row and writes all three to [Poli]. Typing a display
 * name takes effect only for an exact list entry, and then writes [TV] display and kodedisplay.
 * The 2023 build has neither list and writes nothing.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "support/AppFixture.h"

using core::Deliverable;

namespace {

class Choices : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Same-named staff inserted highest id first: the lowest id must win anyway.
        db.exec(QStringLiteral(
            "insert into workers (id, nama, jabatan, aktif) values (5,'Budi','Bidan',1),"
            "(2,'Budi','Perawat',1),(3,'Lama','Dokter',0),(6,'D''Arcy \"Dr\" \\\\','Dokter',1)"));
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    QString setting(const char* section, const char* key) const {
        return settings().read(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }
};

TEST_F(Choices, StaffChoiceTakesTheLowestActiveIdAndRemembersIt) {
    struct Case {
        QString name, id, position;
    };
    // An inactive or unknown name still writes the name to [Poli] dokter but clears the id and
    // position; the quote, double-quote and backslash name must be matched exactly.
    const Case cases[] = {
        {QStringLiteral("Budi"), QStringLiteral("2"), QStringLiteral("Perawat")},
        {QStringLiteral("Lama"), QString(), QString()},
        {QStringLiteral("Nobody"), QString(), QString()},
        {QStringLiteral("D'Arcy \"Dr\" \\"), QStringLiteral("6"), QStringLiteral("Dokter")},
    };
    TFLayarClient& s = *makeApp().FLayarClient;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Both fields are preset to "old" so a choice that finds nobody visibly clears them.
        s.RzEdit1->setText(QStringLiteral("old"));
        s.lbl_jabatan->setText(QStringLiteral("old"));
        s.cbb1->setCurrentText(c.name);
        s.cbb1Select();
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(s.RzEdit1->text(), c.id);
        EXPECT_EQ(s.lbl_jabatan->text(), c.position);
        EXPECT_EQ(setting("Poli", "dokter"), c.name);
        EXPECT_EQ(setting("Poli", "kodedokter"), c.id);
        EXPECT_EQ(setting("Poli", "jabatan"), c.position);
    }
}

// Driven by typing into the list, as a user changes it.
TEST_F(Choices, DisplayChoiceAcceptsOnlyTheTenEntries) {
    struct Case {
        QString text;
        QString tv; // edt_tv afterwards; "7" = unchanged
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("Display TV 10"), QStringLiteral("10"), QStringLiteral("Display TV 10")},
        {QStringLiteral("Display TV 3"), QStringLiteral("3"), QStringLiteral("Display TV 3")},
        {QStringLiteral("Display TV 11"), QStringLiteral("7"), QStringLiteral("<none>")},
        {QStringLiteral("display tv 3"), QStringLiteral("7"), QStringLiteral("<none>")},
        {QString(), QStringLiteral("7"), QStringLiteral("<none>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        settings().write(QStringLiteral("TV"), QStringLiteral("display"), QStringLiteral("<none>"));
        settings().write(QStringLiteral("TV"), QStringLiteral("kodedisplay"), QStringLiteral("<none>"));
        TFLayarClient& s = *makeApp().FLayarClient;
        s.edt_tv->setText(QStringLiteral("7"));
        s.cbb2->lineEdit()->setText(c.text);
        // setText does not emit textEdited, so the signal is sent by hand to drive the handler as
        // a typed edit would.
        emit s.cbb2->lineEdit()->textEdited(c.text);
        EXPECT_EQ(s.edt_tv->text(), c.tv);
        EXPECT_EQ(setting("TV", "display"), c.written);
        // kodedisplay is written only together with display, and then holds the number shown in
        // edt_tv.
        EXPECT_EQ(setting("TV", "kodedisplay"), c.written == QStringLiteral("<none>") ? c.written : c.tv);
    }
}

TEST_F(Choices, BuildWithoutStaffAndDisplayListsWritesNothing) {
    TFLayarClient& s = *makeApp(Deliverable::TandroReg_2023).FLayarClient;
    s.cbb1->setCurrentText(QStringLiteral("Budi"));
    s.cbb1Select();
    s.cbb2->setCurrentText(QStringLiteral("Display TV 5"));
    s.cbb2Select();
    EXPECT_EQ(s.RzEdit1->text(), QString());
    // edt_tv keeps its initial "1" in this build.
    EXPECT_EQ(s.edt_tv->text(), QStringLiteral("1"));
    EXPECT_EQ(setting("Poli", "dokter"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("TV", "kodedisplay"), QStringLiteral("<none>"));
}

} // namespace

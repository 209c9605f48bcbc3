#include "core/App.h"
#include "core/U_modul.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/db/DatabaseError.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;

namespace {

class Startup : public testing_support::AppFixture {};

const QStringList kRegistrationSet = {"TFLayarClient",
                                      "TForm2",
                                      "Tfrm_konvert",
                                      "Tfrm_backup",
                                      "Tfrm_restore",
                                      "Tfrm_rujuk",
                                      "Tfrm_namapasien",
                                      "Tfrm_tracer",
                                      "Tfrm_KeteranganBiasa",
                                      "Tfrm_KeteranganKhusus",
                                      "TFormCari",
                                      "TFrm_daftar_rincian_pasien",
                                      "Tfrm_RegInputAntrian",
                                      "TModul1",
                                      "TFormHasilCari",
                                      "Tfrm_cetakbasic",
                                      "Tfrm_cetakmedium",
                                      "Tfrm_resepKosong",
                                      "Tfrm_inputpasien",
                                      "Tfrm_settingjam",
                                      "Tfrm_RegInbox",
                                      "Tfrm_RegInputSimpus",
                                      "TFrm_daftar_pasien"};
const QStringList kSmallSet = {"TFLayarClient",         "TForm2",           "Tfrm_konvert",
                               "Tfrm_backup",           "Tfrm_restore",     "Tfrm_rujuk",
                               "Tfrm_namapasien",       "Tfrm_tracer",      "Tfrm_KeteranganBiasa",
                               "Tfrm_KeteranganKhusus", "TFormCari",        "TFrm_daftar_pasien",
                               "Tfrm_RegInputSimpus",   "TModul1",          "TFormHasilCari",
                               "Tfrm_cetakbasic",       "Tfrm_cetakmedium", "Tfrm_resepKosong",
                               "Tfrm_inputpasien",      "Tfrm_settingjam",  "Tfrm_RegInbox"};

struct EditionCase {
    Deliverable deliverable;
    QString title;
    const QStringList* forms;
    QString join;
    bool rank;
};

TEST_F(Startup, EachDeliverableCreatesItsFormSetInOrderWithItsTitleAndStatements) {
    const std::vector<EditionCase> cases = {
        {Deliverable::TandroReg_u3_2024, "Mirolent", &kRegistrationSet, "bpjs.kdPoliAntrian=pkm.id", true},
        {Deliverable::TandroReg_u1_2024, "Mirolent", &kRegistrationSet, "bpjs.kdPoliAntrian=pkm.id", true},
        {Deliverable::TandroReg_2023, "Mirolent", &kRegistrationSet, "bpjs.kdPoli_puskesmas=pkm.id", true},
        {Deliverable::TandroCloud, "Mirolent Cloud", &kSmallSet, "bpjs.kdPoli_puskesmas=pkm.id", false},
        {Deliverable::Tandro, "Mirolent", &kSmallSet, "bpjs.kdPoli_puskesmas=pkm.id", false},
        {Deliverable::Kelvasi_u1_2024, "zKelvasi", &kSmallSet, "bpjs.kdPoliAntrian=pkm.id", true},
        {Deliverable::Kelvasi_u2_2024, "zKelvasi", &kSmallSet, "bpjs.kdPoliAntrian=pkm.id", true},
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        core::App& a = makeApp(c.deliverable);
        EXPECT_EQ(a.creationOrder(), *c.forms);
        EXPECT_EQ(a.traits().applicationTitle, c.title);
        EXPECT_TRUE(a.Modul1->ZQuery3->sql().contains(c.join));
        EXPECT_EQ(a.Modul1->ZQuery4->sql().contains(QStringLiteral("bpjs.nomerurut as nomerurut")), c.rank);
        // Both clinic statements run against the schema.
        a.Modul1->ZQuery3->open();
        a.Modul1->ZQuery4->setParam(QStringLiteral("unit"), QStringLiteral("x"));
        a.Modul1->ZQuery4->setParam(QStringLiteral("polisakit"), QStringLiteral("1"));
        a.Modul1->ZQuery4->open();
    }
}

TEST_F(Startup, FirstConnectionHappensWhileTheHoursFormIsCreated) {
    core::App& a = makeApp(Deliverable::TandroReg_u3_2024, false);
    a.createForms();
    EXPECT_TRUE(a.connection().connected());
    EXPECT_EQ(a.connection().database, db.name());
    // The before-connect handler filled the settings form from the file.
    EXPECT_EQ(a.Form2->edt_namadatabase->text(), db.name());
}

TEST_F(Startup, MissingSettingsFileStopsStartupWithTheConversionError) {
    QFile::remove(settingsPath());
    core::App& a = makeApp(Deliverable::TandroReg_u3_2024, false);
    EXPECT_THROW(a.createForms(), platform::ConversionError);
}

TEST_F(Startup, UnreachableServerStopsStartupWithTheServersReason) {
    core::AppSettings(settingsPath())
        .write(QStringLiteral("db"), QStringLiteral("port"), QStringLiteral("1"));
    core::App& a = makeApp(Deliverable::TandroReg_u3_2024, false);
    try {
        a.createForms();
        FAIL() << "expected a connection error";
    } catch (const platform::DatabaseError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("SQL Error: ")));
        const QString message = a.startupFailureMessage(e.text());
        EXPECT_TRUE(
            message.contains(QStringLiteral("host \"") + db.server().host + QStringLiteral("\" port \"1\"")));
        EXPECT_TRUE(message.endsWith(e.text()));
        EXPECT_FALSE(message.contains(db.server().password));
    }
}

TEST_F(Startup, EveryDeliverableShowsItsMainWindowAgainstTheDemoDatabase) {
    db.loadDemo();
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // The cloud edition converts the gateway's port as well; without an
    // address it only reports the gateway as unreachable.
    core::AppSettings(settingsPath())
        .write(QStringLiteral("dbsimpus"), QStringLiteral("Port"), QString::number(db.server().port));
    const QString today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
    for (Deliverable d : core::allDeliverables()) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        core::App& a = makeApp(d);
        dialogs.clear();
        a.showMainWindow();
        // The start-up sequence ran to its end: only the greeting was shown.
        EXPECT_EQ(a.FLayarClient->lbl_date, today);
        for (const auto& m : dialogs.messages)
            EXPECT_NE(m.kind, platform::MsgKind::Error) << m.text.toStdString();
        EXPECT_TRUE(a.FLayarClient->isVisible());
        // The machine's status screen keeps its fixed size.
        EXPECT_EQ(bool(a.FLayarClient->windowState() & Qt::WindowMaximized), !a.traits().machineStatusScreen);
        EXPECT_EQ(a.FLayarClient->windowTitle(), a.traits().applicationTitle);
    }
}

TEST_F(Startup, KeluarAndClosingTheMainWindowEndTheProgram) {
    core::App& a = makeApp();
    a.FLayarClient->Button2Caption = QStringLiteral("Disconnect");
    a.FLayarClient->Button3->click();
    EXPECT_EQ(quitCount, 1);
    EXPECT_EQ(a.FLayarClient->Button2Caption, QStringLiteral("Connect Server Display"));

    core::App& b = makeApp();
    b.showMainWindow();
    b.FLayarClient->close();
    EXPECT_EQ(quitCount, 2);
}

} // namespace

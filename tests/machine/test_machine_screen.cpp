/*
 * Checks the status screen of the two machine editions. This covers which widgets show, what
 * FormShow reads and switches on, the messages shown when connecting fails, the unit name lookup,
 * the list statements for each unit id, the cashier and pharmacy queries, and the mapping button.
 * SetUp seeds two unit tables with the same ids, reads today and tomorrow from the server and
 * creates an empty notes file in the work folder. makeApp builds the app per test or per case, and
 * screen() reaches its status form.
 */
#include "core/App.h"
#include "core/QueueLists.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "platform/ui/DataGrid.h"
#include "support/AppFixture.h"

#include <QFile>

using core::Deliverable;

namespace {

const std::vector<Deliverable> kMachines = {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024};

class MachineScreen : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // The two tables differ only at id 91: 'Tidak Hadir' in units_antrian and 'Poli Lansia' in
        // units.
        db.exec(QStringLiteral("insert into units_antrian (id, unit, aktif) values (12,'Poli Umum',1),"
                               "(91,'Tidak Hadir',1),(97,'Obat',1),(98,'Kasir',1),(99,'Pendaftaran',1)"));
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (12,'Poli Umum',1),"
                               "(91,'Poli Lansia',1),(97,'Obat',1),(98,'Kasir',1),(99,'Pendaftaran',1)"));
        // The dates come from the database server's curdate in yyyy-mm-dd form, so they match the
        // dates the program reads from the same server.
        today = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        tomorrow = db.scalar(QStringLiteral("select date_format(curdate() + interval 1 day,'%Y-%m-%d')"));
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        // Opening for writing creates the file empty, or truncates it, and the QFile closes it at
        // scope end.
        notes.open(QIODevice::WriteOnly);
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    TFLayarClient& screen() { return *app->FLayarClient; }
    QString today, tomorrow;
};

TEST_F(MachineScreen, StatusScreenShowsOnlyServicePointClockAndCheckInStatus) {
    for (Deliverable d : kMachines) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        makeApp(d);
        TFLayarClient& s = screen();
        // The machine layout has a fixed 1207x404 size, and Label13 starts as red "..." text.
        EXPECT_EQ(s.size(), QSize(1207, 404));
        EXPECT_EQ(s.Label6->text(), QStringLiteral("Unit Layanan"));
        EXPECT_EQ(s.Label13->text(), QStringLiteral("..."));
        EXPECT_EQ(s.Label13->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(s.RzBitBtn2->text(), QStringLiteral("Mapping Simpan Simpus"));
        for (QWidget* shown : {static_cast<QWidget*>(s.ComboBox1), static_cast<QWidget*>(s.Edit1),
                               static_cast<QWidget*>(s.Label13), static_cast<QWidget*>(s.Button1),
                               static_cast<QWidget*>(s.Button3), static_cast<QWidget*>(s.RzBitBtn2),
                               static_cast<QWidget*>(s.DisplayLoket)})
            EXPECT_TRUE(shown->isVisibleTo(&s)) << shown->objectName().toStdString();
        for (QWidget* hidden : {static_cast<QWidget*>(s.BitUlang), static_cast<QWidget*>(s.btn_refresh),
                                static_cast<QWidget*>(s.RzBitBtn3), static_cast<QWidget*>(s.edt_cari),
                                static_cast<QWidget*>(s.chk_tampil), static_cast<QWidget*>(s.Memo1),
                                static_cast<QWidget*>(s.DisplayNomor)})
            EXPECT_FALSE(hidden->isVisibleTo(&s));
        // Label16 is visible only in the u2 machine edition.
        EXPECT_EQ(s.Label16->isVisibleTo(&s), d == Deliverable::Kelvasi_u2_2024);
        // Filling a list never shows it, and a double click calls nothing.
        s.lbl_date = today;
        s.EDLoket->setText(QStringLiteral("99"));
        // Unit 99 is listed for today, and none of the list grids may become visible afterwards.
        s.Button5Click();
        for (platform::DataGrid* g : s.listGrids())
            EXPECT_FALSE(g->isVisibleTo(&s));
        // Before FormShow the check-in poll is off. The next test shows FormShow starting it.
        EXPECT_FALSE(s.checkIn().Timer2->isActive());
        EXPECT_EQ(s.Timer1->interval(), 500);
    }
    // Other editions keep the check-in labels out of sight.
    makeApp(Deliverable::Tandro);
    EXPECT_FALSE(screen().Label13->isVisibleTo(&screen()));
    EXPECT_FALSE(screen().Label16->isVisibleTo(&screen()));
}

TEST_F(MachineScreen, StartUpReadsBothDatesAndSwitchesThePollOnLast) {
    makeApp(Deliverable::Kelvasi_u1_2024);
    // FormShow fills lbl_date with today and lbl_datebesok with tomorrow, then starts Timer2 at
    // 500 ms. timer_bpjs stays off and BitPanggil stays hidden.
    screen().FormShow();
    EXPECT_EQ(screen().lbl_date, today);
    EXPECT_EQ(screen().checkIn().lbl_datebesok, tomorrow);
    EXPECT_TRUE(screen().checkIn().Timer2->isActive());
    EXPECT_EQ(screen().checkIn().Timer2->interval(), 500);
    EXPECT_FALSE(screen().checkIn().timer_bpjs->isActive());
    EXPECT_FALSE(screen().BitPanggil->isVisibleTo(&screen()));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MachineScreen, UnreadableWorkingDateEndsStartUpWithoutThePoll) {
    makeApp(Deliverable::Kelvasi_u2_2024);
    // The start-up connects anew; the server now refuses the login.
    settings().write(QStringLiteral("db"), QStringLiteral("password"), QStringLiteral("wrong"));
    screen().FormShow();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral(
                  "Access denied. You have propably entered incorrect database connection information."));
    EXPECT_TRUE(
        dialogs.messages[1].text.startsWith(QStringLiteral("Error3: \r\n\r\nSQL Error: Access denied")));
    // lbl_date keeps its initial text because reading the date failed, and the poll is never
    // started.
    EXPECT_EQ(screen().lbl_date, QStringLiteral("lbl_date"));
    EXPECT_FALSE(screen().checkIn().Timer2->isActive());
}

TEST_F(MachineScreen, ConnectFailureNamesItsCauseAndStillSetsTheDisplayFields) {
    struct Case {
        const char* name;
        const char* key;
        QString value;
        QString message;
    };
    const std::vector<Case> cases = {
        {"wrong password", "password", QStringLiteral("wrong"),
         QStringLiteral(
             "Access denied. You have propably entered incorrect database connection information.")},
        {"nothing listens", "port", QStringLiteral("1"),
         QStringLiteral("Connection to database cannot be done.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good settings are written again first, because the previous case left a broken
        // password or port.
        writeDatabaseSettings();
        makeApp(Deliverable::Kelvasi_u1_2024);
        settings().write(QStringLiteral("db"), QString::fromLatin1(c.key), c.value);
        dialogs.clear();
        app->Form2->Button1Click();
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_FALSE(app->connection().connected());
        EXPECT_EQ(app->Form2->Button1Caption, QStringLiteral("Connect"));
        // Edit3 is still filled: with port 3306 it reads "330609", which is the port followed by
        // "09".
        EXPECT_EQ(screen().Edit3,
                  settings().read(QStringLiteral("db"), QStringLiteral("port")) + QStringLiteral("09"));
    }
}

TEST_F(MachineScreen, FailingUnitNameIsReportedAndTheLinkReopened) {
    makeApp(Deliverable::Kelvasi_u1_2024);
    screen().EDLoket->setText(QStringLiteral("12"));
    // Button10Click looks up the name for the id in EDLoket and puts it in Edit4, so 12 gives
    // "Poli Umum".
    screen().Button10Click();
    EXPECT_EQ(screen().Edit4, QStringLiteral("Poli Umum"));

    db.exec(QStringLiteral("drop table units"));
    screen().Button10Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Error3: \r\n\r\nSQL Error: ")));
    EXPECT_TRUE(dialogs.messages[0].plain);
    // Once the units table is gone, the error is shown as a plain message and the connection is
    // open again afterwards.
    EXPECT_TRUE(app->connection().connected());
    // The value of an id is escaped, never pasted.
    db.exec(QStringLiteral("create table units (id int, unit varchar(100), aktif tinyint)"));
    db.exec(QStringLiteral("insert into units values (12,'Poli Umum',1)"));
    dialogs.clear();
    screen().EDLoket->setText(QStringLiteral("x\" or \"1\"=\"1"));
    screen().Button10Click();
    EXPECT_TRUE(dialogs.messages.empty());
    // The quoted input matches no id, so Edit4 is empty and no message appears.
    EXPECT_EQ(screen().Edit4, QString());
}

TEST_F(MachineScreen, ListsOfTheMachine) {
    makeApp(Deliverable::Kelvasi_u1_2024);
    const core::EditionTraits& t = app->traits();
    platform::Connection& c = app->connection();
    struct Case {
        const char* name;
        QString kind;
        QStringList contains;
        QStringList lacks;
    };
    const std::vector<Case> cases = {
        {"clinic keeps absent rows",
         QStringLiteral("12"),
         {QStringLiteral("units.id = \"12\"")},
         {QStringLiteral("tidak ada")}},
        {"91 lists like a clinic",
         QStringLiteral("91"),
         {QStringLiteral("units.id = \"91\""), QStringLiteral("on units.unit = finger_unit.poli_rujukan")},
         {QStringLiteral("unitid=\"pendaftaran\"")}},
        {"pharmacy keeps absent rows",
         QStringLiteral("97"),
         {QStringLiteral("units.id = \"97\"")},
         {QStringLiteral("tidak ada"), QStringLiteral("visits")}},
        {"cashier lists paying patients",
         QStringLiteral("98"),
         {QStringLiteral("and finger_unit.status = \"sudah\" and finger_unit.jenispasien=\"bayar\"  order by "
                         "finger_unit.kasir,finger_unit.nourut ")},
         {QStringLiteral("poli !=\"tidak ada\""), QStringLiteral("as action")}},
        {"desk keeps its condition",
         QStringLiteral("99"),
         {QStringLiteral("and poli !=\"tidak ada\" order by")},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // listStatement builds the list SQL for a unit id, date and edition. Each case checks
        // substrings that must appear and must not appear.
        const QString s = core::listStatement(c, k.kind, today, false, t);
        for (const QString& piece : k.contains)
            EXPECT_TRUE(s.contains(piece)) << s.toStdString();
        for (const QString& piece : k.lacks)
            EXPECT_FALSE(s.contains(piece)) << s.toStdString();
    }
    // The base still leaves absent rows out of its clinic list and has its own list 91.
    const QString base =
        core::listStatement(c, QStringLiteral("91"), today, false, core::traitsOf(Deliverable::Tandro));
    // For 91 the Tandro traits still produce the unitid="pendaftaran" condition that the machine's
    // statement lacks.
    EXPECT_TRUE(base.contains(QStringLiteral("unitid=\"pendaftaran\"")));
}

TEST_F(MachineScreen, CashierShowsPayingRowsAndPharmacyStatementIsTraced) {
    makeApp(Deliverable::Kelvasi_u2_2024);
    db.exec(QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli, kode, NoUrut, NoPasien, "
                           "NamaPasien, status, "
                           "JenisPasien, kasir, obat) values ('") +
            today +
            QStringLiteral("','Kasir','Poli Umum','A001',1,'1','Ani','Sudah','bayar','Belum','Belum'),('") +
            today +
            QStringLiteral("','Kasir','Poli Umum','A002',2,'2','Budi','Sudah','BPJS','Belum','Belum'),('") +
            today +
            QStringLiteral("','Obat','Tidak Ada','A003',3,'3','Citra','Sudah','BAYAR','Belum','Belum')"));
    TFLayarClient& s = screen();
    s.lbl_date = today;
    s.EDLoket->setText(QStringLiteral("98"));
    s.Button5Click();
    // Of the two cashier rows, only Ani's 'bayar' row is listed, not Budi's 'BPJS' row. Her name
    // comes back uppercased.
    ASSERT_EQ(s.ZQuery7->recordCount(), 1);
    EXPECT_EQ(s.ZQuery7->field(QStringLiteral("nama")), QStringLiteral("ANI"));

    s.EDLoket->setText(QStringLiteral("97"));
    s.Button5Click();
    // The pharmacy row with poli 'Tidak Ada' is still listed.
    EXPECT_EQ(s.ZQuery6->recordCount(), 1); // the row of a patient marked absent stays
    QFile trace(workPath(QStringLiteral("obat.txt")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(trace.readAll());
    // obat.txt must hold exactly the SQL ZQuery6 ran, compared with surrounding whitespace
    // trimmed.
    EXPECT_EQ(saved.trimmed(), s.ZQuery6->sql().trimmed());
}

TEST_F(MachineScreen, MappingButtonOpensTheBookingInbox) {
    makeApp(Deliverable::Kelvasi_u1_2024);
    screen().RzBitBtn2->click();
    // The dialogs recorder must have seen exactly one form opened, frm_RegInbox.
    EXPECT_EQ(dialogs.shownForms, QStringList{QStringLiteral("frm_RegInbox")});
}

} // namespace

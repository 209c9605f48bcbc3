/*
 * Tests how the caller screen starts up and how its service point is chosen. The fixture fills the
 * queue-unit, unit and worker tables and writes a notes file with CRLF line ends. Each test writes
 * its settings, builds the app with makeApp and plays the start-up sequence with runShowHandler.
 * That sequence greets, reads the notes, connects, stamps the date and restores the saved service
 * point and staff. Other tests cover the pure id remapping, choosing a service point by hand or by
 * the reload timer, the server clock, the 2023 edition's auto-connect and display connect, and the
 * commands each edition shows.
 */
#include "core/App.h"
#include "core/ServicePoint.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QRegularExpression>

using core::Deliverable;

namespace {

// One row of the remap table: the chosen id, the queue kind expected in the 2024 edition and in
// the 2023 edition, and the expected named and keepsRestoredCounter flags; the counter is expected
// to equal the chosen id in every row.
struct RemapCase {
    QString chosen;
    QString kind;
    QString kind2023;
    bool named;
    bool keeps;
};

TEST(ServicePointRemapping, EveryFixedIdAndAClinic) {
    // Worked rows: 94, 95, 96 and 88 fold onto the kinds 97, 98 and 99 and keep the restored
    // counter; 90 and 89 keep their own kind in 2024 but become 01 in 2023; 91 and the clinic id
    // 12 pass through unnamed; an empty choice gives an empty kind.
    const RemapCase cases[] = {
        {"97", "97", "97", true, false}, {"94", "97", "97", true, true},   {"98", "98", "98", true, false},
        {"95", "98", "98", true, true},  {"99", "99", "99", true, false},  {"96", "99", "99", true, true},
        {"88", "99", "99", true, true},  {"91", "91", "91", false, false}, {"90", "90", "01", true, true},
        {"89", "89", "01", true, true},  {"12", "12", "12", false, false}, {"", "", "", false, false},
    };
    // Both editions are checked because, across these rows, their kinds differ only for 90 and 89.
    const core::EditionTraits& base = core::traitsOf(Deliverable::TandroReg_u3_2024);
    const core::EditionTraits& r2023 = core::traitsOf(Deliverable::TandroReg_2023);
    for (const RemapCase& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const core::ServicePointIds ids = core::remapServicePoint(c.chosen, base);
        EXPECT_EQ(ids.kind, c.kind);
        // The remap changes only the kind, so the counter always carries the chosen id, e.g. 95
        // stays the counter while the kind becomes 98.
        EXPECT_EQ(ids.counter, c.chosen);
        EXPECT_EQ(ids.named, c.named);
        EXPECT_EQ(ids.keepsRestoredCounter, c.keeps);
        EXPECT_EQ(core::remapServicePoint(c.chosen, r2023).kind, c.kind2023);
    }
}

class CallerStartup : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // Poli Gigi is inactive (aktif 0) so the start-up test can check it is not offered; Kasir
        // 2 has id 95 beside Kasir at 98.
        db.exec(QStringLiteral(
            "insert into units_antrian (id, unit, aktif) values (99,'Pendaftaran',1),"
            "(98,'Kasir',1),(95,'Kasir 2',1),(97,'Obat',1),(12,'Poli Umum',1),(13,'Poli Gigi',0)"));
        // The units table holds only the clinic and the desk, the two ids the 2023 naming test
        // looks up.
        db.exec(QStringLiteral(
            "insert into units (id, unit, aktif) values (12,'Poli Umum',1),(99,'Pendaftaran',1)"));
        // Lama is the one inactive worker, used to check that the staff list skips inactive rows.
        db.exec(
            QStringLiteral("insert into workers (id, nama, jabatan, aktif) values (1,'dr. Sari','Dokter',1),"
                           "(2,'Budi','Perawat',1),(3,'Lama','Bidan',0)"));
        // The notes file is written with CRLF line ends; the start-up test expects them read back
        // as plain newlines without a trailing one.
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        notes.open(QIODevice::WriteOnly);
        notes.write("baris satu\r\nbaris dua\r\n");
    }
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
    TFLayarClient& screen() { return *app->FLayarClient; }
    // Today is taken from the database server's clock, since lbl_date is compared with it rather
    // than with the test machine's date.
    QString today() { return db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')")); }
};

TEST_F(CallerStartup, GreetsReadsNotesConnectsAndRestoresTheServicePoint) {
    // The saved choice is the second cashier counter, 95, with Kasir as its queue unit, so
    // start-up has to restore a counter that differs from its queue kind.
    settings().write(QStringLiteral("Poli"), QStringLiteral("Nama"), QStringLiteral("Kasir 2"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("id"), QStringLiteral("95"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("antrian"), QStringLiteral("95"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("unitantrian"), QStringLiteral("Kasir"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("dokter"), QStringLiteral("Budi"));
    settings().write(QStringLiteral("TV"), QStringLiteral("display"), QStringLiteral("Display TV 3"));
    settings().write(QStringLiteral("TV"), QStringLiteral("kodedisplay"), QStringLiteral("3"));
    makeApp();
    screen().runShowHandler();

    // The first box is the greeting that asks the user to check the service point and staff names.
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Silahkan Cek Terlebih Dahulu Nama Unit Pelayanan dan Nama Petugas"));
    EXPECT_EQ(screen().Memo1->toPlainText(), QStringLiteral("baris satu\nbaris dua"));
    // The settings form's button reading Disconnect shows the local database was connected during
    // the sequence.
    EXPECT_EQ(app->Form2->Button1Caption, QStringLiteral("Disconnect"));
    EXPECT_EQ(screen().lbl_date, today());
    // A start at the second cashier counter lists the cashier queue while
    // display rows and call records carry 95.
    EXPECT_EQ(screen().EDLoket->text(), QStringLiteral("98"));
    EXPECT_EQ(screen().Edit1->text(), QStringLiteral("95"));
    // PLoket follows the queue kind 98, not the counter 95.
    EXPECT_EQ(screen().PLoket, QStringLiteral("98"));
    EXPECT_EQ(screen().ComboBox1->currentText(), QStringLiteral("Kasir 2"));
    EXPECT_EQ(screen().cbb1->currentText(), QStringLiteral("Budi"));
    EXPECT_EQ(screen().edt_tv->text(), QStringLiteral("3"));
    // A "0" here means the service-point choice has not yet run; choosing a service point or a
    // timer tick turns it to "1".
    EXPECT_EQ(screen().lbl_awal, QStringLiteral("0"));
    EXPECT_TRUE(screen().RzRadioButton1->isChecked());
    // The call button stays disabled right after start-up.
    EXPECT_FALSE(screen().BitPanggil->isEnabled());
    // Only active service points and staff are offered.
    EXPECT_EQ(screen().ComboBox1->findText(QStringLiteral("Poli Gigi")), -1);
    EXPECT_EQ(screen().cbb1->findText(QStringLiteral("Lama")), -1);
}

// Without the notes file a second box names the file, and the date and choice steps never run, so
// both labels keep their initial captions.
TEST_F(CallerStartup, MissingNotesFileStopsTheSequenceButKeepsTheWindow) {
    QFile::remove(workPath(QStringLiteral("noted sederhana.txt")));
    makeApp();
    screen().runShowHandler();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[1].text.contains(QStringLiteral("noted sederhana.txt")));
    EXPECT_EQ(screen().lbl_date, QStringLiteral("lbl_date"));
    EXPECT_EQ(screen().lbl_awal, QStringLiteral("lbl_awal"));
}

// With no [SERVER] IPSERVER setting Edit2 ends up "0"; once the key is written, a freshly built
// app shows that address instead.
TEST_F(CallerStartup, DisplayServerAddressDefaultsToTheLastNumberText) {
    makeApp();
    screen().runShowHandler();
    EXPECT_EQ(screen().Edit2, QStringLiteral("0"));
    settings().write(QStringLiteral("SERVER"), QStringLiteral("IPSERVER"), QStringLiteral("10.0.0.5"));
    makeApp();
    screen().runShowHandler();
    EXPECT_EQ(screen().Edit2, QStringLiteral("10.0.0.5"));
}

TEST_F(CallerStartup, ChoosingAServicePointWritesTheSettingsAndDerivesTheUnitName) {
    struct ChoiceCase {
        QString unit;
        QString kind;
        QString counter;
        QString unitName;
        QString antrianKey; // [Poli] antrian after the choice
    };
    // The rows run in order on one screen, so the Poli Umum row still sees the 95 that the Kasir 2
    // row wrote to [Poli] antrian.
    const ChoiceCase cases[] = {
        {"Kasir 2", "98", "95", "Kasir", "95"},
        {"Poli Umum", "12", "12", "Poli Umum", "95"}, // a clinic leaves the old special id in the file
        {"Pendaftaran", "99", "99", "Pendaftaran", "99"},
    };
    makeApp();
    screen().runShowHandler();
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        screen().ComboBox1->setCurrentText(c.unit);
        screen().ComboBox1Select();
        // Each choice sets lbl_awal to "1", marking that a service point has been chosen.
        EXPECT_EQ(screen().lbl_awal, QStringLiteral("1"));
        EXPECT_EQ(screen().EDLoket->text(), c.kind);
        EXPECT_EQ(screen().Edit1->text(), c.counter);
        EXPECT_EQ(screen().Edit4, c.unitName);
        EXPECT_EQ(screen().DisplayLoket->text(), c.unit);
        EXPECT_EQ(settings().read(QStringLiteral("POLI"), QStringLiteral("nama")), c.unit);
        EXPECT_EQ(settings().read(QStringLiteral("POLI"), QStringLiteral("antrian")), c.antrianKey);
        EXPECT_EQ(settings().read(QStringLiteral("POLI"), QStringLiteral("unitantrian")), c.unitName);
    }
}

TEST_F(CallerStartup, RefreshAndTheTimerRunTheChoiceWithTheCurrentSelection) {
    makeApp();
    screen().runShowHandler();
    EXPECT_EQ(screen().lbl_awal, QStringLiteral("0"));
    // The reload timer fires every 40000 ms (40 s) and is running once start-up is done; a tick
    // runs the choice with the current selection.
    EXPECT_EQ(screen().Timer1->interval(), 40000);
    EXPECT_TRUE(screen().Timer1->isActive());
    screen().Timer1Timer();
    EXPECT_EQ(screen().lbl_awal, QStringLiteral("1"));
}

// A tick of the reload before start-up has listed the service points (the
// greeting still open, or the notes file missing) keeps the saved service
// point; once the list is there, the next tick turns to the called state.
TEST_F(CallerStartup, ATickBeforeTheServicePointsAreListedKeepsTheSavedChoice) {
    const struct {
        const char* what;
        bool notes;
    } cases[] = {{"greeting still open", true}, {"notes file missing", false}};
    // Both rows share one fixture, so settings are rewritten on each pass; the notes file is
    // removed only in the second row, and that removal carries on from then.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::pair<const char*, const char*> saved[] = {
            {"Nama", "Kasir 2"}, {"id", "95"}, {"antrian", "95"}, {"unitantrian", "Kasir"}};
        for (const auto& [key, value] : saved)
            settings().write(QStringLiteral("Poli"), QString::fromLatin1(key), QString::fromLatin1(value));
        settings().write(QStringLiteral("Tampil"), QStringLiteral("Semua"), QStringLiteral("Tidak"));
        if (!c.notes)
            QFile::remove(workPath(QStringLiteral("noted sederhana.txt")));
        makeApp();
        // This queued step runs a timer tick while the first message box (the greeting) is open,
        // before the service points are listed.
        dialogs.messageSteps.push_back([this] { screen().Timer1Timer(); });
        screen().runShowHandler();
        // This second tick comes after start-up has finished.
        screen().Timer1Timer();
        // Neither tick may overwrite any saved [Poli] key or the [Tampil] filter.
        for (const auto& [key, value] : saved)
            EXPECT_EQ(settings().read(QStringLiteral("Poli"), QString::fromLatin1(key)),
                      QString::fromLatin1(value))
                << key;
        EXPECT_EQ(settings().read(QStringLiteral("Tampil"), QStringLiteral("Semua")),
                  QStringLiteral("Tidak"));
        // With the notes present the later tick turns to the called state for 98 and 95; without
        // them the list never filled and lbl_awal keeps its initial caption.
        if (c.notes) {
            EXPECT_EQ(screen().EDLoket->text(), QStringLiteral("98"));
            EXPECT_EQ(screen().Edit1->text(), QStringLiteral("95"));
            EXPECT_EQ(screen().lbl_awal, QStringLiteral("1"));
        } else {
            EXPECT_EQ(screen().lbl_awal, QStringLiteral("lbl_awal"));
        }
    }
}

TEST_F(CallerStartup, ServerDateAndTime) {
    makeApp();
    screen().btn_serverClick();
    // The date label uses the server's day-month-year form; the time label is a leading space
    // followed by HH:MM:SS.
    EXPECT_EQ(screen().Lbl_tanggal, db.scalar(QStringLiteral("select date_format(now(),'%d-%m-%Y')")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^ \\d\\d:\\d\\d:\\d\\d$")).match(screen().LblJam).hasMatch())
        << screen().LblJam.toStdString();
}

TEST_F(CallerStartup, Edition2023ReadsTheAutoConnectAndFilterKeysAndConnectsTheDisplay) {
    // RUN AKTIF Ya ticks CBRun and Tampil Semua Tidak ticks chk_tampil; with a clinic saved and a
    // server address set, start-up connects the display with no box shown.
    settings().write(QStringLiteral("RUN"), QStringLiteral("AKTIF"), QStringLiteral("Ya"));
    settings().write(QStringLiteral("Tampil"), QStringLiteral("Semua"), QStringLiteral("Tidak"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("Nama"), QStringLiteral("Poli Umum"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("id"), QStringLiteral("12"));
    settings().write(QStringLiteral("SERVER"), QStringLiteral("IPSERVER"), QStringLiteral("10.0.0.5"));
    makeApp(Deliverable::TandroReg_2023);
    screen().runShowHandler();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(screen().CBRun->isChecked());
    EXPECT_TRUE(screen().chk_tampil->isChecked());
    EXPECT_EQ(screen().Button2Caption, QStringLiteral("Disconnect"));
    EXPECT_TRUE(screen().BitUlang->isEnabled());
    EXPECT_EQ(screen().Label1->text(), QStringLiteral("Status: Connected To Server Display Antrian "));

    screen().Button2Click();
    EXPECT_EQ(screen().Button2Caption, QStringLiteral("Connect Server Display"));
    EXPECT_FALSE(screen().BitUlang->isEnabled());
    // Unticking CBRun writes No, not Tidak, back to RUN AKTIF.
    screen().CBRun->setChecked(false);
    EXPECT_EQ(settings().read(QStringLiteral("RUN"), QStringLiteral("AKTIF")), QStringLiteral("No"));

    // A service point of 0 makes the display connect refuse with a box and leave the caption
    // unchanged.
    screen().EDLoket->setText(QStringLiteral("0"));
    screen().Button2Click();
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Isi Data dengan benar pada kolom Pilihan Poli !!"));
    EXPECT_EQ(screen().Button2Caption, QStringLiteral("Connect Server Display"));
}

TEST_F(CallerStartup, Edition2023NamesTheUnitFromUnitsWithoutTheDeskRule) {
    makeApp(Deliverable::TandroReg_2023);
    // In 2023 Button10Click names the unit from the units row of the id in EDLoket, the desk id 99
    // included.
    screen().EDLoket->setText(QStringLiteral("99"));
    screen().Button10Click();
    EXPECT_EQ(screen().Edit4, QStringLiteral("Pendaftaran"));
    screen().EDLoket->setText(QStringLiteral("12"));
    screen().Button10Click();
    EXPECT_EQ(screen().Edit4, QStringLiteral("Poli Umum"));
}

} // namespace

namespace {

TEST_F(CallerStartup, EachRegistrationEditionShowsItsOwnCommands) {
    struct CommandsCase {
        Deliverable deliverable;
        bool attendance;   // HADIR, TIDAK HADIR, popup Hadir and KirimOnsite
        bool actionBoard;  // Ada Tindakan
        bool bookingList;  // Sinkronisasi Antrian Online
        bool registration; // Masukkan Nama Pasien, Simpan Ke Simpus
        QString detailsCaption;
        bool radioFilter;
    };
    const CommandsCase cases[] = {
        {Deliverable::TandroReg_u3_2024, true, true, false, false, "Rincian Pelayanan", true},
        {Deliverable::TandroReg_u1_2024, false, true, false, true, "Cetak Rincian Pelayanan", true},
        {Deliverable::TandroReg_2023, false, false, true, true, "Cetak Rincian Pelayanan", false},
    };
    for (const CommandsCase& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        makeApp(c.deliverable);
        TFLayarClient& s = screen();
        // Each edition flag is checked against several commands: attendance covers both RzBitBtn9
        // and RzBitBtn10 plus Hadir and KirimOnsite, registration covers RzBitBtn6 and RzBitBtn7.
        EXPECT_EQ(!s.RzBitBtn9->isHidden(), c.attendance);
        EXPECT_EQ(!s.RzBitBtn10->isHidden(), c.attendance);
        EXPECT_EQ(s.Hadir->isVisible(), c.attendance);
        EXPECT_EQ(s.KirimOnsite->isVisible(), c.attendance);
        EXPECT_EQ(!s.RzBitBtn8->isHidden(), c.actionBoard);
        EXPECT_EQ(!s.RzBitBtn2->isHidden(), c.bookingList);
        EXPECT_EQ(!s.RzBitBtn6->isHidden(), c.registration);
        EXPECT_EQ(!s.RzBitBtn7->isHidden(), c.registration);
        EXPECT_EQ(s.RzBitBtn3->text(), c.detailsCaption);
        EXPECT_EQ(!s.RzRadioButton1->isHidden(), c.radioFilter);
        // chk_tampil is offered exactly in the edition that lacks the radio filter.
        EXPECT_EQ(!s.chk_tampil->isHidden(), !c.radioFilter);
    }
}

} // namespace

/*
 * Tests how the cloud and plain client editions of the calling screen differ from the base
 * edition. They cover captions, which widgets exist or show, list columns, row colours,
 * service-point mapping, the run key, calls, skips and absence marks. Each test builds an app
 * through CallFixture (makeApp, start, atClinic or atDesk) and calls the screen's handlers
 * directly. It then checks widgets, settings and database rows through fixture helpers such as
 * rowOf, count and display. Table-driven tests wrap each case in SCOPED_TRACE with the edition's
 * executable name, so a failure names its edition.
 */
#include "call_fixture.h"
#include "core/QueueLists.h"
#include "core/ServicePoint.h"
#include "core/Unit2.h"

#include <QFile>

using core::Deliverable;

namespace {

// The case tables run through these three editions; kBase is the reference the other two are
// compared with.
const Deliverable kBase = Deliverable::TandroReg_u3_2024;
const Deliverable kCloud = Deliverable::TandroCloud;
const Deliverable kPlain = Deliverable::Tandro;

class CloudScreen : public call_testing::CallFixture {
protected:
    // Reads each column's display header in column order, so a whole column layout can be compared
    // as one list.
    static QStringList titles(const platform::DataGrid& g) {
        QStringList out;
        for (int i = 0; i < g.model()->columnCount(); ++i)
            out << g.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // Collects the "kode" of each record in order; an empty query gives an empty list, which the
    // tests use to mean no rows are listed.
    static QStringList codes(const platform::Query& q) {
        QStringList out;
        for (int i = 0; i < q.recordCount(); ++i)
            out << q.value(i, QStringLiteral("kode"));
        return out;
    }
    // A new AppSettings on the fixture's path is built on every call, so a read sees what the
    // screen has just written.
    core::AppSettings settings() const { return core::AppSettings(settingsPath()); }
};

TEST_F(CloudScreen, CommandsAndCaptionsDifferFromTheBase) {
    struct Case {
        Deliverable deliverable;
        QString pointCaption, searchCaption, saveCaption, detailsCaption;
        // True for the editions whose cashier list is the plain VolgaDBGrid4; it also drives the
        // button and filter visibility checks below.
        bool plainCashierGrid;
        bool headings;
    };
    const Case cases[] = {
        {kBase, "Unit Pelayanan", "No Antrian / Nama Pasien ", "Simpan Ke Simpus/Simklinik",
         "Rincian Pelayanan", false, false},
        {kCloud, "Poli", "Cari No Antrian / Nama Pasien ", "Simpan Ke Simpus", "Cetak Resep", true, true},
        {kPlain, "Poli", "Cari No Antrian / Nama Pasien ", "Simpan Ke Simpus", "Cetak Resep", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        TFLayarClient& s = *makeApp(c.deliverable).FLayarClient;
        EXPECT_EQ(s.Label6->text(), c.pointCaption);
        EXPECT_EQ(s.btn_cari->text(), c.searchCaption);
        EXPECT_EQ(s.S1->text(), c.saveCaption);
        EXPECT_EQ(s.RzBitBtn3->text(), c.detailsCaption);
        // The two cashier grids are exclusive: in each edition exactly one of them is created and
        // the other pointer is null.
        EXPECT_EQ(s.VolgaDBGrid4 != nullptr, c.plainCashierGrid);
        EXPECT_EQ(s.dbgrdVolgaDBGrid4 == nullptr, c.plainCashierGrid);
        EXPECT_EQ(s.Label11 != nullptr, c.headings);
        EXPECT_EQ(s.cashierGrid()->contextMenuPolicy() == Qt::CustomContextMenu, c.plainCashierGrid);
        // The plain clients show the booking list, name and save buttons and the filter box.
        EXPECT_EQ(!s.RzBitBtn2->isHidden(), c.plainCashierGrid);
        EXPECT_EQ(!s.RzBitBtn6->isHidden(), c.plainCashierGrid);
        EXPECT_EQ(!s.chk_tampil->isHidden(), c.plainCashierGrid);
        // RzBitBtn9 is the reverse of the three buttons above: it is shown only in the base
        // edition.
        EXPECT_EQ(!s.RzBitBtn9->isHidden(), !c.plainCashierGrid);
        // isVisible is true only when the widget and all its parents are shown, so the base case
        // expects Hadir on a displayed screen.
        EXPECT_EQ(s.Hadir->isVisible(), !c.plainCashierGrid);
    }
}

TEST_F(CloudScreen, CashierListIsAPlainGridWithThePopupAndNoActionColumn) {
    // Sets the screen up as the cashier point, with kind and counter "98".
    TFLayarClient& s = start(kCloud, QStringLiteral("98"), QStringLiteral("98"), QStringLiteral("Kasir"),
                             QStringLiteral("Kasir"), QStringLiteral("1"));
    // After this update, A002 is the one code the cashier list returns (checked below), and its
    // age is 70.
    db.exec(QStringLiteral("update finger_unit set status='Sudah', umur='70' where UnitID='Kasir' and "
                           "kode='A002' and TanggalFingger=curdate()"));
    s.Button5Click();
    ASSERT_FALSE(s.VolgaDBGrid4->isHidden());
    EXPECT_EQ(titles(*s.VolgaDBGrid4),
              QStringList({"Status Poli", "Status Kasir", "No Antrian", "No Index", "Nama Lengkap", "Umur Th",
                           "Ket Khusus", "Catatan", "Poli", "Jenis Peserta", "No Kartu"}));
    EXPECT_EQ(codes(*s.ZQuery7), QStringList{QStringLiteral("A002")});
    // Neither the dataset nor the last SQL statement it ran has the action column.
    EXPECT_FALSE(s.ZQuery7->hasField(QStringLiteral("action")));
    EXPECT_FALSE(s.ZQuery7->lastStatement().contains(QStringLiteral("as action")));
    // The cashier column of the popup table now takes effect.
    EXPECT_TRUE(s.Ulang1->isVisible());
    EXPECT_TRUE(s.idakAda1->isVisible());
    EXPECT_FALSE(s.lewat1->isVisible());
    EXPECT_FALSE(s.RzBitBtn3->isEnabled());

    // A click copies the row into the caller state; "Tidak Ada Pasien" puts it back.
    emit s.VolgaDBGrid4->clicked(s.VolgaDBGrid4->model()->index(0, 2));
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(s.lbl_nourut, QStringLiteral("4"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("4"));
    EXPECT_EQ(s.lbl_poli, QStringLiteral("Poli Umum"));
    s.idakAda1Click();
    // The row reads status|kasir|obat|poli|flag_panggil: kasir goes back to lowercase "belum" and
    // poli becomes "tidak ada", so the ticket leaves the cashier list.
    EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QStringLiteral("A002"), today),
              QStringLiteral("Sudah|belum|Belum|tidak ada|"));
    EXPECT_TRUE(codes(*s.ZQuery7).isEmpty());
}

TEST_F(CloudScreen, ElderlyRowsArePaintedInEachEditionsColour) {
    struct Case {
        Deliverable deliverable;
        QColor background;
    };
    const Case cases[] = {
        {kBase, QColor(255, 255, 0)}, {kCloud, QColor(211, 222, 235)}, {kPlain, QColor(255, 45, 45)}};
    // The limits are 0, 5 and 59, so an age of "70" counts as elderly for every grid kind below.
    const core::AgeLimits limits{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("59")};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        const unsigned int bgr = core::traitsOf(c.deliverable).elderlyRowBgr;
        for (const core::GridKind grid : {core::GridKind::Clinic, core::GridKind::Registration,
                                          core::GridKind::Pharmacy, core::GridKind::Cashier}) {
            // The same elderly, unserved row is styled for all four grid kinds, and each must give
            // the edition's colour in bold black.
            const platform::CellStyle style = core::rowStyle(
                grid, {QStringLiteral("70"), QStringLiteral("BELUM"), QString()}, true, limits, bgr);
            EXPECT_EQ(style.background, c.background);
            EXPECT_EQ(style.foreground, QColor(Qt::black));
            EXPECT_TRUE(style.bold);
        }
        // A later rule still wins over the elderly colour.
        EXPECT_EQ(core::rowStyle(core::GridKind::Clinic,
                                 {QStringLiteral("70"), QStringLiteral("SUDAH"), QString()}, true, limits,
                                 bgr)
                      .background,
                  core::colorFromBgr(0x4080FF));
    }
    // The screen's grids use the edition's colour.
    TFLayarClient& s = atClinic(QStringLiteral("1"), kPlain);
    // The screen reads the age limits from Form2's edits, so they are set to the same 0/5/59 used
    // above.
    app->Form2->edt_min->setText(QStringLiteral("0"));
    app->Form2->edt_max->setText(QStringLiteral("5"));
    app->Form2->edt_lansia->setText(QStringLiteral("59"));
    // Every clinic row becomes a served 70-year-old, and then A001 alone is set back to waiting.
    db.exec(QStringLiteral("update finger_unit set umur='70', status='Sudah' where UnitID='Poli Umum'"));
    db.exec(QStringLiteral("update finger_unit set status='Belum' where UnitID='Poli Umum' and kode='A001'"));
    // Signals are blocked so that unchecking the filter does not trigger its own reload;
    // Button5Click then loads the list once.
    s.chk_tampil->blockSignals(true);
    s.chk_tampil->setChecked(false);
    s.chk_tampil->blockSignals(false);
    s.Button5Click();
    // Asserted so that the colour check below reads A001's row rather than another ticket's.
    ASSERT_EQ(s.ZQuery1->value(0, QStringLiteral("kode")), QStringLiteral("A001"));
    EXPECT_EQ(s.VolgaDBGrid1->datasetModel()->cellStyle(0, 0).background, QColor(255, 45, 45));
}

TEST_F(CloudScreen, ServicePoints90And89ListAndNameTheUnit01) {
    // Point 90 is listed for queues, and units has both 90 and 1, so the editions can differ in
    // which units row names the point.
    db.exec(QStringLiteral("insert into units_antrian (id, unit, aktif) values (90,'Poli Lansia',1)"));
    db.exec(QStringLiteral(
        "insert into units (id, unit, aktif) values (1,'Poli Umum Satu',1),(90,'Poli Lansia',1)"));
    struct Case {
        Deliverable deliverable;
        QString kind, unit;
    };
    const Case cases[] = {
        {kBase, "90", "Poli Lansia"}, {kCloud, "01", "Poli Umum Satu"}, {kPlain, "01", "Poli Umum Satu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        TFLayarClient& s = *makeApp(c.deliverable).FLayarClient;
        s.lbl_date = today;
        s.ComboBox1->addItem(QStringLiteral("Poli Lansia"));
        s.ComboBox1->setCurrentText(QStringLiteral("Poli Lansia"));
        s.ComboBox1Select();
        EXPECT_EQ(s.Edit1->text(), QStringLiteral("90"));
        // The base keeps the chosen "90" as the kind; the cloud and plain editions show "01"
        // instead.
        EXPECT_EQ(s.EDLoket->text(), c.kind);
        EXPECT_EQ(s.Edit4, c.unit);
        // In every edition the choice is saved as "90" under [Poli] antrian, whatever kind is
        // shown.
        EXPECT_EQ(settings().read(QStringLiteral("Poli"), QStringLiteral("antrian")), QStringLiteral("90"));
        // Remapping "89": the base case has kind "90" and so expects "89" unchanged, while the
        // other editions expect their "01".
        EXPECT_EQ(core::remapServicePoint(QStringLiteral("89"), core::traitsOf(c.deliverable)).kind,
                  c.kind == QStringLiteral("90") ? QStringLiteral("89") : c.kind);
    }
}

TEST_F(CloudScreen, DeskNameComesFromUnitsSoAnotherNameFindsNoRows) {
    // The desk point's units row gets a new name, while the fixture's queue rows stay under
    // "Pendaftaran".
    db.exec(QStringLiteral("update units set unit='Loket Daftar' where id=99"));
    TFLayarClient& s = atDesk(QStringLiteral("1"), kCloud);
    // Button10Click fills Edit4 from the units row, so the screen takes the new name.
    s.Button10Click();
    EXPECT_EQ(s.Edit4, QStringLiteral("Loket Daftar"));
    s.Button5Click();
    // The list filters on that name, which no queue row carries, so it comes back empty.
    EXPECT_TRUE(codes(*s.ZQuery5).isEmpty());
}

TEST_F(CloudScreen, WithoutTheRunKeyTheCallButtonStaysOffButThePopupCalls) {
    // The file only has to exist in the work path before the screen starts; it is closed empty.
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // Only a named service point with id 12 is configured; the [RUN] section is left unwritten.
    settings().write(QStringLiteral("Poli"), QStringLiteral("Nama"), QStringLiteral("Poli Umum"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("id"), QStringLiteral("12"));
    settings().write(QStringLiteral("Poli"), QStringLiteral("unitantrian"), QStringLiteral("Poli Umum"));
    makeApp(kPlain);
    TFLayarClient& s = *app->FLayarClient;
    // Runs the start-up that showing the screen would run.
    s.runShowHandler();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_FALSE(s.CBRun->isChecked());
    // No [Tampil] section: only the entries called at the registration desk.
    EXPECT_TRUE(s.chk_tampil->isChecked());
    // With no [Tampil] section, start-up writes Semua=Tidak.
    EXPECT_EQ(settings().read(QStringLiteral("Tampil"), QStringLiteral("Semua")), QStringLiteral("Tidak"));
    EXPECT_FALSE(s.BitUlang->isEnabled());
    EXPECT_TRUE(s.BitPanggil->isHidden());

    // Makes A001 with number 1 the current ticket, so the popup's Panggil has a ticket to call.
    current(s, QStringLiteral("A001"), QStringLiteral("1"));
    s.Ulang1Click();
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 1);
}

TEST_F(CloudScreen, RunKeyEnablesTheCallButtonOnlyForAChosenServicePoint) {
    QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    struct Case {
        const char* run;
        const char* pointId;
        bool enabled;
        QStringList messages;
    };
    // The comparison is case-sensitive: "ya" leaves the button off. With "Ya" and point id "0",
    // start-up warns and the button stays off.
    const Case cases[] = {
        {"Ya", "12", true, {}},
        {"ya", "12", false, {}},
        {"Ya", "0", false, {"Isi Data dengan benar pada kolom Pilihan Poli !!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.run) + "/" + c.pointId);
        settings().write(QStringLiteral("RUN"), QStringLiteral("AKTIF"), QString::fromLatin1(c.run));
        settings().write(QStringLiteral("Poli"), QStringLiteral("id"), QString::fromLatin1(c.pointId));
        settings().write(QStringLiteral("SERVER"), QStringLiteral("IPSERVER"), QStringLiteral("10.0.0.5"));
        // A fresh app is made for each case, and dialogs are cleared after it is built, so only
        // start-up messages are compared.
        makeApp(kPlain);
        dialogs.clear();
        app->FLayarClient->runShowHandler();
        EXPECT_EQ(app->FLayarClient->BitUlang->isEnabled(), c.enabled);
        EXPECT_EQ(dialogs.texts(), c.messages);
    }
}

TEST_F(CloudScreen, NoGridCallsOnDoubleClick) {
    TFLayarClient& s = atClinic(QStringLiteral("1"), kCloud);
    s.Button5Click();
    ASSERT_GT(s.ZQuery1->recordCount(), 0);
    emit s.VolgaDBGrid1->doubleClicked(s.VolgaDBGrid1->model()->index(0, 1));
    // A double click on a clinic row writes no call row.
    EXPECT_EQ(count(QStringLiteral("finger_loket")), 0);
}

// The call of the plain clients next to the base: no display number, the
// board row found by its text without staff, and only a waiting row marked.
TEST_F(CloudScreen, CallWritesNoDisplayNumberAndFindsTheBoardRowByItsText) {
    struct Case {
        Deliverable deliverable;
        QString clinicRow; // status|kasir|obat|poli|flag_panggil after calling a row called before
        // The tv column of the call row: "4" in the base, empty in the cloud and plain editions.
        QString tv;
        // Display rows 2 and 9: the base writes to the counter's row, the others to the row whose
        // text begins with the point's name.
        QString byCounter, byText;
    };
    const Case cases[] = {
        {kBase, "sudah|sudah|sudah|Poli Umum|", "4", "A001|Poli Umum - Ani|dr. Sari|Dokter", "|Poli Umum||"},
        {kCloud, "Sudah|Belum|Belum|Poli Umum|", "", "|Loket 12||", "A001|Poli Umum - Ani||"},
        {kPlain, "Sudah|Belum|Belum|Poli Umum|", "", "|Loket 12||", "A001|Poli Umum - Ani||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        // The queue is rebuilt each iteration, so no case sees the writes of the one before it.
        fillQueue();
        // A001 has already been served at the clinic, so the call below calls a ticket that was
        // called before.
        db.exec(
            QStringLiteral("update finger_unit set status='Sudah' where UnitID='Poli Umum' and kode='A001' "
                           "and TanggalFingger=curdate()"));
        TFLayarClient& s = atClinic(QStringLiteral("1"), c.deliverable);
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        s.BitUlangClick();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        // The base marks status, kasir and obat in lowercase "sudah"; the other editions leave
        // kasir and obat as "Belum".
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today), c.clinicRow);
        // Exactly one call row is written, with code A001 and the edition's tv value.
        EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', kode, ifnull(tv,'')) from finger_loket")),
                  QStringList{QStringLiteral("A001|") + c.tv});
        EXPECT_EQ(display(QStringLiteral("id=2")), c.byCounter);
        EXPECT_EQ(display(QStringLiteral("id=9")), c.byText);
        EXPECT_FALSE(QFile::exists(workPath(QStringLiteral("q.txt"))));
    }
}

TEST_F(CloudScreen, PharmacyCallCopiesTheUnitRowOfTheNumberWithoutATrace) {
    TFLayarClient& s = start(kCloud, QStringLiteral("97"), QStringLiteral("97"), QStringLiteral("Obat"),
                             QStringLiteral("Obat"), QStringLiteral("0"));
    // A board row with no unit id whose text begins with "Obat", which the call has to find by its
    // text.
    db.exec(QStringLiteral("insert into arduino (id, loket, id_unit) values (20,'Obat lama','')"));
    // Current ticket A002, number 4, patient Budi.
    current(s, QStringLiteral("A002"), QStringLiteral("4"), QStringLiteral("Budi"));
    s.BitUlangClick();
    // The call row copies the unit's queue row, with number 4 and unit Obat.
    EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', kode, NoUrut, unit) from finger_loket")),
              QStringList{QStringLiteral("A002|4|Obat")});
    EXPECT_FALSE(QFile::exists(workPath(QStringLiteral("panggilobat.txt"))));
    // Before the first service-point choice the board shows the point's name,
    // so the rows beginning with it change.
    EXPECT_EQ(display(QStringLiteral("id=20")), QStringLiteral("A002|Obat - Budi||"));
}

TEST_F(CloudScreen, SkipIsTheSameAsTheBase) {
    // Only the base and cloud editions are checked here.
    for (const Deliverable d : {kBase, kCloud}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        fillQueue();
        TFLayarClient& s = atDesk(QStringLiteral("1"), d);
        current(s, QStringLiteral("A001"), QStringLiteral("3"));
        s.lewat1Click();
        // Skipping at the desk marks status, kasir and obat as "sudah", and no call row is
        // written.
        EXPECT_EQ(rowOf(QStringLiteral("Pendaftaran"), QStringLiteral("A001"), today),
                  QStringLiteral("sudah|sudah|sudah|Poli Umum|"));
        EXPECT_EQ(count(QStringLiteral("finger_loket")), 0);
        // After the skip, the next waiting ticket, A002, becomes current.
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    }
}

// The absence mark of the plain clients sets "Tidak Ada" by the kind of the
// service point and writes none of the base's attendance columns.
TEST_F(CloudScreen, AbsenceMarkUpdatesTheTicketsRowsByServicePoint) {
    struct Case {
        Deliverable deliverable;
        QString kind, unit;
        QString code, nourut, label8;
        QStringList rows; // UnitID:status|kasir|obat|poli|flag_panggil|flag_batal, desk first
    };
    // In the base, the mark sets flag_panggil 2 and flag_batal 1 and keeps "Belum". At the desk
    // (99), the plain edition marks the code in Label8, so A001 changes while A002 is displayed.
    // At pharmacy (97), only the Obat row changes.
    const Case cases[] = {
        {kBase,
         "12",
         "Poli Umum",
         "A001",
         "1",
         "Label8",
         {"Pendaftaran:Belum|Belum|Belum|Poli Umum|2|1", "Poli Umum:Belum|Belum|Belum|Poli Umum|2|1",
          "Obat:Belum|Belum|Belum|Poli Umum|2|1", "Kasir:Belum|Belum|Belum|Poli Umum|2|1"}},
        {kCloud,
         "12",
         "Poli Umum",
         "A001",
         "1",
         "Label8",
         {"Pendaftaran:tidak ada|Belum|Belum|tidak ada||", "Poli Umum:tidak ada|Belum|Belum|tidak ada||",
          "Obat:tidak ada|Belum|Belum|tidak ada||", "Kasir:tidak ada|Belum|Belum|tidak ada||"}},
        {kPlain,
         "99",
         "Pendaftaran",
         "A002",
         "3",
         "A001",
         {"Pendaftaran:tidak ada|Belum|Belum|tidak ada||", "Poli Umum:tidak ada|Belum|Belum|tidak ada||",
          "Obat:tidak ada|Belum|Belum|tidak ada||", "Kasir:tidak ada|Belum|Belum|tidak ada||"}},
        {kPlain,
         "97",
         "Obat",
         "A001",
         "3",
         "Label8",
         {"Pendaftaran:Belum|Belum|Belum|Poli Umum||", "Poli Umum:Belum|Belum|Belum|Poli Umum||",
          "Obat:Belum|Belum|belum|tidak ada||", "Kasir:Belum|Belum|Belum|Poli Umum||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + c.kind).toStdString());
        fillQueue();
        // Kind and counter both take the case's kind, and both unit arguments take its unit.
        TFLayarClient& s = start(c.deliverable, c.kind, c.kind, c.unit, c.unit, QStringLiteral("1"));
        s.DisplayNomor->setText(c.code);
        s.EDPilihNo = c.nourut;
        s.lbl_nourut = c.nourut;
        // Label8 holds "Label8" in most cases and A001 in the plain desk case; that one case shows
        // which code the mark reads.
        s.Label8 = c.label8;
        s.idakAda1Click();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        // Lists A001's rows for today in id order, desk first, as
        // UnitID:status|kasir|obat|poli|flag_panggil|flag_batal.
        EXPECT_EQ(
            db.rows(QStringLiteral("select concat(UnitID, ':', concat_ws('|', status, kasir, obat, poli, "
                                   "ifnull(flag_panggil,''), ifnull(flag_batal,''))) from finger_unit "
                                   "where kode='A001' and TanggalFingger='%1' order by id")
                        .arg(today)),
            c.rows);
        // Yesterday's rows of the same code stay as they were.
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), yesterday),
                  QStringLiteral("Belum|Belum|Belum|Poli Umum|"));
    }
}

TEST_F(CloudScreen, CetakResepRunsTheRegistrationSheetCommand) {
    TFLayarClient& s = atDesk(QStringLiteral("1"), kCloud);
    // With no patient index, the command stops at its empty-index message.
    s.lbl_NoIndexPasien.clear();
    // Queues the Cancel answer for that message box.
    dialogs.answers.push_back(platform::mrCancel);
    s.RzBitBtn3->click();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("No Index Pasien Kosong,\r\nSilahkan di Isi Terlebih Dahulu")});
    EXPECT_NE(s.Lbl_tanggal, QStringLiteral("Lbl_tanggal")); // the server date was read first
}

} // namespace

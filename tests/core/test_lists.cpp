/*
 * Tests how the queue screen builds its lists, checking which grid shows, which codes it lists,
 * the statement that ran, the popup items, row colours and search. The fixture seeds one working
 * day of finger_unit rows for two clinics, the desk, the pharmacy and the cashier, plus rows of
 * the day before and absent rows. Each screen test calls screen() first, to build the app for an
 * edition and pin the date label, and then list(), which puts a kind id in EDLoket and runs
 * Button5Click. The pure rules behind the screen (popupVisibility, rowStyle, statusField,
 * colorFromBgr, dayCondition, escapeLikeWildcards) are also tested directly, with no screen.
 */
#include "core/App.h"
#include "core/QueueLists.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "forms/uMasukNamaPasien.h"
#include "forms/uRujuk.h"
#include "forms/udbgrid.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <array>

using core::Deliverable;
using core::GridKind;

namespace {

// The working day of every list. The row stamped '2024-05-02 08:30:00' must still count as this
// day, while the '2024-05-01' rows must stay out.
const QString kDay = QStringLiteral("2024-05-02");

// Collects the kode column of every record in record order, so comparisons also check the sort
// order. An empty query gives an empty list.
QStringList codesOf(const platform::Query& q) {
    QStringList out;
    for (int i = 0; i < q.recordCount(); ++i)
        out << q.value(i, QStringLiteral("kode"));
    return out;
}

// Sends the press and the release straight to the widget with sendEvent, so the events arrive
// synchronously and do not depend on focus. The carriage-return text matches what a real Return
// key carries.
void pressEnter(QWidget* w, Qt::Key key = Qt::Key_Return) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &up);
}

// A file that cannot be opened reads as an empty string, so a missing trace never equals a
// statement followed by "\r\n".
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A small health centre day: a clinic (5), a second clinic (6), the desk,
// the pharmacy and the cashier, with rows of the day before and absent rows.
class QueueListsTest : public testing_support::AppFixture {
protected:
    // Each unit has a numeric id. Id 91, for absent patients, exists only in units_antrian and not
    // in units.
    void SetUp() override {
        db.exec(QStringLiteral(
            "insert into units_antrian(id,unit,aktif) values (5,'Poli Umum',1),(6,'Poli Gigi',1),"
            "(99,'Pendaftaran',1),(97,'Obat',1),(98,'Kasir',1),(91,'Pasien Tidak Hadir',1)"));
        db.exec(QStringLiteral("insert into units(id,unit,aktif) values (5,'Poli Umum',1),(6,'Poli Gigi',1),"
                               "(99,'Pendaftaran',1),(97,'Obat',1),(98,'Kasir',1)"));
        // One village and one patient, P1, so the base edition's joins can supply the birth date
        // and address of ANI.
        db.exec(QStringLiteral("insert into villages(id,desa) values (1,'Sukamaju')"));
        db.exec(QStringLiteral("insert into patients(id,nama,alamat,tgl_lahir,village_id) values "
                               "('P1','ANI','Jl. Mawar','1954-01-01',1)"));
        // Only P1 has a visit on the working day. The base pharmacy list needs such a visit, so
        // only A001 qualifies there, while A002's visit is of the day before.
        db.exec(QStringLiteral("insert into visits(id,patient_id,tanggal) values (1,'P1','2024-05-02'),"
                               "(2,'P2','2024-05-01')"));
        db.exec(QStringLiteral("insert into recipes(visit_id) values (1)"));
        // Clinic 5 holds A002 and the timed A004 (both Belum), served A001, absent A003 ('Tidak
        // Ada' in poli) and A009 of the day before, which gives the expected order A002, A004,
        // A001. A004 also carries the 'Ya-alergi' flag, an empty umur and a doubled quote that
        // stores O'NEIL. Only the desk rows fill kode_poli. B006 is a desk row whose poli_rujukan
        // names the second clinic.
        db.exec(QStringLiteral(
            "insert into "
            "finger_unit(TanggalFingger,UnitID,poli_rujukan,poli,kode,NoUrut,NoPasien,NamaPasien,umur,"
            "status,kode_poli,flag) values "
            "('2024-05-02','Poli Umum','Poli Umum','Sudah','A002',2,'P2','BUDI','30','Belum','',''),"
            "('2024-05-02','Poli Umum','Poli Umum','Poli Umum','A001',1,'P1','ANI','70','Sudah','',''),"
            "('2024-05-02','Poli Umum','Poli Umum','Tidak Ada','A003',3,'P3','CICI','5','Belum','',''),"
            "('2024-05-01','Poli Umum','Poli Umum','Sudah','A009',9,'P9','DODI','40','Belum','',''),"
            "('2024-05-02 08:30:00','Poli Umum','Poli Umum','Poli "
            "Umum','A004',4,'P4','O''NEIL','','Belum','',"
            "'Ya-alergi'),"
            "('2024-05-02','Poli Gigi','Poli Gigi','Poli Gigi','B005',5,'P5','EKO','50','Sudah','',''),"
            "('2024-05-02','Pendaftaran','Pendaftaran','Poli "
            "Umum','A001',1,'P1','ANI','70','Sudah','A001',''),"
            "('2024-05-02','Pendaftaran','Pendaftaran','Sudah','A002',2,'P2','BUDI','30','Belum','A002',''),"
            "('2024-05-02','Pendaftaran','Pendaftaran','Tidak "
            "Ada','A003',3,'P3','CICI','5','Belum','A003',''),"
            "('2024-05-02','Pendaftaran','Poli Gigi','Tidak "
            "Ada','B006',6,'P6','FANI','20','Belum','B006',''),"
            "('2024-05-01','Pendaftaran','Pendaftaran','Poli "
            "Umum','A009',9,'P9','DODI','40','Belum','A009',''),"
            "('2024-05-02','Obat','Obat','Poli Umum','A001',1,'P1','ANI','70','Sudah','',''),"
            "('2024-05-02','Obat','Obat','Sudah','A002',2,'P2','BUDI','30','Sudah','',''),"
            "('2024-05-02','Obat','Obat','Poli Umum','A004',4,'P4','O''NEIL','','Belum','',''),"
            "('2024-05-02','Kasir','Kasir','Poli Umum','A001',1,'P1','ANI','70','Sudah','',''),"
            "('2024-05-02','Kasir','Kasir','Sudah','A002',2,'P2','BUDI','30','Belum','',''),"
            "('2024-05-01','Kasir','Kasir','Poli Umum','A009',9,'P9','DODI','40','Sudah','','')"));
    }

    // Pins lbl_date to kDay so every statement filters on the seeded day rather than on the clock.
    TFLayarClient& screen(Deliverable d = Deliverable::TandroReg_u3_2024) {
        makeApp(d);
        TFLayarClient& s = *app->FLayarClient;
        s.lbl_date = kDay;
        return s;
    }

    // Builds the list of a kind id the way the screen's list operation does.
    void list(TFLayarClient& s, const QString& kind) {
        s.EDLoket->setText(kind);
        s.Button5Click();
    }

    // Reads a value back from the settings file the app writes, to check that a filter choice was
    // persisted.
    QString setting(const QString& section, const QString& key) {
        return core::AppSettings(settingsPath()).read(section, key);
    }
};

// Table of kind id, edition and filter state against the expected codes in order. The why text
// becomes the trace of a failing case.
TEST_F(QueueListsTest, EachKindListsTheRowsOfItsServicePointAndDay) {
    struct Case {
        Deliverable edition;
        QString kind;
        bool onlyCalled;
        QStringList codes;
        const char* why;
    };
    const Deliverable base = Deliverable::TandroReg_u3_2024;
    const Deliverable r2023 = Deliverable::TandroReg_2023;
    const std::vector<Case> cases = {
        {base,
         "5",
         false,
         {"A002", "A004", "A001"},
         "waiting first; other day, other clinic, absent left out"},
        {base, "5", true, {"A002"}, "only entries called at the registration desk"},
        {base, "6", false, {"B005"}, "the second clinic"},
        {base, "99", false, {"A002", "A001"}, "desk rows of the day without absent ones"},
        {base, "91", false, {"A003"}, "absent desk rows listed under the desk"},
        {base, "97", false, {"A001"}, "served pharmacy rows with a visit of the day"},
        {base, "98", false, {"A001"}, "served cashier rows of the day"},
        {base, "12", false, {}, "an id with no unit lists nothing"},
        {r2023, "5", false, {"A002", "A004", "A001"}, "clinic list joins units"},
        {r2023, "91", false, {"A003", "B006"}, "absent rows found by unit id"},
        {r2023, "97", false, {"A001", "A002"}, "pharmacy without the visit condition"},
        {r2023, "98", false, {"A001"}, "cashier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TFLayarClient& s = screen(c.edition);
        // Signals are blocked so that setting the box does not build a list by itself. The list is
        // then built exactly once, by list().
        s.chk_tampil->blockSignals(true);
        s.chk_tampil->setChecked(c.onlyCalled);
        s.chk_tampil->blockSignals(false);
        list(s, c.kind);
        // Starts at the first grid in case none is visible, as for an id with no unit, then ends
        // on the last grid that is not hidden.
        platform::DataGrid* grid = s.VolgaDBGrid1;
        for (platform::DataGrid* g : {s.VolgaDBGrid1, s.VolgaDBGrid2, s.VolgaDBGrid3,
                                      static_cast<platform::DataGrid*>(s.dbgrdVolgaDBGrid4)})
            if (!g->isHidden())
                grid = g;
        EXPECT_EQ(codesOf(*grid->dataset()), c.codes);
        const QString statement = grid->dataset()->lastStatement();
        // The whole statement is lowercased before it runs, so it must equal its own lower-case
        // form.
        EXPECT_EQ(statement, statement.toLower());
        EXPECT_TRUE(statement.contains(QStringLiteral("finger_unit.tanggalfingger like \"2024-05-02%\"")));
        // Only the base edition joins patients and selects tgl_lahir, which matches its two extra
        // grid columns.
        EXPECT_EQ(statement.contains(QStringLiteral("tgl_lahir")), c.edition == base);
    }
}

TEST_F(QueueListsTest, ExactlyOneGridShowsAndThePopupFollowsTheKind) {
    TFLayarClient& s = screen();
    // Each kind id is paired with the index of the single grid it should show: the clinic 0, the
    // desk and the absent list 1, the pharmacy 2 and the cashier 3.
    const std::vector<std::pair<QString, int>> kinds = {{"5", 0}, {"99", 1}, {"91", 1}, {"97", 2}, {"98", 3}};
    const std::vector<std::array<bool, 4>> expected = {
        // lewat1, RujukInternal1, CetakResepIsi1, RzBitBtn3
        {false, true, true, true},   {true, false, false, true},   {true, false, false, true},
        {false, false, true, false}, {false, false, false, false},
    };
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].first.toStdString());
        list(s, kinds[i].first);
        const std::vector<platform::DataGrid*> grids = {s.VolgaDBGrid1, s.VolgaDBGrid2, s.VolgaDBGrid3,
                                                        s.dbgrdVolgaDBGrid4};
        // Every grid except the chosen one must be hidden, so exactly one grid is visible for each
        // kind.
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(grids[size_t(g)]->isHidden(), g != kinds[i].second) << g;
        EXPECT_EQ(s.lewat1->isVisible(), expected[i][0]);
        EXPECT_EQ(s.RujukInternal1->isVisible(), expected[i][1]);
        EXPECT_EQ(s.CetakResepIsi1->isVisible(), expected[i][2]);
        EXPECT_EQ(s.RzBitBtn3->isEnabled(), expected[i][3]);
        // These two items hold the same state for every kind.
        EXPECT_TRUE(s.Ulang1->isVisible());
        EXPECT_FALSE(s.CetakTracer1->isVisible());
    }
}

// The cashier grid draws two action images in column 0, headed "Aksi", 55 pixels wide with rows 32
// high. It keeps its row header and has no custom popup. The other three grids hide the row header
// and open the popup through CustomContextMenu.
TEST_F(QueueListsTest, CashierGridCarriesTheActionButtonsAndTheOthersThePopup) {
    TFLayarClient& s = screen();
    list(s, "98");
    TDBGrid& g = *s.dbgrdVolgaDBGrid4;
    EXPECT_EQ(g.ActionColumn, 0);
    EXPECT_EQ(g.columnWidth(0), 55);
    EXPECT_EQ(g.verticalHeader()->defaultSectionSize(), 32);
    EXPECT_FALSE(g.FirstActionImage.isNull());
    EXPECT_FALSE(g.SecondActionImage.isNull());
    EXPECT_TRUE(bool(g.OnActionClick));
    EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Aksi"));
    EXPECT_FALSE(g.verticalHeader()->isHidden());
    EXPECT_NE(g.contextMenuPolicy(), Qt::CustomContextMenu);
    for (platform::DataGrid* other : {s.VolgaDBGrid1, s.VolgaDBGrid2, s.VolgaDBGrid3}) {
        EXPECT_TRUE(other->verticalHeader()->isHidden());
        EXPECT_EQ(other->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    // The year-2023 lists have no birth date and address columns.
    EXPECT_EQ(s.VolgaDBGrid1->model()->columnCount(), 12);
    // Calling screen() again builds a fresh 2023 app, so s is not used after this line.
    EXPECT_EQ(screen(Deliverable::TandroReg_2023).VolgaDBGrid1->model()->columnCount(), 10);
}

TEST_F(QueueListsTest, PopupTableKeepsTidakKhususWhileTheClinicFilterIsOn) {
    // Returns 1 or 0 when popupVisibility names the item, and -1 when it leaves the item alone.
    // For example, the clinic grid with the filter on omits idakKhusus1, so that item keeps
    // whatever state it had.
    const auto visible = [](GridKind g, bool filter, const QString& item) -> int {
        for (const auto& [name, shown] : core::popupVisibility(g, filter))
            if (name == item)
                return shown ? 1 : 0;
        return -1; // left as it is
    };
    EXPECT_EQ(visible(GridKind::Clinic, false, "idakKhusus1"), 1);
    EXPECT_EQ(visible(GridKind::Clinic, true, "idakKhusus1"), -1);
    EXPECT_EQ(visible(GridKind::Registration, true, "idakKhusus1"), 1);
    // The pharmacy names idakKhusus1 and hides it.
    EXPECT_EQ(visible(GridKind::Pharmacy, false, "idakKhusus1"), 0);
    EXPECT_EQ(visible(GridKind::Clinic, false, "Hadir"), -1);
    EXPECT_EQ(visible(GridKind::Registration, false, "CariPasien1"), 1);
    EXPECT_EQ(visible(GridKind::Cashier, false, "Keluar1"), 1);
}

TEST_F(QueueListsTest, RegistrationButtonsFollowTheListInTheEditionsThatShowThem) {
    // In both editions RzBitBtn6 and RzBitBtn7 are enabled on the desk list (99) and disabled on
    // the clinic list (5). The absent list (91) re-enables RzBitBtn7.
    for (const Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        TFLayarClient& s = screen(d);
        list(s, "99");
        EXPECT_TRUE(s.RzBitBtn6->isEnabled());
        EXPECT_TRUE(s.RzBitBtn7->isEnabled());
        list(s, "5");
        EXPECT_FALSE(s.RzBitBtn6->isEnabled());
        EXPECT_FALSE(s.RzBitBtn7->isEnabled());
        list(s, "91");
        EXPECT_TRUE(s.RzBitBtn7->isEnabled());
    }
    TFLayarClient& s = screen(Deliverable::TandroReg_u3_2024);
    list(s, "5");
    // The base edition never touches RzBitBtn6, so it keeps its initial enabled state after a
    // clinic list.
    EXPECT_TRUE(s.RzBitBtn6->isEnabled()); // hidden in the base and left alone
}

TEST_F(QueueListsTest, FilterButtonsRebuildTheClinicListAndRememberTheChoice) {
    TFLayarClient& s = screen();
    s.EDLoket->setText("5");
    s.RzRadioButton2->setChecked(true); // unchecked box: no state change, no rebuild
    // An inactive ZQuery1 proves that no list was built.
    EXPECT_FALSE(s.ZQuery1->active());
    // Checking RzRadioButton1 checks chk_tampil, relabels it "Tidak Semua", stores "Tidak" under
    // Tampil/Semua and rebuilds the clinic list with only the called ticket A002.
    s.RzRadioButton1->setChecked(true);
    EXPECT_TRUE(s.chk_tampil->isChecked());
    EXPECT_EQ(s.chk_tampil->text(), QStringLiteral("Tidak Semua"));
    EXPECT_EQ(setting("Tampil", "Semua"), QStringLiteral("Tidak"));
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A002"});

    // The connection's statement counter shows whether any statement ran between two points.
    const int before = app->connection().statementCount();
    s.RzRadioButton1Click(); // already checked: nothing runs
    EXPECT_EQ(app->connection().statementCount(), before);

    // The other button reverses every step: the label becomes "Semua", the stored value "Ya", and
    // all three waiting and served codes come back.
    s.RzRadioButton2->setChecked(true);
    EXPECT_EQ(s.chk_tampil->text(), QStringLiteral("Semua"));
    EXPECT_EQ(setting("Tampil", "Semua"), QStringLiteral("Ya"));
    EXPECT_EQ(codesOf(*s.ZQuery1), (QStringList{"A002", "A004", "A001"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(QueueListsTest, TheYear2023EditionTracesTheClinicStatementBeforeItRuns) {
    // The 2023 edition shows the check box itself and hides the radio buttons.
    TFLayarClient& s = screen(Deliverable::TandroReg_2023);
    EXPECT_FALSE(s.chk_tampil->isHidden());
    EXPECT_TRUE(s.RzRadioButton1->isHidden());
    list(s, "5");
    // The trace file holds the exact statement plus CRLF, and it is written before the statement
    // runs. The unchecked box traces to poli.txt and the checked box to tidakpoli.txt.
    EXPECT_EQ(readFile(workPath("poli.txt")), s.ZQuery1->lastStatement() + "\r\n");
    EXPECT_TRUE(
        s.ZQuery1->lastStatement().contains("inner join  units on units.unit = finger_unit.poli_rujukan"));
    s.chk_tampil->setChecked(true); // the visible box rebuilds at once
    EXPECT_EQ(readFile(workPath("tidakpoli.txt")), s.ZQuery1->lastStatement() + "\r\n");
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A002"});

    // A failing statement is traced, reported, and the grid keeps its rows.
    QFile::remove(workPath("poli.txt"));
    // The SQL text of the last successful list is kept to show that a failed rebuild does not
    // replace it.
    const QString kept = s.ZQuery1->sql();
    // Renaming the table makes the next clinic statement fail on the server.
    db.exec("rename table finger_unit to finger_unit_gone");
    s.chk_tampil->setChecked(false);
    // A fresh trace file containing the statement shows that the trace is written even though the
    // statement then fails.
    EXPECT_TRUE(readFile(workPath("poli.txt")).contains("finger_unit.poli_rujukan"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("finger_unit"));
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A002"});
    EXPECT_EQ(s.ZQuery1->sql(), kept);
    // Button7Click does not turn the failure into a message: the DatabaseError reaches the caller,
    // and the grid still keeps its rows.
    EXPECT_THROW(s.Button7Click(), platform::DatabaseError);
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A002"});

    // The base edition keeps no trace.
    db.exec("rename table finger_unit_gone to finger_unit");
    QFile::remove(workPath("poli.txt"));
    // After the table is restored, a base-edition clinic list must leave no poli.txt behind.
    list(screen(), "5");
    EXPECT_FALSE(QFile::exists(workPath("poli.txt")));
}

TEST_F(QueueListsTest, OnlyAWaitingFirstRowBecomesTheCurrentTicket) {
    TFLayarClient& s = screen();
    // Placeholder values that the first-row rule must overwrite.
    s.DisplayNomor->setText("X");
    s.EDPilihNo = "0";
    list(s, "5");
    // The first clinic row, A002, is still waiting (Belum), so its code and number 2 become the
    // current ticket.
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("2"));
    for (const QString kind : {"6", "97", "98"}) {
        SCOPED_TRACE(kind.toStdString());
        // Clinic 6's first row B005 is already served, and the pharmacy and cashier grids carry no
        // status in their first column, so the current ticket stays A002 and 2.
        list(s, kind); // served first row, or no status in the first column
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
        EXPECT_EQ(s.EDPilihNo, QStringLiteral("2"));
    }
    s.EDLoket->setText("91");
    s.Button7Click(); // rebuild and refresh of the absent list
    // On the absent list the first row, A003, becomes current.
    EXPECT_EQ(codesOf(*s.ZQuery5), QStringList{"A003"});
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A003"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("3"));
}

TEST_F(QueueListsTest, ClickingARowSelectsItAndFillsTheDialogs) {
    TFLayarClient& s = screen();
    s.Edit4 = "Poli Umum";
    list(s, "5");
    platform::DataGrid* g = s.VolgaDBGrid1;
    // Row 1 of the sorted clinic list is A004. The click copies its name, index and queue number
    // into the screen labels and into the referral form.
    emit g->clicked(g->model()->index(1, 2));
    EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("O'NEIL"));
    EXPECT_EQ(s.lbl_NoIndexPasien, QStringLiteral("P4"));
    EXPECT_EQ(s.lbl_nourut, QStringLiteral("4"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("4"));
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A004"));
    Tfrm_rujuk& r = *app->frm_rujuk;
    EXPECT_EQ(r.edt_noIndex->text(), QStringLiteral("P4"));
    EXPECT_EQ(r.edt_namapasien->text(), QStringLiteral("O'NEIL"));
    EXPECT_EQ(r.edt_noantrian->text(), QStringLiteral("A004"));
    // The originating clinic in the referral form comes from Edit4.
    EXPECT_EQ(r.edt_namapoliasal->text(), QStringLiteral("Poli Umum"));
    // Entering another column copies the row into the screen only.
    s.ZQuery1->moveTo(2);
    g->selectionModel()->setCurrentIndex(g->model()->index(2, 4), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    EXPECT_EQ(r.edt_noantrian->text(), QStringLiteral("A004"));

    list(s, "99");
    // A click on the desk grid puts the first desk code, A002, in Label8 and in both dialogs.
    // Entering a column after moving to A001 updates Label8 alone.
    emit s.VolgaDBGrid2->clicked(s.VolgaDBGrid2->model()->index(0, 0));
    EXPECT_EQ(s.Label8, QStringLiteral("A002"));
    EXPECT_EQ(app->frm_namapasien->lbl_kodeantrian, QStringLiteral("A002"));
    EXPECT_EQ(r.edt_noantrian->text(), QStringLiteral("A002"));
    s.ZQuery5->moveTo(1);
    s.VolgaDBGrid2ColEnter();
    EXPECT_EQ(s.Label8, QStringLiteral("A001"));
    EXPECT_EQ(app->frm_namapasien->lbl_kodeantrian, QStringLiteral("A002"));

    list(s, "98");
    // A click on the cashier grid fills lbl_poli from the row and makes A001 current.
    emit s.dbgrdVolgaDBGrid4->clicked(s.dbgrdVolgaDBGrid4->model()->index(0, 3));
    EXPECT_EQ(s.lbl_poli, QStringLiteral("Poli Umum"));
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(QueueListsTest, DoubleClickCallsTheRowEvenWhileTheCallButtonIsDisabled) {
    TFLayarClient& s = screen(Deliverable::TandroReg_2023);
    s.BitUlang->setEnabled(false);
    list(s, "5");
    platform::DataGrid* g = s.VolgaDBGrid1;
    emit g->clicked(g->model()->index(1, 0));
    // A double click on row 1 (A004) calls it even though BitUlang is disabled. RzPanel10 showing
    // A004 proves the call started.
    emit g->doubleClicked(g->model()->index(1, 0));
    EXPECT_EQ(s.RzPanel10->text(), QStringLiteral("A004")); // the call's first step
}

TEST_F(QueueListsTest, SearchFindsCodesAndNamesWithQuotesAndEmptyTextReloads) {
    TFLayarClient& s = screen();
    s.ComboBox1->addItem("Poli Umum");
    s.ComboBox1->setCurrentText("Poli Umum");
    list(s, "5");

    // The search box uppercases whatever is typed into it.
    s.edt_cari->setText("o'neil");
    EXPECT_EQ(s.edt_cari->text(), QStringLiteral("O'NEIL"));
    // Enter runs the search, which leaves only A004 in ZQuery1. The current ticket stays A002
    // because search results do not apply the first-row rule.
    pressEnter(s.edt_cari);
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A004"});
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002")); // no first-row rule

    // Quotes in the search text stay part of the value.
    s.edt_cari->setText("A\" or \"1\"=\"1");
    // An empty result shows that the whole text, quotes included, was compared as one value.
    s.btn_cari->click();
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{});
    // The box uppercases this to A001, so it finds that ticket.
    s.edt_cari->setText("a001");
    s.btn_cari->click();
    EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A001"});

    s.edt_cari->clear();
    // An empty search rebuilds the full list through the service-point choice. lbl_awal becoming
    // "1" shows that this path ran.
    s.btn_cari->click(); // full reload through the service-point choice
    EXPECT_EQ(s.lbl_awal, QStringLiteral("1"));
    EXPECT_EQ(codesOf(*s.ZQuery1), (QStringList{"A002", "A004", "A001"}));

    list(s, "99");
    s.edt_cari->setText("bud");
    s.btn_cari->click();
    // Each grid kind searches its own query: the desk searches ZQuery5 and the pharmacy ZQuery6.
    EXPECT_EQ(codesOf(*s.ZQuery5), QStringList{"A002"});
    list(s, "97");
    s.edt_cari->setText("ani");
    s.btn_cari->click();
    EXPECT_EQ(codesOf(*s.ZQuery6), QStringList{"A001"});

    // The absent list searches the clinic list of id 91; its own grid stays.
    list(s, "91");
    s.edt_cari->setText("cici");
    s.btn_cari->click();
    // The absent list's search runs the clinic statement for id 91, yet the absent grid (ZQuery5)
    // and its rows stay on screen.
    EXPECT_TRUE(s.ZQuery1->lastStatement().contains("units.id = \"91\""));
    EXPECT_EQ(codesOf(*s.ZQuery5), QStringList{"A003"});
    EXPECT_FALSE(s.VolgaDBGrid2->isHidden());
    EXPECT_TRUE(dialogs.messages.empty());
}

// On the shown screen a push button is the default one; Enter in the search
// box searches and never reaches that button.
TEST_F(QueueListsTest, EnterInTheSearchBoxSearchesAndGoesNoFurther) {
    TFLayarClient& s = screen();
    s.ComboBox1->addItem("Poli Umum");
    s.ComboBox1->setCurrentText("Poli Umum");
    // Showing the window makes a push button the default one, the button that the key could
    // otherwise reach.
    s.show(); // start-up stops at the missing notes file; the window stays
    list(s, "5");
    // Clears the messages produced at start-up, so the checks below see only what the keys
    // produce.
    dialogs.clear();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(int(key));
        // Both Return and Enter must search and leave the uppercased text in place.
        s.edt_cari->setText("budi");
        pressEnter(s.edt_cari, key);
        EXPECT_EQ(codesOf(*s.ZQuery1), QStringList{"A002"});
        EXPECT_EQ(s.edt_cari->text(), QStringLiteral("BUDI"));
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    // No form opening shows that the key never reached the default button.
    EXPECT_TRUE(dialogs.shownForms.isEmpty());
}

TEST_F(QueueListsTest, RowColoursUseEachGridsStatusColumnAndTheSettingsFormsLimits) {
    TFLayarClient& s = screen();
    // Settings-form limits: ages 0 to 5 count as children, and 59 or more as elderly.
    app->Form2->edt_min->setText("0");
    app->Form2->edt_max->setText("5");
    app->Form2->edt_lansia->setText("59");
    // Reads the background colour of column 1, which takes the colour of the whole row.
    const auto background = [](platform::DataGrid* g, int row) {
        return g->model()->data(g->model()->index(row, 1), Qt::BackgroundRole).value<QColor>();
    };
    list(s, "5");
    // A002 (age 30, waiting) has no colour. A004 is yellow from its 'Ya-alergi' flag. A001 is 70
    // but served, and the served orange wins over the elderly colour.
    EXPECT_EQ(background(s.VolgaDBGrid1, 0), QColor());             // 30, waiting
    EXPECT_EQ(background(s.VolgaDBGrid1, 1), QColor(255, 255, 0));  // special patient
    EXPECT_EQ(background(s.VolgaDBGrid1, 2), QColor(255, 128, 64)); // 70 and served: served wins
    EXPECT_TRUE(s.VolgaDBGrid1->model()
                    ->data(s.VolgaDBGrid1->model()->index(2, 0), Qt::FontRole)
                    .value<QFont>()
                    .bold());
    // The pharmacy grid takes its status from the obat column. The seed leaves it unset, so
    // 70-year-old A001 is still waiting and is coloured as elderly.
    list(s, "97"); // the pharmacy's status is obat, still waiting
    EXPECT_EQ(background(s.VolgaDBGrid3, 0), QColor(255, 255, 0));
    // A limit that is not a number switches off the elderly colour, and the colour is read from
    // the form each time a cell is drawn.
    app->Form2->edt_lansia->setText("enam puluh");
    EXPECT_EQ(background(s.VolgaDBGrid3, 0), QColor());
}

TEST(RowColours, RulesInTheirOrderPerGrid) {
    const QColor yellow(255, 255, 0), lime(0, 255, 0), orange(255, 128, 64), none;
    const QColor black(Qt::black);
    struct Case {
        GridKind grid;
        QString umur, status, flag;
        bool rows;
        core::AgeLimits limits;
        QColor background, foreground;
        bool bold;
    };
    // Standard limits as text: child minimum "0", child maximum "5" and elderly from "59".
    const core::AgeLimits std{"0", "5", "59"};
    // For the clinic, the order is the 'Ya' flag prefix, which is case-sensitive, then served
    // orange, then the age colours. At 59 a patient already counts as elderly. With rows false,
    // nothing is coloured except a TIDAK status. A limit that does not parse disables only its own
    // rule. At the desk, age comes before the flag and before served: 70 SUDAH is yellow and 3
    // BELUM Ya-x is lime.
    const std::vector<Case> cases = {
        {GridKind::Clinic, "70", "BELUM", "", true, std, yellow, black, true},
        {GridKind::Clinic, "59", "BELUM", "", true, std, yellow, black, true},
        {GridKind::Clinic, "3", "BELUM", "", true, std, lime, black, true},
        {GridKind::Clinic, "30", "BELUM", "", true, std, none, none, false},
        {GridKind::Clinic, "70", "SUDAH", "", true, std, orange, black, true},
        {GridKind::Clinic, "3", "SUDAH", "Ya-x", true, std, yellow, black, true},
        {GridKind::Clinic, "30", "BELUM", "Ya-x", true, std, yellow, none, true},
        {GridKind::Clinic, "30", "BELUM", "ya-x", true, std, none, none, false},
        {GridKind::Clinic, "70", "BELUM", "", false, std, none, none, false},
        {GridKind::Clinic, "", "SUDAH", "", true, std, orange, black, true},
        {GridKind::Clinic, "", "SUDAH", "", false, std, none, none, false},
        {GridKind::Clinic, "", "TIDAK", "", false, std, orange, black, true},
        {GridKind::Clinic, "", "BELUM", "Ya", true, std, yellow, none, true},
        {GridKind::Pharmacy, "3", "BELUM", "", true, {"0", "5", "x"}, lime, black, true},
        {GridKind::Cashier, "70", "BELUM", "", true, {"", "5", "6O"}, none, none, false},
        {GridKind::Cashier, "70", "SUDAH", "", true, {"a", "b", "c"}, orange, black, true},
        {GridKind::Clinic, "tua", "BELUM", "", true, std, none, none, false},
        {GridKind::Registration, "70", "SUDAH", "", true, std, yellow, black, true},
        {GridKind::Registration, "30", "SUDAH", "", true, std, orange, none, true},
        {GridKind::Registration, "3", "BELUM", "Ya-x", true, std, lime, black, true},
        {GridKind::Registration, "30", "SUDAH", "Ya-x", true, std, yellow, none, true},
        {GridKind::Registration, "", "SUDAH", "", true, std, orange, none, true},
        {GridKind::Registration, "", "TIDAK", "", true, std, orange, black, true},
        {GridKind::Registration, "", "TIDAK", "Ya", true, std, yellow, black, true},
        {GridKind::Registration, "", "TIDAK", "", false, std, none, none, false},
        {GridKind::Registration, "70", "SUDAH", "", true, {"0", "5", "x"}, orange, none, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The row values are passed in the order umur, status, flag.
        const platform::CellStyle st = core::rowStyle(c.grid, {c.umur, c.status, c.flag}, c.rows, c.limits);
        EXPECT_EQ(st.background, c.background);
        EXPECT_EQ(st.foreground, c.foreground);
        EXPECT_EQ(st.bold, c.bold);
    }
    EXPECT_EQ(core::statusField(GridKind::Pharmacy), QStringLiteral("obat"));
    EXPECT_EQ(core::statusField(GridKind::Cashier), QStringLiteral("kasir"));
    EXPECT_EQ(core::statusField(GridKind::Registration), QStringLiteral("statussidik"));
    // The lowest byte is red, the middle byte green and the top byte blue: 0x2D2DFF gives red
    // FF=255 and green and blue 2D=45.
    EXPECT_EQ(core::colorFromBgr(0x2D2DFF), QColor(255, 45, 45));
}

class DayConditionTest : public testing_support::AppFixture {};

// Compares dayCondition with a plain first-ten-characters compare for values with SQL wildcards,
// quotes, a backslash, an empty value and a short prefix. Both must select exactly the same rows.
TEST_F(DayConditionTest, SelectsExactlyTheRowsOfTheSubstringCompareAndEscapesItsValues) {
    makeApp();
    // 'd' has an extra character after the day and still matches by its first ten characters. 'e'
    // has a literal % in place of the dash, and an escaped apostrophe gives the value it's.
    db.exec(
        "insert into finger_unit(TanggalFingger,kode) values ('2024-05-02','a'),('2024-05-02 08:30:00','b'),"
        "('2024-05-01','c'),('2024-05-021','d'),('2024%05-02','e'),('it\\'s','f'),('','g')");
    platform::Connection& c = app->connection();
    for (const QString date : {"2024-05-02", "2024-05-0_", "2024-05-0%", "2024%05-02", "2024_05-02", "it's",
                               "", "2024-05", "%1", "a\\b\"c"}) {
        SCOPED_TRACE(date.toStdString());
        // Both statements are run lowercased through sqlLower, so the only difference between them
        // is the condition.
        const QString byDay =
            platform::sqlLower(c,
                               "select kode from finger_unit where " +
                                   core::dayCondition(c, "TanggalFingger", date) + " order by kode",
                               {});
        const QString bySubstring = platform::sqlLower(
            c, "select kode from finger_unit where substring(TanggalFingger,1,10) = \"%1\" order by kode",
            {date});
        EXPECT_EQ(db.rows(byDay), db.rows(bySubstring));
    }
    // With the original case kept, the day selects the date-only row, the timed row and the row
    // with the trailing extra character.
    EXPECT_EQ(db.rows(platform::sqlText(c,
                                        "select kode from finger_unit where " +
                                            core::dayCondition(c, "TanggalFingger", "2024-05-02") +
                                            " order by kode",
                                        {})),
              (QStringList{"a", "b", "d"}));
    // Escapes the backslash as well as both wildcards, so a literal % or _ in the value cannot
    // widen the like match.
    EXPECT_EQ(core::escapeLikeWildcards("a%b_c\\d"), QStringLiteral("a\\%b\\_c\\\\d"));
    // The returned condition is a template: each literal % is written as %% and the quote as \".
    // The like side also escapes the value's own % (to \\%%) before the trailing %% wildcard.
    EXPECT_EQ(core::dayCondition(c, "col", "x%\"y"),
              QStringLiteral("substring(col,1,10) = \"x%%\\\"y\" and col like \"x\\\\%%\\\"y%%\""));
}

} // namespace

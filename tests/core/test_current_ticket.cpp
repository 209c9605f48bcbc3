#include "core/call_fixture.h"
#include "forms/uKeteranganBiasa.h"
#include "forms/uMasukNamaPasien.h"
#include "forms/uRujuk.h"
#include "platform/ui/DataGrid.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <functional>

namespace {

using Screen = TFLayarClient;

// Real widget input on a list grid: mouse presses, context menus and keys.
QPoint cellCentre(const platform::DataGrid* g, int row) {
    return g->visualRect(g->model()->index(row, 1)).center();
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button) {
    const QPointF local(pos);
    QMouseEvent e(type, local, w->mapToGlobal(local), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void clickRow(platform::DataGrid* g, int row, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint pos = cellCentre(g, row);
    sendMouse(g->viewport(), QEvent::MouseButtonPress, pos, button);
    sendMouse(g->viewport(), QEvent::MouseButtonRelease, pos, button);
}

// A right click on a row and the context menu that follows it; the popup's
// item is then picked, if one is given.
void popupOnRow(Screen& s, platform::DataGrid* g, int row, QAction* item) {
    clickRow(g, row, Qt::RightButton);
    const QPoint pos = cellCentre(g, row);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, g->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(g->viewport(), &menu);
    if (item)
        item->trigger();
    s.PopupMenu1->hide();
}

// A right click on a row opens the popup, which stays open until an item is
// picked (or it is closed).
void openPopupOnRow(platform::DataGrid* g, int row) {
    clickRow(g, row, Qt::RightButton);
    const QPoint pos = cellCentre(g, row);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, g->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(g->viewport(), &menu);
}

void pressKey(QWidget* w, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

// Today's queue of the call fixture with patient ids on every row, a screen
// that has listed its service points, laid out with its list built.
class CurrentTicket : public call_testing::CallFixture {
protected:
    void SetUp() override {
        CallFixture::SetUp();
        db.exec(QStringLiteral("update finger_unit set NoPasien=concat('P-', kode)"));
    }

    Screen& open(Screen& s) {
        for (const char* point : {"Pendaftaran", "Poli Umum", "Poli Gigi"})
            s.ComboBox1->addItem(QString::fromLatin1(point));
        s.ComboBox1->setCurrentText(s.Edit4);
        // Laid out as on the desk, without the start-up that showing it runs.
        s.resize(1280, 900);
        s.layout()->activate();
        s.Button5Click();
        return s;
    }
    Screen& desk(core::Deliverable d = core::Deliverable::TandroReg_u3_2024) {
        return open(atDesk(QStringLiteral("1"), d));
    }
    Screen& clinic(core::Deliverable d = core::Deliverable::TandroReg_u3_2024) {
        return open(atClinic(QStringLiteral("1"), d));
    }

    QString logRows() {
        return db
            .rows(
                QStringLiteral("select concat_ws('|', nama, idpasien, kode) from finger_laporan order by id"))
            .join(u';');
    }
    // The row of a code in a list.
    static int rowOf(const platform::Query& q, const QString& code) {
        for (int row = 0; row < q.recordCount(); ++row)
            if (q.value(row, QStringLiteral("kode")) == code)
                return row;
        return -1;
    }
    QString calls(const QString& code) {
        return db.scalar(QStringLiteral("select count(*) from finger_loket where kode='%1'").arg(code));
    }
};

// The reload and a change of service point may move the current ticket to
// the first waiting row; the name and index the call writes then come from
// that row too, never from the row clicked before.
TEST_F(CurrentTicket, TheCallWritesTheNameAndIndexOfTheTicketItCalls) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> afterClick;
        QString board; // counter's display row: code|text
        QString log;
    };
    const Case cases[] = {
        {"the 40 s reload", [](Screen& s) { s.Timer1Timer(); }, "A001|Pendaftaran - ANI",
         "pendaftaran|p-a001|a001"},
        {"choosing a clinic",
         [](Screen& s) {
             s.ComboBox1->setCurrentText(QStringLiteral("Poli Umum"));
             s.ComboBox1Select();
         },
         "A001|Poli Umum - ANI", "poli umum|p-a001|a001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set NoPasien=concat('P-', kode)"));
        Screen& s = desk();
        clickRow(s.VolgaDBGrid2, 2);
        ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("B001"));
        ASSERT_EQ(s.lbl_NamaPasien, QStringLiteral("CITRA"));
        c.afterClick(s);
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
        EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("ANI"));
        EXPECT_EQ(s.lbl_NoIndexPasien, QStringLiteral("P-A001"));

        s.BitUlang->click();
        EXPECT_EQ(db.scalar(QStringLiteral(
                                "select concat_ws('|', noantrian, loket) from arduino where id_unit='%1'")
                                .arg(s.Edit1->text())),
                  c.board);
        EXPECT_EQ(logRows(), c.log);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    }
}

// The next-ticket step reads the code of the waiting ticket's number again;
// when that number's first row is another ticket, its name and index are
// not known, and none are shown rather than the waiting patient's.
TEST_F(CurrentTicket, TheNextTicketNeverPairsOneCodeWithAnotherPatient) {
    Screen& s = clinic();
    db.exec(QStringLiteral("update finger_unit set status='Sudah' where kode='A001' and UnitID='Poli Umum'"));
    s.Button6Click();
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
    EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("Budi"));
    EXPECT_EQ(s.lbl_NoIndexPasien, QStringLiteral("A002"));

    db.exec(QStringLiteral("update finger_unit set NoUrut=1 where kode='A002' and UnitID='Poli Umum'"));
    s.Button6Click();
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("1"));
    EXPECT_EQ(s.lbl_NamaPasien, QString());
    EXPECT_EQ(s.lbl_NoIndexPasien, QString());
}

// Whatever moves the highlight (any mouse button, the arrow keys), the
// dataset's record follows it, so the popup's commands and the column-enter
// copy act on the highlighted row.
TEST_F(CurrentTicket, ThePopupActsOnTheRowItWasOpenedOn) {
    struct Case {
        const char* what;
        QAction* Screen::*item;
        QString check;    // a value of B001's desk row after the command
        QString expected; // and A001's must not change
    };
    const Case cases[] = {
        {"Panggil", &Screen::Ulang1, "select count(*) from finger_loket where kode='%1'", "1"},
        {"Lewati", &Screen::lewat1,
         "select status from finger_unit where kode='%1' and UnitID='Pendaftaran' and "
         "TanggalFingger=curdate()",
         "sudah"},
        {"Tidak Ada Pasien", &Screen::idakAda1,
         "select flag_panggil from finger_unit where kode='%1' and UnitID='Pendaftaran' and "
         "TanggalFingger=curdate()",
         "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        Screen& s = desk();
        const QString before = db.scalar(QString(c.check).arg(QStringLiteral("A001")));
        popupOnRow(s, s.VolgaDBGrid2, 2, s.*c.item);
        EXPECT_EQ(db.scalar(QString(c.check).arg(QStringLiteral("B001"))), c.expected);
        EXPECT_EQ(db.scalar(QString(c.check).arg(QStringLiteral("A001"))), before);
    }
}

// The dialogs that the popup opens start from the row it was opened on too.
TEST_F(CurrentTicket, ThePopupFillsTheDialogsFromItsRow) {
    Screen& s = desk();
    clickRow(s.VolgaDBGrid2, 1);
    popupOnRow(s, s.VolgaDBGrid2, 2, nullptr);
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("B001"));
    EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("CITRA"));
    EXPECT_EQ(app->frm_namapasien->lbl_kodeantrian, QStringLiteral("B001"));
    EXPECT_EQ(app->frm_rujuk->edt_noantrian->text(), QStringLiteral("B001"));
    EXPECT_EQ(app->frm_rujuk->edt_namapasien->text(), QStringLiteral("CITRA"));
}

TEST_F(CurrentTicket, RightClickAndArrowKeysMoveTheRecordAndColumnEnterCopiesIt) {
    Screen& s = desk();
    platform::DataGrid* g = s.VolgaDBGrid2;
    clickRow(g, 1, Qt::RightButton);
    EXPECT_EQ(s.ZQuery5->recNo(), 1);
    EXPECT_EQ(s.ZQuery5->field(QStringLiteral("kode")), QStringLiteral("A002"));

    g->setFocus();
    pressKey(g, Qt::Key_Down);
    EXPECT_EQ(s.ZQuery5->recNo(), 2);
    pressKey(g, Qt::Key_Right); // enters another column of the highlighted row
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("B001"));
    EXPECT_EQ(s.EDPilihNo, QStringLiteral("5"));
    EXPECT_EQ(s.lbl_NamaPasien, QStringLiteral("CITRA"));
    EXPECT_EQ(s.lbl_NoIndexPasien, QStringLiteral("P-B001"));
    EXPECT_EQ(s.Label8, QStringLiteral("B001"));
    pressKey(g, Qt::Key_Up);
    pressKey(g, Qt::Key_Up);
    EXPECT_EQ(s.ZQuery5->recNo(), 0);
    // A reopened list puts the record and the highlight back on the first row.
    clickRow(g, 2);
    s.Button5Click();
    EXPECT_EQ(s.ZQuery5->recNo(), 0);
    EXPECT_EQ(g->currentIndex().row(), 0);
}

// A dialog saves to the ticket that was current when it opened, even when the
// reload made another ticket current while it was open.
TEST_F(CurrentTicket, AnOpenDialogKeepsItsTicketThroughTheReload) {
    db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, no_kartu) values "
                           "('PX9', 'DEWI', '1990-01-01', '0001')"));
    struct Case {
        const char* what;
        bool atDesk;
        int row; // the row clicked, not the first waiting one
        QAction* Screen::*item;
        std::function<void(platform::FormBase&, Screen&)> inDialog; // the clerk's work, the timer, the save
        bool messageBox; // the command asks first; the timer fires while it asks
        QString check;   // %1: the code; the clicked ticket gets `changed`, A001 keeps its value
        QString changed;
    };
    const auto reload = [](Screen& s) { s.Timer1Timer(); };
    // The clerk types a note, the reload runs, the clerk saves.
    const auto typeNote = [&](const QString& text) {
        return [&, text](platform::FormBase& f, Screen& s) {
            auto& d = static_cast<NoteDialog&>(f);
            d.Edit1->setText(text);
            reload(s);
            d.Office97Button1->click();
        };
    };
    const QString all = QStringLiteral(
        "select group_concat(%1) from finger_unit where kode='%2' and TanggalFingger=curdate()");
    const Case cases[] = {
        {"Keterangan", false, 1, &Screen::K1, typeNote(QStringLiteral("kursi roda")), false,
         all.arg(QStringLiteral("keterangan")), "kursi roda,kursi roda,kursi roda,kursi roda"},
        {"Pasien Khusus", false, 1, &Screen::Khusus1, typeNote(QStringLiteral("lansia")), false,
         all.arg(QStringLiteral("flag")), "Ya-lansia,Ya-lansia,Ya-lansia,Ya-lansia"},
        {"Pindah Pelayanan", false, 1, &Screen::RujukInternal1,
         [&](platform::FormBase& f, Screen& s) {
             auto& d = static_cast<Tfrm_rujuk&>(f);
             d.ComboBox1->setCurrentText(QStringLiteral("Poli Gigi"));
             reload(s);
             d.btn_simpan->click();
         },
         false,
         "select poli_rujukan from finger_unit where kode='%1' and UnitID='Poli Umum' and "
         "TanggalFingger=curdate()",
         "Poli Gigi"},
        {"Hapus Nama Pasien", true, 2, &Screen::HapusNama1, nullptr, true,
         all.arg(QStringLiteral("NamaPasien")), ",,,"},
        {"Cari Pasien", true, 2, &Screen::CariPasien1,
         [&](platform::FormBase& f, Screen& s) {
             auto& d = static_cast<Tfrm_namapasien&>(f);
             d.RzEdit1->setText(QStringLiteral("PX9"));
             d.RzBitBtn1->click();
             reload(s);
             d.RzBitBtn3->click();
         },
         false, all.arg(QStringLiteral("NoPasien")), "PX9,PX9,PX9,PX9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set NoPasien=concat('P-', kode)"));
        Screen& s = c.atDesk ? desk() : clinic();
        platform::DataGrid* g = c.atDesk ? s.VolgaDBGrid2 : s.VolgaDBGrid1;
        clickRow(g, c.row);
        const QString picked = s.DisplayNomor->text();
        ASSERT_NE(picked, QStringLiteral("A001"));
        const QString before = db.scalar(QString(c.check).arg(QStringLiteral("A001")));
        if (c.messageBox)
            dialogs.messageSteps.push_back([&s] { s.Timer1Timer(); });
        else
            dialogs.modalSteps.push_back([&](platform::FormBase& f) {
                c.inDialog(f, s);
                return f.modalResult();
            });
        popupOnRow(s, g, c.row, s.*c.item);

        EXPECT_EQ(db.scalar(QString(c.check).arg(picked)), c.changed);
        EXPECT_EQ(db.scalar(QString(c.check).arg(QStringLiteral("A001"))), before);
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001")); // the reload did run
        dialogs.modalSteps.clear();
        dialogs.messageSteps.clear();
    }
}

// The 40 s reload fires while the popup is open and the first-row rule makes
// the list's first waiting row current behind it; the item picked then still
// acts on the row the menu was opened on, in every field it writes.
TEST_F(CurrentTicket, ThePopupKeepsItsRowWhileTheReloadRunsBehindIt) {
    using core::Deliverable;
    struct Case {
        Deliverable deliverable;
        bool atDesk;
        QAction* Screen::*item;
        QString check; // %1: a code; the picked ticket gets `changed`, A001 keeps its value
        QString changed;
    };
    const QString rows = QStringLiteral("select group_concat(concat_ws('|', UnitID, %1) order by id) from "
                                        "finger_unit where kode='%2' and TanggalFingger=curdate()");
    const QString absent = rows.arg(QStringLiteral("status, poli, flag_panggil"));
    const QString noted = rows.arg(QStringLiteral("keterangan"));
    const QString called =
        QStringLiteral("select concat((select group_concat(concat_ws('|', NoUrut, kode)) from finger_loket "
                       "where kode='%1'), ';', (select group_concat(concat_ws('|', idpasien, kode)) from "
                       "finger_laporan where kode='%1'))");
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, false, &Screen::K1, noted.arg(QStringLiteral("%1")),
         "Pendaftaran|kursi roda,Poli Umum|kursi roda,Obat|kursi roda,Kasir|kursi roda"},
        {Deliverable::TandroReg_u3_2024, false, &Screen::idakAda1, absent.arg(QStringLiteral("%1")),
         "Pendaftaran|Belum|Poli Umum|2,Poli Umum|Belum|Poli Umum|2,Obat|Belum|Poli Umum|2,"
         "Kasir|Belum|Poli Umum|2"},
        {Deliverable::TandroReg_u3_2024, false, &Screen::Ulang1, called, "2|A002;p-a002|a002"},
        {Deliverable::TandroReg_2023, false, &Screen::K1, noted.arg(QStringLiteral("%1")),
         "Pendaftaran|kursi roda,Poli Umum|kursi roda,Obat|kursi roda,Kasir|kursi roda"},
        {Deliverable::TandroReg_2023, false, &Screen::idakAda1, absent.arg(QStringLiteral("%1")),
         "Pendaftaran|tidak ada|tidak ada|,Poli Umum|tidak ada|tidak ada|,Obat|tidak ada|tidak ada|,"
         "Kasir|tidak ada|tidak ada|"},
        {Deliverable::TandroReg_2023, true, &Screen::idakAda1, absent.arg(QStringLiteral("%1")),
         "Pendaftaran|tidak ada|tidak ada|,Poli Umum|tidak ada|tidak ada|,Obat|tidak ada|tidak ada|,"
         "Kasir|tidak ada|tidak ada|"},
        {Deliverable::TandroReg_2023, false, &Screen::Ulang1, called, "2|A002;p-a002|a002"},
        {Deliverable::Tandro, false, &Screen::K1, noted.arg(QStringLiteral("%1")),
         "Pendaftaran|kursi roda,Poli Umum|kursi roda,Obat|kursi roda,Kasir|kursi roda"},
        {Deliverable::Tandro, false, &Screen::idakAda1, absent.arg(QStringLiteral("%1")),
         "Pendaftaran|tidak ada|tidak ada|,Poli Umum|tidak ada|tidak ada|,Obat|tidak ada|tidak ada|,"
         "Kasir|tidak ada|tidak ada|"},
        {Deliverable::Tandro, false, &Screen::Ulang1, called, "2|A002;p-a002|a002"},
    };
    for (const Case& c : cases) {
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set NoPasien=concat('P-', kode)"));
        Screen& s = c.atDesk ? desk(c.deliverable) : clinic(c.deliverable);
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + (s.*c.item)->text() +
                             (c.atDesk ? u"/desk" : u"/clinic"))
                         .toStdString());
        platform::DataGrid* g = c.atDesk ? s.VolgaDBGrid2 : s.VolgaDBGrid1;
        const int row = 1; // A002: waiting, not first
        const QString before = db.scalar(QString(c.check).arg(QStringLiteral("A001")));
        dialogs.modalSteps.push_back([](platform::FormBase& f) {
            auto& d = static_cast<NoteDialog&>(f);
            d.Edit1->setText(QStringLiteral("kursi roda"));
            d.Office97Button1->click();
            return f.modalResult();
        });

        openPopupOnRow(g, row);
        ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
        s.Timer1Timer();
        ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001")); // the reload took the first row
        (s.*c.item)->trigger();
        s.PopupMenu1->hide();

        EXPECT_EQ(db.scalar(QString(c.check).arg(QStringLiteral("A002"))), c.changed);
        EXPECT_EQ(db.scalar(QString(c.check).arg(QStringLiteral("A001"))), before);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        dialogs.modalSteps.clear();
    }
}

// After the reload made the first waiting row current, a command run without
// the popup takes that ticket's number with its code, not the number of the
// row clicked before.
TEST_F(CurrentTicket, AfterTheReloadAMarkTakesTheNumberWithTheCode) {
    Screen& s = desk(core::Deliverable::TandroReg_2023);
    clickRow(s.VolgaDBGrid2, 2);
    ASSERT_EQ(s.lbl_nourut, QStringLiteral("5"));
    s.Timer1Timer();
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    EXPECT_EQ(s.lbl_nourut, QStringLiteral("3"));
    s.CetakAntrian1Click();
    EXPECT_EQ(db.rows(QStringLiteral("select concat_ws('|', UnitID, kode, printer) from finger_unit where "
                                     "printer<>'' order by id")),
              (QStringList{"Pendaftaran|A001|medium", "Obat|A001|medium", "Kasir|A001|medium"}));
    EXPECT_EQ(fileText(QStringLiteral("cetak medium.txt")),
              QStringLiteral("update finger_unit set printer=\"medium\" where nourut=\"3\" and "
                             "substring(TanggalFingger,1,10)=\"%1\" and TanggalFingger like \"%1%\" and "
                             "kode=\"A001\"")
                  .arg(today));
}

// The registration desk's "Masukkan Nama Pasien" writes to the registration
// row clicked last, which the reload does not change: the dialog shows that
// ticket and its patient, so the clerk sees whose rows the save overwrites.
TEST_F(CurrentTicket, TheNameDialogShowsTheTicketItWritesToWhileTheReloadMovesTheScreen) {
    db.exec(QStringLiteral("insert into typepatients (id, jenis) values (1,'Umum')"));
    db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, no_kartu, typepatient_id) values "
                           "('000008', 'EKA', '1990-01-01', '0008', 1)"));
    db.exec(QStringLiteral("update finger_unit set NamaPasien='' where kode<>'B001'"));
    Screen& s = desk(core::Deliverable::TandroReg_2023);
    clickRow(s.VolgaDBGrid2, 2);
    s.Timer1Timer();
    ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    QString shown;
    dialogs.modalSteps.push_back([&](platform::FormBase& f) {
        auto& d = static_cast<Tfrm_namapasien&>(f);
        shown = d.edt_kodeantrian->text() + u'|' + d.edt_namaantrian->text();
        d.RzEdit1->setText(QStringLiteral("000008"));
        d.RzBitBtn1->click();
        s.Timer1Timer();
        d.RzBitBtn3->click();
        return f.modalResult();
    });
    s.RzBitBtn6->click();
    EXPECT_EQ(shown, QStringLiteral("B001|Citra"));
    EXPECT_EQ(db.rows(QStringLiteral("select distinct concat_ws('|', kode, NoPasien, NamaPasien) from "
                                     "finger_unit where TanggalFingger=curdate() order by kode")),
              (QStringList{"A001|P-A001|", "A002|P-A002|", "B001|000008|EKA"}));
}

// Counters that share a list load the same next ticket: the one that calls
// it first wins, the other is told and gets the next waiting ticket. A row
// picked on purpose is called again, which is how a patient is called twice.
TEST_F(CurrentTicket, CountersSharingAListDoNotCallTheSameNextTicketTwice) {
    struct Case {
        const char* what;
        bool atDesk;
        QString kind, counter, unit;
    };
    const Case cases[] = {{"clinic", false, "12", "12", "Poli Umum"},
                          {"registration desk", true, "99", "96", "Pendaftaran"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        Screen& first = c.atDesk ? desk() : clinic();

        // The second counter: its own program with its own connection.
        testing_support::ScriptedDialogs secondDialogs;
        core::AppOptions options;
        options.dialogs = &secondDialogs;
        options.settingsPath = settingsPath();
        options.quit = [] {};
        options.startNewInstance = [] { return true; };
        core::App other(std::move(options));
        other.createForms();
        Screen& second = *other.FLayarClient;
        setServicePoint(second, c.kind, c.counter, c.unit, c.unit, QStringLiteral("1"));
        open(second);
        ASSERT_EQ(first.DisplayNomor->text(), QStringLiteral("A001"));
        ASSERT_EQ(second.DisplayNomor->text(), QStringLiteral("A001"));
        const QString previous = second.RzPanel10->text();

        first.BitUlang->click();
        second.BitUlang->click();
        EXPECT_EQ(calls(QStringLiteral("A001")), QStringLiteral("1"));
        EXPECT_EQ(
            secondDialogs.texts(),
            QStringList{"Nomer Antrian A001 Sudah Dipanggil Loket Lain, Silahkan Panggil Nomer Berikutnya"});
        EXPECT_EQ(second.DisplayNomor->text(), QStringLiteral("A002"));
        EXPECT_EQ(second.lbl_NamaPasien, first.lbl_NamaPasien);
        EXPECT_EQ(second.RzPanel10->text(), previous);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_laporan where kode='a001'")),
                  QStringLiteral("1"));

        platform::DataGrid* g = c.atDesk ? second.VolgaDBGrid2 : second.VolgaDBGrid1;
        clickRow(g, rowOf(*g->dataset(), QStringLiteral("A001")));
        second.BitUlang->click();
        EXPECT_EQ(calls(QStringLiteral("A001")), QStringLiteral("2"));
        second.BitUlang->click();
        EXPECT_EQ(calls(QStringLiteral("A002")), QStringLiteral("1"));
        EXPECT_EQ(secondDialogs.messages.size(), 1u);
    }
}

} // namespace

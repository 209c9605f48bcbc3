/*
 * Tests the patient search dialog, which the client screen opens modally from "Cari Pasien" or
 * from the special note. SetUp seeds patient types, patients and the service log. atDeskOn sets
 * the desk, the workstation clock and the dialog's ticket before the dialog opens. A step pushed
 * onto dialogs.modalSteps runs while the dialog is shown: it types into RzEdit1, searches with
 * RzBitBtn1 and saves with RzBitBtn3. Results are then read from finger_unit through queueRows,
 * from finger_laporan through logRows, from the dialog's five labels, and from the client screen's
 * lbl_awal, which is "1" only after a successful save reloads the screen.
 */
#include "core/call_fixture.h"
#include "forms/uMasukNamaPasien.h"
#include "platform/ui/DataGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

using core::Deliverable;

namespace {

// Shown when a search finds nothing, and when Simpan has no chosen patient.
const QString kNotFound = QStringLiteral("Data Pasien Tidak Ada atau Cek Tanggal Lahir Pasien");
// Shown when Simpan runs with no ticket for the dialog to write to.
const QString kNoTicket = QStringLiteral("Pilih Nomer Antrian Pasien di Daftar Pendaftaran Terlebih Dahulu");

// Patients whose index numbers share "0012", with and without a birth date
// and a known type; walk-in tickets A001 of today and of yesterday with their
// service-log rows.
class NameDialog : public call_testing::CallFixture {
protected:
    void SetUp() override {
        CallFixture::SetUp();
        // Expected ages are computed from the server's year, because the dialog's age is the
        // difference of calendar years on the server and not on the faked workstation clock.
        serverYear = db.scalar(QStringLiteral("select year(curdate())")).toInt();
        db.exec(QStringLiteral("insert into typepatients (id, jenis) values (1,'BPJS'),(2,'Umum')"));
        // Budi is born on the last day of the previous server year, so his age is 1 although he is
        // not a year old. His name carries a quote and a backslash. Dewi has a zero date, Eko has
        // none, Fajar's type 99 has no typepatients row, and Gita's index does not contain "0012".
        db.exec(QStringLiteral("insert into patients (id, nama, tgl_lahir, typepatient_id, no_kartu) values "
                               "('000123','Ani','1990-05-01',1,'0001234567890'),"
                               "('000124','Budi O\"Neil \\\\ Jr','%1-12-31',2,''),"
                               "('100123','Citra','2000-01-01',1,'0009'),"
                               "('000125','Dewi','0000-00-00',1,''),"
                               "('000126','Eko',NULL,1,''),"
                               "('000127','Fajar','1980-02-02',99,''),"
                               "('000900','Gita','1985-03-03',1,'')")
                    .arg(serverYear - 1));
        fillLog();
    }

    // Walk-in tickets carry no patient yet.
    void fillLog() {
        // Clears the patient from the queue rows but keeps the rows themselves.
        db.exec(QStringLiteral("update finger_unit set NamaPasien='', NoIndex=''"));
        db.exec(QStringLiteral("delete from finger_laporan"));
        // Each day gets A001's two registration rows and its clinic row, plus one row for A002.
        // All have an empty idpasien and test.
        for (const QString& day : {today, yesterday})
            db.exec(QStringLiteral("insert into finger_laporan (nama, idpasien, kode, tanggal, test) values "
                                   "('Daftar','','A001','%1 07:00:00',''),"
                                   "('Pendaftaran 1','','A001','%1 07:05:00',''),"
                                   "('poli umum','','A001','%1 08:00:00',''),"
                                   "('Daftar','','A002','%1 07:10:00','')")
                        .arg(day));
    }

    // The registration desk with A001's registration row clicked; the
    // workstation's clock shows the given day.
    Tfrm_namapasien& atDeskOn(const QString& workstationDay, Deliverable d = Deliverable::TandroReg_u3_2024) {
        atDesk(QStringLiteral("0"), d);
        const QDateTime now(QDate::fromString(workstationDay, QStringLiteral("yyyy-MM-dd")), QTime(9, 30));
        // The clock is fixed at 09:30 on the given day, so the save matches rows by that day.
        app->clock().now = [now] { return now; };
        Tfrm_namapasien& n = *app->frm_namapasien;
        // Sets the ticket as if A001's registration row had been clicked on the client screen.
        n.lbl_kodeantrian = QStringLiteral("A001");
        return n;
    }
    // Opens the dialog from "Cari Pasien" and runs a step while it is shown.
    void open(std::function<void(Tfrm_namapasien&)> step) {
        // The step's return value stands in for the modal result, so the dialog ends with whatever
        // result the step left behind.
        dialogs.modalSteps.push_back([step](platform::FormBase& f) {
            auto& n = static_cast<Tfrm_namapasien&>(f);
            step(n);
            return n.modalResult();
        });
        app->FLayarClient->CariPasien1Click();
    }
    // The order is index, name, age, type and card number, which matches the query fields in the
    // search test.
    static QStringList labels(const Tfrm_namapasien& n) {
        return {n.lbl_NoIndexPasien, n.lbl_NamaPasien, n.lbl_usia, n.lbl_jenis, n.lbl_kartu};
    }
    static QStringList ids(const platform::Query& q) {
        QStringList out;
        for (int i = 0; i < q.recordCount(); ++i)
            out << q.value(i, QStringLiteral("id"));
        // Sorting lets the comparison ignore the search query's row order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // "NoPasien|NoKartu|NamaPasien|Umur|JenisPasien" of each row of A001 on a day.
    QStringList queueRows(const QString& date) {
        // An untouched row reads "||||": five empty fields joined by four separators.
        return db.rows(
            QStringLiteral("select concat_ws('|', NoPasien, NoKartu, NamaPasien, umur, JenisPasien) "
                           "from finger_unit where kode='A001' and TanggalFingger='%1' order by id")
                .arg(date));
    }
    // "nama:idpasien|test" of the service-log rows of a day.
    QStringList logRows(const QString& date) {
        // The first ten characters of the datetime are its date, which is how a day's log rows are
        // picked.
        return db.rows(
            QStringLiteral("select concat(nama, ':', concat_ws('|', idpasien, test)) from finger_laporan "
                           "where substring(tanggal,1,10)='%1' order by id")
                .arg(date));
    }
    QStringList untouchedLog() { return {"Daftar:|", "Pendaftaran 1:|", "poli umum:|", "Daftar:|"}; }

    int serverYear = 0;
};

// The base finds patients with a birth date of any type; the earlier form
// finds patients of a known type whatever their birth date.
TEST_F(NameDialog, SearchListsThePatientsWhoseIndexContainsTheTextAndChoosesTheFirst) {
    struct Case {
        Deliverable deliverable;
        QStringList found;
    };
    // For "0012", the first three deliverables list 000127 with its unknown type but skip 000125
    // and 000126, which have no usable birth date. The others do the reverse, and 000900 never
    // matches.
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, {"000123", "000124", "000127", "100123"}},
        {Deliverable::TandroReg_u1_2024, {"000123", "000124", "000127", "100123"}},
        {Deliverable::Kelvasi_u2_2024, {"000123", "000124", "000127", "100123"}},
        {Deliverable::TandroReg_2023, {"000123", "000124", "000125", "000126", "100123"}},
        {Deliverable::TandroCloud, {"000123", "000124", "000125", "000126", "100123"}},
        {Deliverable::Tandro, {"000123", "000124", "000125", "000126", "100123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        Tfrm_namapasien& n = atDeskOn(today, c.deliverable);
        open([](Tfrm_namapasien& n) {
            n.RzEdit1->setText(QStringLiteral("0012"));
            n.RzBitBtn1->click();
        });
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(ids(*n.ZQuery1), c.found);
        const platform::Query& q = *n.ZQuery1;
        // The labels equal the first row's fields, so a search chooses its first row by itself.
        EXPECT_EQ(labels(n), (QStringList{q.value(0, "id"), q.value(0, "nama"), q.value(0, "usia"),
                                          q.value(0, "jenis"), q.value(0, "no_kartu")}));
        EXPECT_EQ(n.DBGridEh1->model()->rowCount(), int(c.found.size()));
    }
}

// The age is the difference of calendar years on the server.
TEST_F(NameDialog, PickingARowChoosesItsPatient) {
    Tfrm_namapasien& n = atDeskOn(today);
    open([](Tfrm_namapasien& n) {
        n.RzEdit1->setText(QStringLiteral("00012"));
        n.RzBitBtn1Click();
        // Moves the current record to 000124's row, because the cell click reads the current
        // record.
        for (int row = 0; row < n.ZQuery1->recordCount(); ++row) {
            if (n.ZQuery1->value(row, "id") == QStringLiteral("000124"))
                n.ZQuery1->moveTo(row);
        }
        n.DBGridEh1CellClick();
    });
    // The quote and backslash in the name come back unchanged, and the age is 1 by calendar years.
    EXPECT_EQ(labels(n), (QStringList{"000124", "Budi O\"Neil \\ Jr", "1", "Umum", ""}));
    // This pick runs after the dialog has closed: clicking a row still updates the labels.
    for (int row = 0; row < n.ZQuery1->recordCount(); ++row) {
        if (n.ZQuery1->value(row, "id") == QStringLiteral("000123")) {
            n.ZQuery1->moveTo(row);
            n.DBGridEh1CellClick();
        }
    }
    EXPECT_EQ(labels(n),
              (QStringList{"000123", "Ani", QString::number(serverYear - 1990), "BPJS", "0001234567890"}));
}

// Each case first sets an earlier choice. Both the base and the earlier forms must then clear all
// five labels, but only the base reports it.
TEST_F(NameDialog, NothingFoundEmptiesTheChoiceAndOnlyTheBaseSaysSo) {
    struct Case {
        Deliverable deliverable;
        QString text;
        QStringList messages;
    };
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "777", {kNotFound}},
        {Deliverable::TandroReg_u3_2024, "000125", {kNotFound}}, // zero birth date
        {Deliverable::TandroReg_u3_2024, "000126", {kNotFound}}, // no birth date
        {Deliverable::TandroReg_2023, "777", {}},
        {Deliverable::TandroReg_2023, "000127", {}}, // unknown patient type
        {Deliverable::Tandro, "777", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u' ' + c.text).toStdString());
        Tfrm_namapasien& n = atDeskOn(today, c.deliverable);
        // This earlier choice must be wiped by the empty search.
        n.lbl_NoIndexPasien = QStringLiteral("000900"); // an earlier choice
        open([&](Tfrm_namapasien& n) {
            n.RzEdit1->setText(c.text);
            n.RzBitBtn1->click();
        });
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(labels(n), QStringList(5, QString()));
    }
}

TEST_F(NameDialog, EnterInTheSearchEditSearches) {
    Tfrm_namapasien& n = atDeskOn(today);
    open([](Tfrm_namapasien& n) {
        n.RzEdit1->setText(QStringLiteral("100"));
        // Return in the search edit runs the search. "100" matches only 100123, which becomes the
        // choice.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(n.RzEdit1, &enter);
    });
    EXPECT_EQ(n.lbl_NoIndexPasien, QStringLiteral("100123"));
}

// The rows are matched by the workstation's day; the base also marks that
// day's registration rows of the service log as on-site registrations.
TEST_F(NameDialog, SimpanAttachesThePatientToEveryRowOfTheCodeOnTheWorkstationsDay) {
    struct Case {
        Deliverable deliverable;
        bool marksLog;
    };
    const Case cases[] = {{Deliverable::TandroReg_u3_2024, true},
                          {Deliverable::TandroReg_2023, true},
                          {Deliverable::Kelvasi_u1_2024, true},
                          {Deliverable::TandroCloud, false},
                          {Deliverable::Tandro, false}};
    for (const Case& c : cases) {
        // Both days are tried as the workstation day, to show that rows are matched by that day
        // and not by the server's.
        for (const QString& day : {today, yesterday}) {
            SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u' ' + day).toStdString());
            // Resets the queue rows through the fixture before each run.
            fillQueue();
            fillLog();
            Tfrm_namapasien& n = atDeskOn(day, c.deliverable);
            open([](Tfrm_namapasien& n) {
                n.RzEdit1->setText(QStringLiteral("000124"));
                n.RzBitBtn1->click();
                n.RzBitBtn3->click();
            });
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
            EXPECT_EQ(n.modalResult(), platform::mrOk);
            // lbl_date takes the workstation's day in ISO form.
            EXPECT_EQ(n.lbl_date, day);
            // The card number is empty because Budi's card is empty. The age is 1 and the type is
            // Umum.
            const QString attached = QStringLiteral("000124||Budi O\"Neil \\ Jr|1|Umum");
            const QString other = day == today ? yesterday : today;
            EXPECT_EQ(queueRows(day), QStringList(4, attached));
            EXPECT_EQ(queueRows(other), QStringList(4, QStringLiteral("||||")));
            // The base writes the patient and "OnSite" only into A001's two registration rows. The
            // clinic row and A002's row stay untouched.
            EXPECT_EQ(logRows(day), c.marksLog
                                        ? (QStringList{"Daftar:000124|OnSite", "Pendaftaran 1:000124|OnSite",
                                                       "poli umum:|", "Daftar:|"})
                                        : untouchedLog());
            EXPECT_EQ(logRows(other), untouchedLog());
            EXPECT_EQ(n.ZQuery1->recordCount(), 0); // the grid shows no rows after a save
            EXPECT_EQ(app->FLayarClient->lbl_awal, QStringLiteral("1")); // the screen reloaded
        }
    }
}

TEST_F(NameDialog, TheSecondSaveOverwritesTheFirstAndTheDialogKeepsItsStateBetweenOpenings) {
    Tfrm_namapasien& n = atDeskOn(today);
    open([](Tfrm_namapasien& n) {
        n.RzEdit1->setText(QStringLiteral("000123"));
        n.RzBitBtn1->click();
        n.RzBitBtn3->click();
    });
    QString searchText;
    open([&](Tfrm_namapasien& n) {
        // Read at the second opening, before any typing, to show that the search text survives
        // between openings.
        searchText = n.RzEdit1->text();
        n.RzEdit1->setText(QStringLiteral("100123"));
        n.RzBitBtn1->click();
        n.RzBitBtn3->click();
    });
    EXPECT_EQ(searchText, QStringLiteral("000123"));
    // Citra's age is derived as serverYear - 2000, with card 0009 and type BPJS.
    EXPECT_EQ(queueRows(today),
              QStringList(4, QStringLiteral("100123|0009|Citra|%1|BPJS").arg(serverYear - 2000)));
    EXPECT_EQ(n.lbl_NoIndexPasien, QStringLiteral("100123"));
}

// Saving without a chosen patient would wipe the patient already on the ticket.
TEST_F(NameDialog, SimpanWithoutAChosenPatientChangesNothing) {
    // Gita is first put on every queue row, so any wrongful save would show up as a change.
    db.exec(QStringLiteral("update finger_unit set NoPasien='000900', NamaPasien='Gita'"));
    const auto rows = [this] { return queueRows(today); };
    const QStringList before = rows();
    // Covers both an empty search that was never run and a search that finds nothing.
    for (const QString& search : {QString(), QStringLiteral("777")}) {
        SCOPED_TRACE(search.toStdString());
        Tfrm_namapasien& n = atDeskOn(today);
        open([&](Tfrm_namapasien& n) {
            if (!search.isEmpty()) {
                n.RzEdit1->setText(search);
                n.RzBitBtn1->click();
            }
            n.RzBitBtn3->click();
        });
        // The last message is checked because the failed search of "777" may already have shown
        // the same text.
        EXPECT_EQ(dialogs.texts().last(), kNotFound);
        EXPECT_NE(n.modalResult(), platform::mrOk);
        EXPECT_EQ(rows(), before);
        // "0" shows that the client screen was not reloaded.
        EXPECT_EQ(app->FLayarClient->lbl_awal, QStringLiteral("0"));
    }
}

// The clerk sees the ticket the save writes to, with the name its rows carry
// now. A clinic desk never fills the dialog's ticket (nor does a code with no
// queue row on the day): the save then says so and changes nothing.
TEST_F(NameDialog, TheDialogShowsItsTicketAndRefusesToSaveWithoutOne) {
    struct Case {
        const char* what;
        bool atClinic;
        QString code; // the dialog's ticket; empty: never set
        QString shownCode, shownName;
        bool saves;
    };
    const Case cases[] = {
        {"registration row clicked", false, "A001", "A001", "Gita", true},
        {"clinic desk", true, "", "", "", false},
        {"code without rows today", false, "Z999", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        // Gita is put on A001's rows only, so a save to any other code would stand out.
        db.exec(
            QStringLiteral("update finger_unit set NoPasien='000900', NamaPasien='Gita' where kode='A001'"));
        const QStringList before = queueRows(today);
        if (c.atClinic) {
            // Reached from the special note's question about the missing patient.
            atClinic(QStringLiteral("1"), Deliverable::TandroReg_2023);
            current(*app->FLayarClient, QStringLiteral("A001"), QStringLiteral("1"));
            app->FLayarClient->lbl_NoIndexPasien.clear();
            // This answer accepts the special note's question, so the dialog opens.
            dialogs.answers.push_back(platform::mrOk);
        } else {
            atDeskOn(today).lbl_kodeantrian = c.code;
        }
        QString shownCode, shownName;
        dialogs.modalSteps.push_back([&](platform::FormBase& f) {
            auto& n = static_cast<Tfrm_namapasien&>(f);
            // Read before searching, so these are what the dialog showed on opening.
            shownCode = n.edt_kodeantrian->text();
            shownName = n.edt_namaantrian->text();
            n.RzEdit1->setText(QStringLiteral("000123"));
            n.RzBitBtn1->click();
            n.RzBitBtn3->click();
            return n.modalResult();
        });
        if (c.atClinic)
            app->FLayarClient->Khusus1Click();
        else
            app->FLayarClient->CariPasien1Click();

        EXPECT_EQ(shownCode, c.shownCode);
        EXPECT_EQ(shownName, c.shownName);
        Tfrm_namapasien& n = *app->frm_namapasien;
        if (c.saves) {
            EXPECT_EQ(n.modalResult(), platform::mrOk);
            EXPECT_EQ(
                queueRows(today),
                QStringList(4, QStringLiteral("000123|0001234567890|Ani|%1|BPJS").arg(serverYear - 1990)));
        } else {
            EXPECT_NE(n.modalResult(), platform::mrOk);
            EXPECT_EQ(dialogs.texts().last(), kNoTicket);
            EXPECT_EQ(queueRows(today), before);
            // No queue row of any code or day got the chosen patient.
            EXPECT_EQ(count(QStringLiteral("finger_unit where NoPasien='000123'")), 0);
        }
        // Clears the steps, so a step left unused cannot run in the next case.
        dialogs.modalSteps.clear();
    }
}

TEST_F(NameDialog, AFailingSaveUndoesItsUpdatesAndKeepsTheDialogOpen) {
    // The trigger makes every update of finger_laporan fail with "log locked". The queue rows are
    // still expected at their old values afterwards, so the save's updates must be undone
    // together.
    db.exec(QStringLiteral("create trigger log_locked before update on finger_laporan for each row begin "
                           "signal sqlstate '45000' set message_text = 'log locked'; end"));
    Tfrm_namapasien& n = atDeskOn(today);
    const QStringList before = queueRows(today);
    open([](Tfrm_namapasien& n) {
        n.RzEdit1->setText(QStringLiteral("000123"));
        n.RzBitBtn1->click();
        n.RzBitBtn3->click();
    });
    EXPECT_EQ(queueRows(today), before);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("log locked")));
    EXPECT_NE(n.modalResult(), platform::mrOk);
    // "0" shows that the client screen was not reloaded after the failed save.
    EXPECT_EQ(app->FLayarClient->lbl_awal, QStringLiteral("0"));
}

} // namespace

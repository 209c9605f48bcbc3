/*
 * Tests the internal referral dialog that RujukInternal1Click opens from the caller screen. It
 * offers target units from the units table, and on Simpan it rewrites today's finger_unit rows of
 * the clicked ticket. clicked() fills the dialog's edits the way a row click would. refer() queues
 * a modal step that picks a target and presses btn_simpan. clicked must run before refer, since
 * Simpan with empty edits changes nothing. rowsOf and allRows turn the table into strings, so
 * before and after states compare directly.
 */
#include "core/Unit2.h"
#include "core/call_fixture.h"
#include "forms/uRujuk.h"

#include <algorithm>

namespace {

class Referral : public call_testing::CallFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first, because the units insert needs its database.
        CallFixture::SetUp();
        // Counters that are never a target, and clinics that are, the inactive one included.
        db.exec(QStringLiteral("insert into units (id, unit, aktif) values (90,'Lab',1),(94,'Obat 2',1),"
                               "(95,'Kasir 2',1),(96,'Pendaftaran 2',1),(14,'Poli KIA',0),(89,'Poli Gizi',1),"
                               "(15,'Poli \"Anak\"',1)"));
    }

    // The clinic screen with A001 clicked, as a row click fills the dialog.
    Tfrm_rujuk& clicked(const QString& code = QStringLiteral("A001")) {
        TFLayarClient& s = atClinic(QStringLiteral("0"));
        current(s, code, QStringLiteral("1"));
        Tfrm_rujuk& r = *app->frm_rujuk;
        r.edt_noIndex->setText(QStringLiteral("P-") + code);
        r.edt_namapasien->setText(QStringLiteral("Ani"));
        r.edt_noantrian->setText(code);
        // The origin clinic is copied from the screen's Edit4, as a row click would leave it.
        r.edt_namapoliasal->setText(s.Edit4);
        return r;
    }

    // Opens the dialog from the popup item, chooses a target and presses "Simpan".
    int refer(const QString& target) {
        // The target is captured by value because the step runs later, inside RujukInternal1Click.
        dialogs.modalSteps.push_back([target](platform::FormBase& f) {
            auto& r = static_cast<Tfrm_rujuk&>(f);
            r.ComboBox1->setCurrentText(target);
            r.btn_simpan->click();
            return r.modalResult();
        });
        app->FLayarClient->RujukInternal1Click();
        return app->frm_rujuk->modalResult();
    }

    // "UnitID:poli_rujukan|poli|status|kasir|obat" of a code's rows on a day.
    QStringList rowsOf(const QString& code, const QString& date) {
        // concat_ws drops NULLs but keeps empty strings. An Obat row with an empty poli_rujukan
        // and poli "Poli Gigi" reads "Obat:|Poli Gigi|belum|belum|belum".
        return db.rows(
            QStringLiteral("select concat(UnitID, ':', concat_ws('|', poli_rujukan, poli, status, "
                           "kasir, obat)) from finger_unit where kode='%1' and TanggalFingger='%2' "
                           "order by id")
                .arg(code, date));
    }
    // Every date and code is included, so any stray change anywhere shows up in a before/after
    // comparison.
    QStringList allRows() {
        return db.rows(
            QStringLiteral("select concat_ws('|', TanggalFingger, UnitID, poli_rujukan, poli, status, "
                           "kasir, obat) from finger_unit order by id"));
    }
    static QStringList edits(const Tfrm_rujuk& r) {
        return {r.edt_noIndex->text(), r.edt_namapasien->text(), r.edt_noantrian->text(),
                r.edt_namapoliasal->text()};
    }
    static QStringList targets(const Tfrm_rujuk& r) {
        QStringList out;
        for (int i = 0; i < r.ComboBox1->count(); ++i)
            out << r.ComboBox1->itemText(i);
        return out;
    }
};

TEST_F(Referral, TargetsLeaveOutTheCountersOfferInactiveClinicsAndAreFilledAfreshOnEveryOpening) {
    Tfrm_rujuk& r = clicked();
    for (int opening = 0; opening < 2; ++opening) {
        app->FLayarClient->RujukInternal1Click();
        QStringList shown = targets(r);
        // Sorting is needed because only the set of targets is fixed, not their order. Lab, Obat
        // 2, Kasir 2 and Pendaftaran 2 must be absent, while the inactive Poli KIA is offered.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (QStringList{"Poli \"Anak\"", "Poli Gigi", "Poli Gizi", "Poli KIA", "Poli Umum"}));
        EXPECT_EQ(r.ComboBox1->currentIndex(), 0);
        EXPECT_EQ(r.ComboBox1->currentText(), targets(r).value(0));
    }
    // Each opening shows the dialog once and sets lbl_date to today's date.
    EXPECT_EQ(r.lbl_date, today);
    EXPECT_EQ(dialogs.shownForms, (QStringList{"frm_rujuk", "frm_rujuk"}));
}

// The rows kept under this desk move and wait again; the cashier and pharmacy
// rows name the new clinic and wait again; nothing else changes.
TEST_F(Referral, SimpanMovesTheTicketAndResetsItsCashierAndPharmacyRows) {
    struct Case {
        QString target;
    };
    const Case cases[] = {{"Poli Gigi"}, {"Poli \"Anak\""}, {"Poli Umum"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        fillQueue();
        // Setting every status to 'sudah' lets the reset to 'belum' show on exactly the rows the
        // referral touched.
        db.exec(QStringLiteral("update finger_unit set status='sudah', kasir='sudah', obat='sudah'"));
        Tfrm_rujuk& r = clicked();
        const QStringList before = allRows();

        EXPECT_EQ(refer(c.target), platform::mrOk);

        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        const QString t = c.target;
        // The Pendaftaran row is untouched. The desk's Poli Umum row gets the target as
        // poli_rujukan and keeps poli. The Obat and Kasir rows get the target as poli. All three
        // wait again.
        EXPECT_EQ(rowsOf(QStringLiteral("A001"), today),
                  (QStringList{"Pendaftaran:Pendaftaran|Poli Umum|sudah|sudah|sudah",
                               "Poli Umum:" + t + "|Poli Umum|belum|belum|belum",
                               "Obat:|" + t + "|belum|belum|belum", "Kasir:|" + t + "|belum|belum|belum"}));
        // Yesterday's A001 and today's other tickets keep their rows.
        QStringList others = allRows();
        QStringList expectedOthers = before;
        // Dropping the first four rows of both lists relies on today's A001 rows having the lowest
        // ids in fillQueue's order.
        for (int i = 0; i < 4; ++i) {
            others.removeAt(0);
            expectedOthers.removeAt(0);
        }
        EXPECT_EQ(others, expectedOthers);
        // A successful save clears the four edits, so a second Simpan without a new row click has
        // nothing to refer.
        EXPECT_EQ(edits(r), (QStringList{"", "", "", ""}));
        EXPECT_EQ(app->FLayarClient->lbl_awal, QStringLiteral("1")); // the screen reloaded
    }
}

// Closing with btn_close clears the edits. A later Simpan on the empty edits must write nothing
// and show no message.
TEST_F(Referral, WithoutAClickedRowSinceTheLastCloseSimpanChangesNothing) {
    Tfrm_rujuk& r = clicked();
    dialogs.modalSteps.push_back([](platform::FormBase& f) {
        static_cast<Tfrm_rujuk&>(f).btn_close->click();
        return platform::mrCancel;
    });
    app->FLayarClient->RujukInternal1Click();
    EXPECT_EQ(edits(r), (QStringList{"", "", "", ""}));

    const QStringList before = allRows();
    refer(QStringLiteral("Poli Gigi"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(allRows(), before);
}

TEST_F(Referral, QuotesInTheCodeAndOriginStayValues) {
    db.exec(QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, "
                           "status, kasir, obat) values "
                           "('%1','Poli Umum','Poli Umum','Poli Umum','A\"1\\\\','sudah','sudah','sudah'),"
                           "('%1','Kasir','','Poli Umum','A\"1\\\\','sudah','sudah','sudah')")
                .arg(today));
    clicked(QStringLiteral("A\"1\\"));
    refer(QStringLiteral("Poli Gigi"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    // Only the two inserted rows exist for that code, and both are rewritten even though the code
    // contains a quote and a backslash.
    EXPECT_EQ(rowsOf(QStringLiteral("A\"1\\\\"), today),
              (QStringList{"Poli Umum:Poli Gigi|Poli Umum|belum|belum|belum",
                           "Kasir:|Poli Gigi|belum|belum|belum"}));
}

// A referral that fails part-way leaves the ticket as it was and the dialog open.
TEST_F(Referral, AFailingUpdateUndoesTheReferralAndKeepsTheDialogOpen) {
    // Only updates of Kasir rows fail. An unchanged allRows therefore means any change made to
    // other rows in the same save was undone.
    db.exec(QStringLiteral("create trigger kasir_locked before update on finger_unit for each row begin "
                           "if new.UnitID = 'Kasir' then signal sqlstate '45000' set message_text = 'kasir "
                           "locked'; end if; end"));
    Tfrm_rujuk& r = clicked();
    const QStringList before = allRows();
    EXPECT_NE(refer(QStringLiteral("Poli Gigi")), platform::mrOk);
    EXPECT_EQ(allRows(), before);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("kasir locked")))
        << dialogs.messages[0].text.toStdString();
    // The edits keep the ticket after the failure, so the user can retry without clicking the row
    // again.
    EXPECT_EQ(r.edt_noantrian->text(), QStringLiteral("A001"));
    EXPECT_EQ(app->FLayarClient->lbl_awal, QStringLiteral("0")); // no reload
}

} // namespace

#include "call_fixture.h"

using core::Deliverable;

namespace {

class Skipping : public call_testing::CallFixture {};

// A skip serves the ticket at the desk and sends it on without calling it:
// no call record, display row or log row.
TEST_F(Skipping, SkipAtTheDeskSendsTheTicketOnAndLoadsTheNextOne) {
    struct Case {
        Deliverable deliverable;
        QString awal;
        QString deskRow; // status|kasir|obat|poli|flag_panggil of the skipped desk row
    };
    const Case cases[] = {
        {Deliverable::TandroReg_u3_2024, "0", "sudah|Belum|Belum|Poli Umum|"},
        {Deliverable::TandroReg_u3_2024, "1", "sudah|sudah|sudah|Poli Umum|"},
        {Deliverable::TandroReg_u1_2024, "0", "sudah|Belum|Belum|Poli Umum|"},
        {Deliverable::TandroReg_2023, "1", "sudah|sudah|sudah|Poli Umum|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + c.awal).toStdString());
        fillQueue();
        // The pharmacy row of the day is marked whatever its status.
        db.exec(QStringLiteral("update finger_unit set status='Tidak' where UnitID='Obat' and kode='A001'"));
        TFLayarClient& s = atDesk(c.awal, c.deliverable);
        s.Button6Click();
        ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
        s.lewat1Click();

        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(s.RzPanel10->text(), QStringLiteral("A001"));
        EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A002"));
        EXPECT_EQ(s.EDPilihNo, QStringLiteral("4"));
        EXPECT_EQ(s.Label5->text(), QStringLiteral("A001"));
        EXPECT_EQ(s.Label7->text(), QStringLiteral("Poli Umum"));
        EXPECT_EQ(rowOf(QStringLiteral("Pendaftaran"), QStringLiteral("A001"), today), c.deskRow);
        // The clinic now lists the patient as called at registration.
        EXPECT_EQ(rowOf(QStringLiteral("Poli Umum"), QStringLiteral("A001"), today),
                  QStringLiteral("Belum|Belum|Belum|sudah|"));
        EXPECT_EQ(rowOf(QStringLiteral("Obat"), QStringLiteral("A001"), today),
                  QStringLiteral("sudah|Belum|Belum|Poli Umum|"));
        EXPECT_EQ(rowOf(QStringLiteral("Kasir"), QStringLiteral("A001"), today),
                  QStringLiteral("sudah|Belum|Belum|Poli Umum|"));
        EXPECT_EQ(rowOf(QStringLiteral("Obat"), QStringLiteral("A001"), yesterday),
                  QStringLiteral("Tidak|Belum|Belum|Poli Umum|"));
        EXPECT_EQ(count(QStringLiteral("finger_unit where status<>'Belum' and kode<>'A001'")), 0);
        EXPECT_EQ(count(QStringLiteral("finger_loket")) + count(QStringLiteral("finger_laporan")), 0);
        EXPECT_EQ(count(QStringLiteral("arduino where noantrian<>''")), 0);
    }
}

TEST_F(Skipping, WithoutACurrentTicketOnlyThePreviousCodeChanges) {
    TFLayarClient& s = atDesk();
    current(s, QStringLiteral("A009"), QString());
    s.lewat1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Nomer Antrian Pasien Sudah Habis")});
    EXPECT_EQ(s.RzPanel10->text(), QStringLiteral("A009"));
    EXPECT_EQ(s.Label5->text(), QStringLiteral("Label5"));
    EXPECT_EQ(count(QStringLiteral("finger_unit where status<>'Belum' or poli='sudah'")), 0);
}

TEST_F(Skipping, FailingStatementRollsTheSkipBackAndShowsTheError) {
    // The cashier row is the skip's last write.
    db.exec(QStringLiteral(
        "create trigger no_cashier before update on finger_unit for each row begin if "
        "new.UnitID = 'Kasir' then signal sqlstate '45000' set message_text = 'kasir terkunci'; "
        "end if; end"));
    TFLayarClient& s = atDesk();
    s.Button6Click();
    s.lewat1->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("kasir terkunci")));
    EXPECT_EQ(count(QStringLiteral("finger_unit where status<>'Belum' or poli='sudah'")), 0);
    EXPECT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
    EXPECT_EQ(s.Label5->text(), QStringLiteral("Label5"));
    EXPECT_EQ(s.Label7->text(), QStringLiteral("Label7"));
}

} // namespace

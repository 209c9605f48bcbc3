/*
 * Tests how the registration desk hands over a ticket it picked while another ticket waits ahead
 * of it. The fixture clears the queue table and rebuilds two tickets with four rows each.
 * deskWithList loads the desk list so the first ticket is current, and pickEko then makes the
 * second ticket current. The tests save through the registration form's modal step and read the
 * rows back by code. Because the fixture sets up only once per test, each loop over deliverables
 * deletes and rebuilds its rows at the end of every pass. The last test counts the rows the server
 * examines before and after 700 days of history are added.
 */
#include "handover_fixture.h"
#include "support/HealthCentre.h"

using core::Deliverable;
using handover_tests::HandOver;
using registration::RegistrationForm;

namespace {

// Two tickets wait at the registration desk: A101 of Dewi (000002) ahead of
// A102 of Eko (000005), each with its desk row (1101, 1102), clinic row (101,
// 102), pharmacy and cashier rows.
class TwoWaiting : public HandOver {
protected:
    // The base fixture's queue rows are deleted first, so each test sees only these two tickets.
    // A101 is inserted before A102, so its rows get the lower ids and come first in the list.
    void SetUp() override {
        HandOver::SetUp();
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (99,'Pendaftaran',1)"));
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, tgl_lahir, nama_kk, sex_id, typepatient_id, no_kartu) VALUES "
            "('000002','Dewi','1985-03-04','Rudi',2,2,'0002222'),('000005','Eko','1979-11-12','Eko',1,2,"
            "'0005555')"));
        ticket("A101", 101, 1101, "000002", "Dewi", "0002222");
        ticket("A102", 102, 1102, "000005", "Eko", "0005555");
    }

    // Writes a ticket's four rows. The desk row is numbered with deskNo, and its NoIndex is that
    // number as text. The clinic row is numbered with clinicNo, and its NoIndex is the code. The
    // pharmacy and cashier rows are numbered with deskNo. For example, ticket("A102", 102, 1102,
    // ...) gives the rows listed in eko in the first test.
    void ticket(const char* code, int clinicNo, int deskNo, const char* patient, const char* name,
                const char* card) {
        const QString desk = QString::number(deskNo);
        // Only the desk row carries the code as its clinic code; the other three rows leave it
        // empty.
        row(today, "Pendaftaran", "Pendaftaran", code, deskNo, desk.toUtf8().constData(), name, code,
            "POLI UMUM", patient, card);
        row(today, "POLI UMUM", "POLI UMUM", code, clinicNo, code, name, "", "POLI UMUM", patient, card);
        row(today, "Obat", "", code, deskNo, code, name, "", "POLI UMUM", patient, card);
        row(today, "Kasir", "", code, deskNo, code, name, "", "POLI UMUM", patient, card);
    }

    // The desk with its list loaded: A101, the first waiting row, is current.
    TFLayarClient& deskWithList(Deliverable d) {
        TFLayarClient& screen = desk(d);
        // Choosing the registration unit before the refresh makes btn_refreshClick load that
        // unit's waiting rows.
        screen.ComboBox1->addItem(QStringLiteral("Pendaftaran"));
        screen.ComboBox1->setCurrentText(QStringLiteral("Pendaftaran"));
        screen.btn_refreshClick();
        EXPECT_EQ(screen.DisplayNomor->text(), QStringLiteral("A101"));
        EXPECT_EQ(screen.lbl_NoIndexPasien, QStringLiteral("000002"));
        // Dialog texts from loading the list are dropped, so the tests' later checks see only what
        // the hand-over shows.
        dialogs.clear();
        return screen;
    }

    // The clerk picks Eko's ticket A102 and hands it over.
    static void pickEko(TFLayarClient& screen) {
        // The ticket is built field by field to match A102's desk row (number 1102, index 000005,
        // clinic code A102) and is taken as picked, not as the list's current row.
        TFLayarClient::Ticket eko;
        eko.code = QStringLiteral("A102");
        eko.no = QStringLiteral("1102");
        eko.name = QStringLiteral("Eko");
        eko.index = QStringLiteral("000005");
        eko.clinicCode = QStringLiteral("A102");
        eko.listedWaiting = true;
        screen.takeTicket(eko, TFLayarClient::TicketOrigin::Picked);
    }

    // Rows of a code today: unit|kode|kode_poli|NoUrut|NoIndex|patient.
    QStringList rowsOf(const char* code) {
        // The date is matched with LIKE, so rows whose TanggalFingger carries a time after the day
        // still match. Ordering by id keeps the insert order: desk, clinic, pharmacy, cashier.
        return db.rows(QStringLiteral("SELECT UnitID, kode, kode_poli, NoUrut, NoIndex, NoPasien FROM "
                                      "finger_unit WHERE TanggalFingger LIKE '%1%' AND kode='%2' ORDER BY id")
                           .arg(today, QString::fromUtf8(code)));
    }
};

// The form's own refresh after saving, and a list reload while the form is
// open, make A101 current again; the re-coding still writes for A102.
TEST_F(TwoWaiting, ReCodingWritesForTheTicketHandedOverNotTheListsFirst) {
    // Both lists equal the rows ticket() writes, so the save must leave A102 and A101 as they
    // were. Later in the test, no row may take code A103.
    const QStringList eko{"Pendaftaran|A102|A102|1102|1102|000005", "POLI UMUM|A102||102|A102|000005",
                          "Obat|A102||1102|A102|000005", "Kasir|A102||1102|A102|000005"};
    const QStringList dewi{"Pendaftaran|A101|A101|1101|1101|000002", "POLI UMUM|A101||101|A101|000002",
                           "Obat|A101||1101|A101|000002", "Kasir|A101||1101|A101|000002"};
    struct Case {
        const char* name;
        bool reloadWhileOpen;
    };
    // Two deliverables times two cases gives four passes over the same fixture.
    const Case cases[] = {{"saved at once", false}, {"list reloaded while the form is open", true}};
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(core::traitsOf(d).executableName.toStdString() + ": " + c.name);
            TFLayarClient& screen = deskWithList(d);
            pickEko(screen);
            bool shown = false;
            // This step runs when the registration form is shown modally. It records that the form
            // appeared, optionally reloads the list (which makes A101 current again), and then
            // saves with the form's own button.
            dialogs.modalSteps.push_back([&](platform::FormBase& base) {
                auto& form = dynamic_cast<RegistrationForm&>(base);
                shown = true;
                if (c.reloadWhileOpen)
                    screen.btn_refreshClick(); // the list timer's reload
                form.SpeedButton2Click();
                return form.modalResult();
            });
            screen.S1Click();

            ASSERT_TRUE(shown);
            EXPECT_EQ(rowsOf("A102"), eko);
            EXPECT_EQ(rowsOf("A101"), dewi);
            EXPECT_EQ(rowsOf("A103"), QStringList());
            // Exactly one visit for A102's patient shows that the save registered the picked
            // ticket once and did not register A101's patient.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id='000005'")),
                      QStringLiteral("1"));
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();

            // This reset leaves the tables as SetUp did; the unit and patient rows are never
            // deleted, so they stay in place.
            db.exec(QStringLiteral("DELETE FROM finger_unit"));
            db.exec(QStringLiteral("DELETE FROM visits"));
            ticket("A101", 101, 1101, "000002", "Dewi", "0002222");
            ticket("A102", 102, 1102, "000005", "Eko", "0005555");
        }
    }
}

// The re-registered desk row carries the ticket's code as its clinic code, so
// the desk's call of it marks the ticket's clinic row.
TEST_F(TwoWaiting, DeskCallOfTheReRegisteredTicketMarksItsClinicRow) {
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        TFLayarClient& screen = deskWithList(d);
        pickEko(screen);
        dialogs.modalSteps.push_back([](platform::FormBase& base) {
            auto& form = dynamic_cast<RegistrationForm&>(base);
            form.SpeedButton2Click();
            return form.modalResult();
        });
        screen.S1Click();
        // Before calling, the desk row of A102 must still carry A102 as its clinic code; the call
        // relies on that code to find the clinic row.
        ASSERT_EQ(rowsOf("A102").value(0), QStringLiteral("Pendaftaran|A102|A102|1102|1102|000005"));

        // The ticket is picked again after the save, so the call acts on A102 and not on whatever
        // the list made current.
        screen.lbl_awal = QStringLiteral("1");
        pickEko(screen);
        screen.BitUlangClick();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A102' AND UnitID='POLI "
                                           "UMUM'")),
                  QStringLiteral("sudah"));
        // A101's clinic row keeps its unit name in poli, so the call marked only the picked
        // ticket.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A101' AND UnitID='POLI "
                                           "UMUM'")),
                  QStringLiteral("POLI UMUM"));

        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        // The call also writes to finger_loket, so that table is cleared as well before the next
        // deliverable.
        db.exec(QStringLiteral("DELETE FROM finger_loket"));
        ticket("A101", 101, 1101, "000002", "Dewi", "0002222");
        ticket("A102", 102, 1102, "000005", "Eko", "0005555");
    }
}

// Rows the server examines for a hand-over's look-ups (the form opened and
// closed) and for a re-coding.
struct HandOverReads {
    // Both fields are differences of the connection's examined-row counter. reCoding stays 0 for
    // editions that hand over to the other form.
    qint64 handOver = 0;
    qint64 reCoding = 0;
};

class HandOverHistory : public HandOver {
protected:
    HandOverReads reads(Deliverable d) {
        TFLayarClient& screen = desk(d);
        platform::Connection& c = app->connection();
        HandOverReads out;
        Shown seen;
        onShow(seen, false);
        // Only the app's own connection is measured, so statements the fixture runs through db are
        // not counted.
        qint64 before = testing_support::rowsExamined(c);
        screen.S1Click();
        out.handOver = testing_support::rowsExamined(c) - before;
        EXPECT_TRUE(seen.shown);
        // The re-coding is measured on its own only where the desk runs it with btn6Click after
        // setting the new code; otherwise the hand-over's count already includes whatever the form
        // does.
        if (!app->traits().handoverToSimpusForm) {
            screen.lbl1 = QStringLiteral("A004");
            before = testing_support::rowsExamined(c);
            screen.btn6Click();
            out.reCoding = testing_support::rowsExamined(c) - before;
        }
        // Today's rows are deleted and the ticket is refilled, so every call of reads starts from
        // the same rows; the earlier-day history is kept.
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE TanggalFingger LIKE '%1%'").arg(today));
        fillTicket();
        return out;
    }
    // Ticket A003 on each of 700 earlier days, its four rows, every hundredth day Ani's.
    void addHistory() {
        // 700 days times four units gives 2800 rows, all with code A003. Days 100, 200 … 700
        // (seven days) belong to patient P002, and every other day has a patient number built from
        // the day, such as H1.
        db.exec(QStringLiteral(
            "INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, kode_poli, NoUrut, "
            "NoIndex, NoPasien, NamaPasien, NoKartu) SELECT DATE_FORMAT(CURDATE() - INTERVAL s.seq DAY, "
            "'%Y-%m-%d'), u.unit, u.rujukan, 'POLI UMUM', 'A003', 'A003', 3, 'A003', IF(s.seq % 100 = 0, "
            "'P002', CONCAT('H', s.seq)), 'Ani', '0001234' FROM seq_1_to_700 s, (SELECT 'Pendaftaran' AS "
            "unit, 'Pendaftaran' AS rujukan UNION ALL SELECT 'POLI UMUM', 'POLI UMUM' UNION ALL SELECT "
            "'Obat', '' UNION ALL SELECT 'Kasir', '') u"));
        // Refreshing the index statistics lets the server plan with the added rows counted.
        db.exec(QStringLiteral("ANALYZE TABLE finger_unit"));
    }
};

// A code that recurs every day costs the hand-over and its re-coding no more
// reads after two years than on the first day.
TEST_F(HandOverHistory, LookUpsReadAsManyRowsWithHistoryAsWithout) {
    const Deliverable editions[] = {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023,
                                    Deliverable::TandroCloud, Deliverable::Tandro};
    // All four editions are measured without history before any history is added, so every
    // edition's baseline comes from the same table.
    std::vector<HandOverReads> without;
    for (Deliverable d : editions)
        without.push_back(reads(d));
    addHistory();
    for (std::size_t i = 0; i < std::size(editions); ++i) {
        SCOPED_TRACE(core::traitsOf(editions[i]).executableName.toStdString());
        const HandOverReads with = reads(editions[i]);
        // The bound allows half again plus ten rows. For example, 40 rows without history allows
        // up to 70; with integer division, 5 allows 7 + 10 = 17.
        EXPECT_LE(with.handOver, without[i].handOver * 3 / 2 + 10)
            << "without history: " << without[i].handOver;
        EXPECT_LE(with.reCoding, without[i].reCoding * 3 / 2 + 10)
            << "without history: " << without[i].reCoding;
    }
}

} // namespace

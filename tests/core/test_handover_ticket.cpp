#include "handover_fixture.h"

using core::Deliverable;
using handover_tests::HandOver;
using registration::RegistrationForm;

namespace {

// Two tickets wait at the registration desk: A101 of Dewi (000002) ahead of
// A102 of Eko (000005), each with its desk row (1101, 1102), clinic row (101,
// 102), pharmacy and cashier rows.
class TwoWaiting : public HandOver {
protected:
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

    void ticket(const char* code, int clinicNo, int deskNo, const char* patient, const char* name,
                const char* card) {
        const QString desk = QString::number(deskNo);
        row(today, "Pendaftaran", "Pendaftaran", code, deskNo, desk.toUtf8().constData(), name, code,
            "POLI UMUM", patient, card);
        row(today, "POLI UMUM", "POLI UMUM", code, clinicNo, code, name, "", "POLI UMUM", patient, card);
        row(today, "Obat", "", code, deskNo, code, name, "", "POLI UMUM", patient, card);
        row(today, "Kasir", "", code, deskNo, code, name, "", "POLI UMUM", patient, card);
    }

    // The desk with its list loaded: A101, the first waiting row, is current.
    TFLayarClient& deskWithList(Deliverable d) {
        TFLayarClient& screen = desk(d);
        screen.ComboBox1->addItem(QStringLiteral("Pendaftaran"));
        screen.ComboBox1->setCurrentText(QStringLiteral("Pendaftaran"));
        screen.btn_refreshClick();
        EXPECT_EQ(screen.DisplayNomor->text(), QStringLiteral("A101"));
        EXPECT_EQ(screen.lbl_NoIndexPasien, QStringLiteral("000002"));
        dialogs.clear();
        return screen;
    }

    // The clerk picks Eko's ticket A102 and hands it over.
    static void pickEko(TFLayarClient& screen) {
        screen.takeTicket(QStringLiteral("A102"), QStringLiteral("1102"), QStringLiteral("Eko"),
                          QStringLiteral("000005"), TFLayarClient::TicketOrigin::Picked);
    }

    // Rows of a code today: unit|kode|kode_poli|NoUrut|NoIndex|patient.
    QStringList rowsOf(const char* code) {
        return db.rows(QStringLiteral("SELECT UnitID, kode, kode_poli, NoUrut, NoIndex, NoPasien FROM "
                                      "finger_unit WHERE TanggalFingger LIKE '%1%' AND kode='%2' ORDER BY id")
                           .arg(today, QString::fromUtf8(code)));
    }
};

// The form's own refresh after saving, and a list reload while the form is
// open, make A101 current again; the re-coding still writes for A102.
TEST_F(TwoWaiting, ReCodingWritesForTheTicketHandedOverNotTheListsFirst) {
    const QStringList eko{"Pendaftaran|A102|A102|1102|1102|000005", "POLI UMUM|A102||102|A102|000005",
                          "Obat|A102||1102|A102|000005", "Kasir|A102||1102|A102|000005"};
    const QStringList dewi{"Pendaftaran|A101|A101|1101|1101|000002", "POLI UMUM|A101||101|A101|000002",
                           "Obat|A101||1101|A101|000002", "Kasir|A101||1101|A101|000002"};
    struct Case {
        const char* name;
        bool reloadWhileOpen;
    };
    const Case cases[] = {{"saved at once", false}, {"list reloaded while the form is open", true}};
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(core::traitsOf(d).executableName.toStdString() + ": " + c.name);
            TFLayarClient& screen = deskWithList(d);
            pickEko(screen);
            bool shown = false;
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
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id='000005'")),
                      QStringLiteral("1"));
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();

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
        ASSERT_EQ(rowsOf("A102").value(0), QStringLiteral("Pendaftaran|A102|A102|1102|1102|000005"));

        screen.lbl_awal = QStringLiteral("1");
        pickEko(screen);
        screen.BitUlangClick();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A102' AND UnitID='POLI "
                                           "UMUM'")),
                  QStringLiteral("sudah"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A101' AND UnitID='POLI "
                                           "UMUM'")),
                  QStringLiteral("POLI UMUM"));

        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM finger_loket"));
        ticket("A101", 101, 1101, "000002", "Dewi", "0002222");
        ticket("A102", 102, 1102, "000005", "Eko", "0005555");
    }
}

} // namespace

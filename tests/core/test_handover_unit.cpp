#include "handover_fixture.h"
#include "platform/db/Connection.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using core::Deliverable;
using handover_tests::HandOver;
using registration::RegistrationForm;

namespace {

// A hand-over whose save and re-coding are one unit: when the re-coding
// cannot finish, neither the visit nor the re-registration's rows stay, the
// ticket's old rows are as they were, and saving again registers once.
class HandOverUnit : public HandOver {
protected:
    // Hands Ani's ticket over and saves it with the form's own handler.
    void handOverAndSave(TFLayarClient& screen) {
        dialogs.modalSteps.push_back([](platform::FormBase& base) {
            auto& form = dynamic_cast<RegistrationForm&>(base);
            form.SpeedButton2Click();
            return form.modalResult();
        });
        screen.S1Click();
        dialogs.modalSteps.clear();
    }
    QString visits() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits")); }
    // The edition's word after a failed save: u1 shows its message, 2023 none.
    static bool saysSo(Deliverable d) { return d == Deliverable::TandroReg_u1_2024; }

    // After the failure: saving again writes one visit and the re-coded rows.
    void savesOnceAgain(Deliverable d, const QStringList& recoded) {
        dialogs.clear();
        handOverAndSave(desk(d));
        EXPECT_EQ(visits(), QStringLiteral("1"));
        EXPECT_EQ(todaysRows(), recoded);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    }
    QStringList recodedRows(Deliverable d) const {
        const QString onsite = QStringLiteral("(OnsiteUlang) Ani");
        QStringList rows{"Pendaftaran|A003|7|7|" + onsite, "POLI UMUM|A003|3|A003|" + onsite,
                         "Obat|A003|7|A003|" + onsite, "Kasir|A003|7|A003|" + onsite};
        if (d == Deliverable::TandroReg_u1_2024)
            rows.prepend("Obat|A003|7|A003|" + onsite); // an earlier on-site row stays
        return rows;
    }
    void restore() {
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM visits"));
        fillTicket();
    }
};

// A re-coding the server refuses (here: a trigger on the desk row's new code).
TEST_F(HandOverUnit, RefusedReCodingLeavesNothingOfTheSave) {
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        db.exec(QStringLiteral("CREATE TRIGGER refuse_recoding BEFORE UPDATE ON finger_unit FOR EACH ROW "
                               "IF NEW.UnitID = 'Pendaftaran' AND NEW.kode <> OLD.kode THEN "
                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF"));
        const QStringList before = todaysRows();
        handOverAndSave(desk(d));
        EXPECT_EQ(todaysRows(), before);
        EXPECT_EQ(visits(), QStringLiteral("0"));
        if (saysSo(d))
            EXPECT_FALSE(dialogs.texts().isEmpty());

        db.exec(QStringLiteral("DROP TRIGGER refuse_recoding"));
        savesOnceAgain(d, recodedRows(d));
        restore();
    }
}

// Another program's transaction holds the ticket's cashier row and, once the
// desk's re-coding waits for it, asks for the ticket's clinic row, which the
// re-coding has locked: a deadlock. The other program has written far more, so
// the server gives up the desk's transaction, and the desk must leave nothing.
TEST_F(HandOverUnit, DeadlockWithAnotherSessionLeavesNothingOfTheSave) {
    db.exec(QStringLiteral("CREATE TABLE other_work (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    for (Deliverable d : {Deliverable::TandroReg_u1_2024, Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        const QString clinicRow =
            db.scalar(QStringLiteral("SELECT id FROM finger_unit WHERE kode='A003' AND UnitID='POLI UMUM'"));
        const QString cashierRow = db.scalar(QStringLiteral(
            "SELECT id FROM finger_unit WHERE kode='A003' AND UnitID='Kasir' AND NamaPasien='Ani'"));
        const QStringList before = todaysRows();
        TFLayarClient& screen = desk(d);
        const QString deskSession = app->connection()
                                        .execute(QStringLiteral("SELECT CONNECTION_ID() AS id"))
                                        .firstValue(QStringLiteral("id"));

        auto other = registration_tests::connectTo(db);
        auto watch = registration_tests::connectTo(db);
        other->connect();
        watch->connect();
        const QString otherSession =
            other->execute(QStringLiteral("SELECT CONNECTION_ID() AS id")).firstValue(QStringLiteral("id"));
        // The desk's re-coding deletes the ticket's old rows and waits for the
        // cashier row that the other holds. The clinic row comes before the
        // cashier row in every order the delete can read them (index of code
        // and day, index of day, primary key), so it is locked by then. Named
        // by both sessions, so that the server's cached transaction table of
        // an earlier round, or a wait at another statement, does not count.
        const QString recodingWaits =
            QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.INNODB_TRX w "
                           "JOIN information_schema.INNODB_LOCK_WAITS lw ON lw.requesting_trx_id = w.trx_id "
                           "JOIN information_schema.INNODB_TRX b ON b.trx_id = lw.blocking_trx_id "
                           "WHERE w.trx_state = 'LOCK WAIT' AND w.trx_mysql_thread_id = %1 "
                           "AND w.trx_query LIKE 'delete from finger_unit %' "
                           "AND b.trx_mysql_thread_id = %2")
                .arg(deskSession, otherSession);
        std::promise<void> holding;
        std::atomic<bool> deskWaited{false};
        QString otherError;
        std::thread program([&] {
            try {
                other->execute(QStringLiteral("START TRANSACTION"));
                other->execute(QStringLiteral("INSERT INTO other_work (v) SELECT seq FROM seq_1_to_2000"));
                other->execute(
                    QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE").arg(cashierRow));
                holding.set_value();
                // Wait (generously) until the desk's re-coding waits for the cashier row.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < until) {
                    if (watch->execute(recodingWaits).firstValue(QStringLiteral("n")) !=
                        QStringLiteral("0")) {
                        deskWaited = true;
                        break;
                    }
                    // The server renews its transaction table only after 100 ms without a read.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                }
                if (deskWaited)
                    other->execute(
                        QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE").arg(clinicRow));
            } catch (const platform::AppError& e) {
                otherError = e.text();
            }
            try {
                other->execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        });
        holding.get_future().wait();
        handOverAndSave(screen);
        program.join();

        ASSERT_TRUE(deskWaited);
        EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
        EXPECT_EQ(todaysRows(), before);
        EXPECT_EQ(visits(), QStringLiteral("0"));
        if (saysSo(d))
            EXPECT_FALSE(dialogs.texts().isEmpty());

        savesOnceAgain(d, recodedRows(d));
        restore();
    }
}

} // namespace

#include "core/DeadlockRetry.h"
#include "deadlock_series.h"
#include "handover_fixture.h"
#include "platform/db/Connection.h"

using core::Deliverable;
using handover_tests::HandOver;

namespace {

// A hand-over whose save and re-coding are one unit: when the re-coding
// cannot finish, neither the visit nor the re-registration's rows stay, the
// ticket's old rows are as they were, and saving again registers once.
class HandOverUnit : public HandOver {
protected:
    // Hands Ani's ticket over and saves it with the form's own handler.
    void handOverAndSave(TFLayarClient& screen) {
        saveWhenShown();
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

// Other programs' transactions, one after the other, hold the ticket's
// cashier row and, once the desk's re-coding waits for it, ask for the
// ticket's clinic row, which the re-coding has locked: a deadlock at every run
// of the save. Each other program has written more, so the server gives up
// the desk's transaction each time; after the last run the desk must leave
// nothing.
TEST_F(HandOverUnit, DeadlockAtEveryRunLeavesNothingOfTheSave) {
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
        // The clinic row comes before the cashier row in every order the
        // re-coding's delete can read them (index of code and day, index of
        // day, primary key), so it is locked by the time the delete waits.
        call_testing::DeadlockSeries others(
            db, core::kDeadlockRuns,
            {QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE").arg(cashierRow),
             QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE").arg(clinicRow), deskSession,
             QStringLiteral("delete from finger_unit %")});
        handOverAndSave(screen);
        const QStringList errors = others.finish();

        EXPECT_EQ(others.sawTheDeskWait(), core::kDeadlockRuns);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        EXPECT_EQ(todaysRows(), before);
        EXPECT_EQ(visits(), QStringLiteral("0"));
        if (saysSo(d))
            EXPECT_TRUE(dialogs.texts().join(u'|').contains(QStringLiteral("Deadlock found")))
                << dialogs.texts().join(u'|').toStdString();

        savesOnceAgain(d, recodedRows(d));
        restore();
    }
}

} // namespace

// The hand-over beside another desk's work on the tables as a site has them
// before it runs db/upgrade.sql: there every statement of the re-coding and
// of the other desk reads the whole queue table.
#include "core/CallStatements.h"
#include "handover_fixture.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

using core::Deliverable;
using handover_tests::HandOver;

namespace {

// Another desk's transaction at the session's REPEATABLE READ. It has written
// more than the hand-over's save (on a site's table, a statement that reads
// every row takes thousands of lock entries, which weigh as much), holds one
// row of the queue, and once the desk's save waits for a locked row, runs the
// desk mark that reads the whole table (and so the save's new rows); then it
// rolls back. When the save never waits, it runs the mark once the save has
// returned.
class OtherDesk {
public:
    OtherDesk(const testing_support::TestDatabase& db, const QString& deskSession, QString hold, QString mark)
        : m_thread([this, &db, deskSession, hold = std::move(hold), mark = std::move(mark)] {
              run(db, deskSession, hold, mark);
          }) {
        m_holding.get_future().wait();
    }
    ~OtherDesk() { finish(); }
    OtherDesk(const OtherDesk&) = delete;
    OtherDesk& operator=(const OtherDesk&) = delete;

    void saveReturned() { m_saveReturned = true; }
    QString finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }
    bool sawTheSaveWait() const { return m_sawWait; }

private:
    void run(const testing_support::TestDatabase& db, const QString& deskSession, const QString& hold,
             const QString& mark) {
        bool holding = false;
        try {
            const std::unique_ptr<platform::Connection> session = db.newConnection();
            platform::Connection& c = *session;
            c.connect();
            c.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout=20"));
            c.execute(QStringLiteral("START TRANSACTION"));
            c.execute(QStringLiteral("insert into workers (id, nama, jabatan, aktif) select 10000 + seq, "
                                     "'Staf', 'Lain', 0 from seq_1_to_300"));
            c.execute(hold);
            holding = true;
            m_holding.set_value();
            const QString waits = QStringLiteral("select count(*) as n from information_schema.processlist "
                                                 "where id=%1 and command='Query' and time_ms > 50 and "
                                                 "(info like 'delete %' or info like 'update %')")
                                      .arg(deskSession);
            QElapsedTimer clock;
            clock.start();
            while (!m_saveReturned && clock.elapsed() < 30000 && !m_sawWait) {
                m_sawWait = c.execute(waits).firstValue(QStringLiteral("n")) != QStringLiteral("0");
                if (!m_sawWait)
                    QThread::msleep(2);
            }
            c.execute(mark);
            c.execute(QStringLiteral("ROLLBACK"));
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
            if (!holding)
                m_holding.set_value();
        }
    }

    std::promise<void> m_holding;
    std::atomic<bool> m_saveReturned{false};
    std::atomic<bool> m_sawWait{false};
    QString m_error;
    std::thread m_thread;
};

class HandOverOnSiteTables : public testing_support::OnTablesWithoutUpgrade, public HandOver {
protected:
    void SetUp() override {
        HandOver::SetUp();
        // Budi's ticket A001, waiting at the registration desk.
        row(today, "POLI UMUM", "POLI UMUM", "A001", 1, "A001", "Budi", "", "POLI UMUM", "P001", "0");
        row(today + QStringLiteral(" 07:00:00"), "Pendaftaran", "Pendaftaran", "A001", 1, "1", "Budi", "A001",
            "POLI UMUM", "P001", "0");
    }

    // Ani's ticket handed over and saved with the form's own handler, beside
    // the other desk; what that desk met.
    QString handOverBeside(Deliverable d, const QString& hold, const QString& mark) {
        TFLayarClient& screen = desk(d);
        const QString session = app->connection()
                                    .execute(QStringLiteral("SELECT CONNECTION_ID() AS id"))
                                    .firstValue(QStringLiteral("id"));
        OtherDesk other(db, session, hold, mark);
        saveWhenShown();
        screen.S1Click();
        dialogs.modalSteps.clear();
        other.saveReturned();
        return other.finish();
    }

    // A hand-over's save that has inserted its desk row and not yet committed.
    std::unique_ptr<platform::Connection> saveNotYetCommitted() {
        std::unique_ptr<platform::Connection> save = db.newConnection();
        save->connect();
        save->execute(core::kSetReadCommitted);
        save->execute(QStringLiteral("START TRANSACTION"));
        save->execute(
            QStringLiteral("INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, "
                           "NoUrut, NoIndex, NoPasien, NamaPasien) VALUES ('%1', 'Pendaftaran', "
                           "'Pendaftaran', 'POLI UMUM', 'A004', 8, '8', 'P002', '(OnsiteUlang) Ani')")
                .arg(today));
        return save;
    }

    QString markOf(const char* code) {
        return core::n1MarkCalledAtRegistration(db.admin(), QString::fromUtf8(code), today,
                                                QStringLiteral("POLI UMUM"));
    }
    QString rowIdOf(const char* patient, const char* unit) {
        return db.scalar(QStringLiteral("SELECT id FROM finger_unit WHERE NoPasien='%1' AND UnitID='%2' AND "
                                        "NamaPasien NOT LIKE '(%%'")
                             .arg(QString::fromUtf8(patient), QString::fromUtf8(unit)));
    }

    // Today's rows once the re-registration has taken the place of Ani's
    // ticket rows (an earlier on-site row stays) with the ticket's code and
    // numbers; Budi's ticket as it was.
    void expectSavedOnce() {
        const QString onsite = QStringLiteral("(OnsiteUlang) Ani");
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits")), QStringLiteral("1"));
        const QStringList expected{"Obat|A003|7|A003|" + onsite,      "POLI UMUM|A001|1|A001|Budi",
                                   "Pendaftaran|A001|1|1|Budi",       "Pendaftaran|A003|7|7|" + onsite,
                                   "POLI UMUM|A003|3|A003|" + onsite, "Obat|A003|7|A003|" + onsite,
                                   "Kasir|A003|7|A003|" + onsite};
        EXPECT_EQ(todaysRows().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    }
};

// The other desk marks Budi's ticket while the hand-over of Ani's ticket
// re-codes: the re-coding passes the row of Budi's ticket that the other
// desk holds, so neither waits for the other.
TEST_F(HandOverOnSiteTables, ReCodingPassesAnotherTicketsRowThatAnotherDeskHolds) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    const QString hold = QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE")
                             .arg(rowIdOf("P001", "Pendaftaran"));
    const QString error = handOverBeside(Deliverable::TandroReg_u1_2024, hold, markOf("A001"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    expectSavedOnce();
}

// The other desk holds a row of Ani's own ticket, which the re-coding deletes,
// and then marks the ticket: the server gives up the hand-over's save as the
// deadlock's victim, whole; it runs again once the other desk is done.
TEST_F(HandOverOnSiteTables, SaveGivenUpAsADeadlocksVictimRunsAgain) {
    const QString hold = QStringLiteral("SELECT id FROM finger_unit WHERE id=%1 FOR UPDATE")
                             .arg(db.scalar(QStringLiteral("SELECT id FROM finger_unit WHERE kode='A003' AND "
                                                           "UnitID='Kasir' AND NamaPasien='Ani'")));
    const QString error = handOverBeside(Deliverable::TandroReg_u1_2024, hold, markOf("A003"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    expectSavedOnce();
}

// A hand-over's save has inserted its rows and not yet committed when the
// registration desk marks the ticket it called (Budi's): the mark passes the
// rows not yet committed instead of waiting for them while it holds every row
// of the table it has read.
TEST_F(HandOverOnSiteTables, DeskMarkPassesTheRowsOfASaveNotYetCommitted) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    TFLayarClient& screen = desk(Deliverable::TandroReg_u1_2024);
    const std::unique_ptr<platform::Connection> save = saveNotYetCommitted();
    screen.Label5->setText(QStringLiteral("A001"));
    screen.Label7->setText(QStringLiteral("POLI UMUM"));
    platform::runGuarded(dialogs, [&screen] { screen.Button6Click(); });
    save->execute(QStringLiteral("ROLLBACK"));

    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT poli FROM finger_unit WHERE kode='A001' AND UnitID='POLI UMUM'")),
        QStringLiteral("sudah"));
}

// The same save not yet committed while the registration desk calls Budi's
// ticket: the call finds the ticket's rows without locks and locks only
// them, so it passes the save's rows instead of waiting for them.
TEST_F(HandOverOnSiteTables, DeskCallPassesTheRowsOfASaveNotYetCommitted) {
    ASSERT_EQ(db.secondaryIndexes(), 0);
    TFLayarClient& screen = desk(Deliverable::TandroReg_u3_2024);
    screen.lbl_awal = QStringLiteral("1");
    screen.Button6Click();
    ASSERT_EQ(screen.DisplayNomor->text(), QStringLiteral("A001"));
    const std::unique_ptr<platform::Connection> save = saveNotYetCommitted();
    platform::runGuarded(dialogs, [&screen] { screen.BitUlangClick(); });
    save->execute(QStringLiteral("ROLLBACK"));

    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT status FROM finger_unit WHERE kode='A001' AND "
                                       "UnitID='Pendaftaran'")),
              QStringLiteral("sudah"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_loket WHERE kode='A001'")),
              QStringLiteral("1"));
}

} // namespace

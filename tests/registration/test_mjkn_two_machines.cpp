/*
 * Runs two registration chains for one pending booking at the same time, each on its own
 * connection, and checks that only one registration results. The fixture seeds one clinic and one
 * 'Belum' booking for card 0001234. It also adds a trigger that makes every finger_unit insert
 * wait on a named gate lock. The test holds the gate from an admin connection and starts the first
 * machine, waiting until it blocks in the trigger. It then starts the second and waits until that
 * one blocks on the numbering lock, and only then releases the gate.
 */
#include "core/Edition.h"
#include "platform/db/Sql.h"
#include "registration/MjknChain.h"
#include "registration_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace registration;
using core::Deliverable;
using registration_tests::clockAt;
using registration_tests::connectTo;

namespace {

// Two self-service machines that took the same pending booking (each found
// no queue entry of the card) run their chains on their own connections. The
// first is held inside its first queue-row insert, under the numbering lock,
// until the second waits for that lock.
class TwoMachinesOneBooking : public ::testing::Test {
protected:
    // db is declared before admin, so it exists when connectTo(db) runs; the working directory
    // moves into a temporary directory and the destructor moves it back.
    TwoMachinesOneBooking() : admin(connectTo(db)), previousDir(QDir::currentPath()) {
        QDir::setCurrent(workDir.path());
        db.exec(QStringLiteral("INSERT INTO units (id, unit) VALUES (1,'POLI UMUM')"));
        db.exec(QStringLiteral("INSERT INTO units_antrian (id, unit) VALUES (31,'POLI UMUM')"));
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, kddoktermjkn) VALUES ('POLI UMUM','A','1',1,11,'001','D1')"));
        db.exec(QStringLiteral(
            "INSERT INTO finger_online (no_bpjs, nama, tgl_sms, tgl_kunjungan, unit_id, poli, status, flag, "
            "kodedoktermjkn) VALUES ('0001234','SITI','2024-09-18','2024-09-20','001','POLI UMUM','2',"
            "'Belum','D1')"));
        registration_tests::ensureProcedure(db, QStringLiteral("SPinsertFingerUnitJKN"));
        // The gate name carries the database name, so tests using other test databases on the same
        // server never contend for one named lock.
        gate = QStringLiteral("gate_") + db.name();
        // Each finger_unit insert waits up to 60 seconds for the gate and then frees it at once,
        // so while the admin holds the gate every insert stops here.
        db.exec(
            QStringLiteral("CREATE TRIGGER hold_first_row BEFORE INSERT ON finger_unit FOR EACH ROW BEGIN "
                           "DO GET_LOCK('%1', 60); DO RELEASE_LOCK('%1'); END")
                .arg(gate));
    }
    ~TwoMachinesOneBooking() override { QDir::setCurrent(previousDir); }

    struct Machine {
        std::unique_ptr<platform::Connection> connection;
        MjknChainEnd end;
        QString failure;
    };

    // Exceptions are stored rather than left to escape the thread, where they would call
    // std::terminate; the checks then report them as failure text.
    void run(Machine& m, Deliverable d) {
        try {
            MjknInboxFields fields = registration_tests::mjknBooking();
            m.end = MjknChain(*m.connection, core::traitsOf(d), clock).run(fields);
        } catch (const std::exception& e) {
            m.failure = QString::fromUtf8(e.what());
        }
    }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> admin;
    QString gate;
    platform::Clock clock = clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 30)));
    QTemporaryDir workDir;
    QString previousDir;
};

TEST_F(TwoMachinesOneBooking, TheSecondMachineFindsTheBookingRegisteredUnderTheLock) {
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        for (const char* table : {"finger_unit", "finger_online_pasien", "finger_laporan"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        // Each deliverable starts from the same state: rows from the previous pass are deleted and
        // the booking goes back to 'Belum' with an empty no_apm.
        db.exec(QStringLiteral("UPDATE finger_online SET flag='Belum', no_apm=''"));

        // A zero wait requires the gate to be free now; otherwise the first machine would never be
        // stopped inside its insert.
        ASSERT_EQ(admin->execute(QStringLiteral("SELECT GET_LOCK('%1', 0) AS g").arg(gate))
                      .firstValue(QStringLiteral("g")),
                  QStringLiteral("1"));
        Machine first{connectTo(db), {}, {}};
        Machine second{connectTo(db), {}, {}};
        // Session ids are read before the threads start so the admin can find each connection
        // among the waiting sessions.
        const QString firstSession = registration_tests::sessionOf(*first.connection);
        const QString secondSession = registration_tests::sessionOf(*second.connection);
        std::thread one([&] { run(first, d); });
        const bool firstHeld = registration_tests::waitsForALock(*admin, firstSession);
        std::thread two;
        bool secondWaits = false;
        if (firstHeld) {
            two = std::thread([&] { run(second, d); });
            secondWaits = registration_tests::waitsForALock(*admin, secondSession);
        }
        // The gate is released and both threads are joined before any ASSERT can return early,
        // since destroying a joinable std::thread ends the process.
        admin->execute(QStringLiteral("DO RELEASE_LOCK('%1')").arg(gate));
        one.join();
        if (two.joinable())
            two.join();
        ASSERT_TRUE(firstHeld) << "the first machine never reached its queue rows";
        ASSERT_TRUE(secondWaits) << "the second machine did not wait for the numbering lock";

        EXPECT_EQ(first.failure, QString());
        EXPECT_EQ(second.failure, QString());
        EXPECT_TRUE(first.end.completed);
        // The second machine ends neither completed nor with a message, while the rows below show
        // a single registration under code A001.
        EXPECT_FALSE(second.end.completed);
        EXPECT_EQ(second.end.message, QString());
        // One registration: four queue rows with one code, one copy, one log row.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT kode), MIN(kode) FROM finger_unit "
                                         "WHERE NoKartu='0001234'")),
                  QStringList{QStringLiteral("4|1|A001")});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien")),
                  QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("1"));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT flag, no_apm FROM finger_online")),
                  QStringList{QStringLiteral("sudah|A001")});
    }
}

} // namespace

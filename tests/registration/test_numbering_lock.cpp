/*
 * Checks NumberingLock, the per-day lock a connection holds around queue numbering, together with
 * QueueNumbering used under it. Two connections, a and b, share one test database seeded with one
 * clinic whose nomerurut is 'A', the letter of the codes checked below. The tests show that the
 * lock excludes other connections only for the same day and database, and that its destructor
 * frees it even when an error unwinds. They also show that a second desk numbers only after the
 * first desk's rows are in, and that two desks registering at once never repeat a number.
 */
#include "core/Edition.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "registration/QueueNumbering.h"
#include "registration_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace registration;
using registration_tests::clockAt;
using registration_tests::connectTo;

namespace {

const QString kDay = QStringLiteral("2024-09-20");
const QString kClinic = QStringLiteral("POLI UMUM");

class NumberingLockTest : public ::testing::Test {
protected:
    NumberingLockTest() : a(connectTo(db)), b(connectTo(db)) {
        db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1)"));
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, "
                               "kdPoli_puskesmas, kdPoliAntrian) VALUES ('POLI UMUM','A','1',1,1)"));
    }

    static NumberingInput input() {
        NumberingInput in;
        in.visitDate = QDate(2024, 9, 20);
        in.birth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        in.clinic = kClinic;
        return in;
    }

    // What a registration form does with the numbers: the desk row and the
    // clinic row, inserted while the lock is held.
    static void insertRows(platform::Connection& c, const QueueNumberLabels& labels) {
        const QString code = padQueueCode(labels.lbl_NoUrut);
        c.execute(platform::sqlText(
            c,
            QStringLiteral("insert into finger_unit (TanggalFingger,unitid,NoUrut,NoIndex,kode,"
                           "status) values (\"%1\",\"Pendaftaran\",\"%2\",\"%2\",\"%3\","
                           "\"Belum\")"),
            {labels.lbl_date, labels.lbl_NoUrutLoket, code}));
        // The placeholders fill as %1 date, %2 lbl_kode, %3 padded code, %4 clinic, so this row
        // has the clinic name as unitid, lbl_kode as NoUrut and the code as NoIndex and kode.
        c.execute(platform::sqlText(
            c,
            QStringLiteral("insert into finger_unit (TanggalFingger,unitid,NoUrut,NoIndex,kode,"
                           "status) values (\"%1\",\"%4\",\"%2\",\"%3\",\"%3\",\"Belum\")"),
            {labels.lbl_date, labels.lbl_kode, code, kClinic}));
    }

    // The lock lives to the end of the function, so numbering and both inserts happen under it and
    // the next registration, on either connection, counts these rows.
    static void registerOne(platform::Connection& c) {
        const QueueNumbering q(c, core::traitsOf(core::Deliverable::TandroReg_u3_2024),
                               NumberingForm::RegInbox);
        NumberingLock lock(c, kDay);
        QueueNumberLabels labels;
        requireClinicNumber(
            q.number(lock, input(), clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 0))), labels), kClinic);
        insertRows(c, labels);
    }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> a;
    std::unique_ptr<platform::Connection> b;
};

TEST_F(NumberingLockTest, ExcludesOtherConnectionsForTheSameDayOnly) {
    {
        NumberingLock held(*a, kDay);
        EXPECT_TRUE(held.held());
        try {
            // A wait of 0 fails at once; the constructor must throw DatabaseError with the text
            // below, or ADD_FAILURE is reached.
            NumberingLock second(*b, kDay, 0);
            ADD_FAILURE() << "a second desk took the numbering lock of the same day";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(
                e.text(),
                QStringLiteral("Nomor antrian tanggal 2024-09-20 sedang dibuat oleh loket lain, silahkan "
                               "simpan ulang"));
        }
        // Another day gives another lock name, so b takes it while a still holds kDay.
        NumberingLock otherDay(*b, QStringLiteral("2024-09-21"), 0);
        EXPECT_TRUE(otherDay.held());
    }
    NumberingLock afterRelease(*b, kDay, 0);
    EXPECT_TRUE(afterRelease.held());
}

TEST_F(NumberingLockTest, IsReleasedWhenAnErrorUnwindsTheRegistration) {
    try {
        // The bad query throws while lock is alive; unwinding runs its destructor, so b then takes
        // the day with zero wait.
        NumberingLock lock(*a, kDay);
        a->execute(QStringLiteral("select no_such_column from finger_unit"));
    } catch (const platform::DatabaseError&) {
    }
    EXPECT_NO_THROW(NumberingLock(*b, kDay, 0));
}

TEST_F(NumberingLockTest, BelongsToItsDatabase) {
    testing_support::TestDatabase otherDb;
    auto other = connectTo(otherDb);
    NumberingLock here(*a, kDay);
    // The same day on another database gets a different name, so both locks are held at once;
    // names are kept within the 64 characters GET_LOCK accepts.
    NumberingLock there(*other, kDay, 0);
    EXPECT_TRUE(there.held());
    EXPECT_NE(here.name(), there.name());
    EXPECT_LE(here.name().size(), 64);
    EXPECT_TRUE(here.name().contains(kDay));
}

TEST_F(NumberingLockTest, SecondDeskWaitsAndNumbersAfterTheFirstDesksRows) {
    const QueueNumbering qa(*a, core::traitsOf(core::Deliverable::TandroReg_u3_2024),
                            NumberingForm::RegInbox);
    const QueueNumbering qb(*b, core::traitsOf(core::Deliverable::TandroReg_u3_2024),
                            NumberingForm::RegInbox);
    const platform::Clock clock = clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 0)));

    // The optional lets the test free A's lock at a chosen point with reset(), after A's rows are
    // inserted.
    std::optional<NumberingLock> lockA(std::in_place, *a, kDay);
    QueueNumberLabels labelsA;
    // A numbers first and gets counter 1 and code A001, but its rows are not inserted yet.
    qa.number(*lockA, input(), clock, labelsA);

    std::atomic<bool> acquired{false};
    QueueNumberLabels labelsB;
    QString failure;
    std::thread deskB([&] {
        try {
            NumberingLock lockB(*b, kDay, 20);
            acquired = true;
            qb.number(lockB, input(), clock, labelsB);
            insertRows(*b, labelsB);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });

    // The second desk has reached the lock and waits there.
    EXPECT_TRUE(db.waitForSessionIn(QStringLiteral("User lock")));
    EXPECT_FALSE(acquired.load()) << "the second desk numbered while the first one held the lock";
    // Rows go in before the release, so B numbers against A's rows and gets counter 2 and code
    // A002.
    insertRows(*a, labelsA);
    lockA.reset();
    deskB.join();

    ASSERT_EQ(failure, QString());
    EXPECT_EQ(labelsA.lbl_NoUrutLoket, QStringLiteral("1"));
    EXPECT_EQ(padQueueCode(labelsA.lbl_NoUrut), QStringLiteral("A001"));
    EXPECT_EQ(labelsB.lbl_NoUrutLoket, QStringLiteral("2"));
    EXPECT_EQ(padQueueCode(labelsB.lbl_NoUrut), QStringLiteral("A002"));
}

TEST_F(NumberingLockTest, DesksRegisteringAtOnceNeverShareANumber) {
    constexpr int kEach = 12;
    QString failures;
    std::mutex failureMutex;
    auto desk = [&](platform::Connection* c) {
        try {
            for (int i = 0; i < kEach; ++i)
                registerOne(*c);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> guard(failureMutex);
            failures += QString::fromUtf8(e.what());
        }
    };
    std::thread one(desk, a.get());
    std::thread two(desk, b.get());
    one.join();
    two.join();
    ASSERT_EQ(failures, QString());

    // With 12 per desk the total is 24: 24 desk rows with distinct NoUrut up to 24, and 24 clinic
    // rows with distinct codes up to A024; the 'A0' prefix fits only because 24 has two digits.
    const QString total = QString::number(2 * kEach);
    EXPECT_EQ(db.rows(QStringLiteral("select count(*), count(distinct NoUrut), max(NoUrut) from finger_unit "
                                     "where unitid='Pendaftaran'")),
              QStringList{total + u'|' + total + u'|' + total});
    EXPECT_EQ(db.rows(QStringLiteral("select count(*), count(distinct kode), max(kode) from finger_unit "
                                     "where unitid='POLI UMUM'")),
              QStringList{total + u'|' + total + QStringLiteral("|A0") + total});
}

} // namespace

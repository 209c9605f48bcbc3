#include "editions/ProgramStart.h"
#include "machine/checkin_fixture.h"

#include <QApplication>
#include <QFile>
#include <atomic>
#include <functional>
#include <malloc.h>
#include <vector>

// Qt calls the hooks of this table at each QObject's construction and
// destruction (slots 3 and 4).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

using namespace checkin_tests;
using editions::ProgramStart;

class StartBeforeServer : public KioskAcrossRestart {
protected:
    void SetUp() override {
        KioskAcrossRestart::SetUp();
        QFile notes(workPath(QStringLiteral("noted sederhana.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    void TearDown() override { stopCheckIn(); }
    void stopCheckIn() {
        if (app && app->FLayarClient) {
            app->FLayarClient->checkIn().Timer2->stop();
            app->FLayarClient->checkIn().timer_bpjs->stop();
        }
    }

    // A start of the program as its block runs it, each try with a new App.
    std::unique_ptr<ProgramStart> programStart(Deliverable d, int retryMs = editions::kServerRetryMs) {
        return std::make_unique<ProgramStart>(
            dialogs,
            [this, d]() -> core::App& {
                ++tries;
                core::App& a = makeApp(d, false);
                if (clockAt.isValid())
                    a.clock().now = [this] { return clockAt; };
                return a;
            },
            [this](int code) { exitCodes << code; }, retryMs);
    }

    // A pending booking of today, before a start.
    void oneBookingWaits() {
        clearCheckIn();
        booking(kTodayCard, 0);
        dialogs.messages.clear();
        tries = 0;
    }
    // Once the server lets the machine in, the booking is served and the
    // machine runs, with no box for anybody to close.
    void expectServedWithoutABox(const ProgramStart& start) {
        EXPECT_TRUE(
            machine_tests::pumpUntil([&] { return writtenFor(kTodayCard) == kRegisteredOnce; }, 90000));
        EXPECT_EQ(start.waitScreen(), nullptr);
        EXPECT_TRUE(app->FLayarClient->isVisible());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_TRUE(exitCodes.isEmpty());
        EXPECT_EQ(quitCount, 0);
        stopCheckIn();
    }

    // The machine goes on waiting, tries again and says why on its screen,
    // with no box for anybody to close.
    void expectStillWaiting(const ProgramStart& start, const QString& serverSays) {
        const int before = tries;
        EXPECT_TRUE(machine_tests::pumpUntil([&] { return tries >= before + 2; }, 30000));
        ASSERT_NE(start.waitScreen(), nullptr);
        EXPECT_TRUE(start.waitScreen()->isVisible());
        EXPECT_TRUE(start.waitScreen()->text().contains(serverSays))
            << start.waitScreen()->text().toStdString();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_TRUE(exitCodes.isEmpty());
    }

    // How the server keeps the program out until the site mends it.
    struct Refusal {
        const char* name;
        Deliverable machine;
        // Part of the server's own text, shown while the machine waits.
        QString serverSays;
        std::function<void()> refuse;
        std::function<void()> accept;
    };
    std::vector<Refusal> refusals() {
        return {
            {"too many connections", Deliverable::Kelvasi_u1_2024, QStringLiteral("Too many connections"),
             [this] {
                 useAccount();
                 createAccount();
                 fillServer();
             },
             [this] { freeServer(); }},
            {"unknown account", Deliverable::Kelvasi_u2_2024, QStringLiteral("Access denied for user"),
             [this] { useAccount(); }, [this] { createAccount(); }},
            {"unknown database", Deliverable::Kelvasi_u1_2024, QStringLiteral("Unknown database"),
             [this] { takeDatabaseAway(); }, [this] { bringDatabaseBack(); }},
            {"database partly restored", Deliverable::Kelvasi_u2_2024,
             QStringLiteral("finger_libur' doesn't exist"),
             [this] {
                 takeDatabaseAway();
                 restoreTables(tablesBefore(QStringLiteral("finger_libur")));
             },
             [this] { bringDatabaseBack(); }},
            {"account at its connection limit", Deliverable::Kelvasi_u2_2024,
             QStringLiteral("max_user_connections"),
             [this] {
                 useAccount();
                 createAccount(QStringLiteral(" with max_user_connections 1"));
                 accountHolder = accountConnection();
                 accountHolder->connect();
             },
             [this] { accountHolder.reset(); }},
        };
    }

    // The settings name an account of the machine's own, unknown to the server for now.
    void useAccount() {
        app.reset();
        db.exec(QStringLiteral("drop user if exists 'kiosk'@'%'"));
        core::AppSettings settings(settingsPath());
        settings.write(QStringLiteral("db"), QStringLiteral("User"), QStringLiteral("kiosk"));
        settings.write(QStringLiteral("db"), QStringLiteral("Password"), kAccountPassword);
    }
    void createAccount(const QString& limits = QString()) {
        db.exec(QStringLiteral("create user 'kiosk'@'%' identified by '%1'").arg(kAccountPassword) + limits);
        db.exec(QStringLiteral("grant all on `%1`.* to 'kiosk'@'%'").arg(db.name()));
    }
    std::unique_ptr<platform::Connection> accountConnection() {
        std::unique_ptr<platform::Connection> c = registration_tests::connectTo(db);
        c->user = QStringLiteral("kiosk");
        c->password = kAccountPassword;
        return c;
    }
    // Every connection the server allows is taken, by sessions of the test
    // (the server allows no fewer than 10; a session with the SUPER right
    // still gets one more, the machine's account does not).
    void fillServer() {
        const QString connected =
            QStringLiteral("select variable_value from information_schema.global_status where "
                           "variable_name='THREADS_CONNECTED'");
        maxConnections = db.scalar(QStringLiteral("select @@global.max_connections"));
        while (db.scalar(connected).toInt() < 10) {
            fillers.push_back(registration_tests::connectTo(db));
            fillers.back()->connect();
        }
        db.exec(QStringLiteral("set global max_connections=") + db.scalar(connected));
    }
    void freeServer() {
        db.exec(QStringLiteral("set global max_connections=") + maxConnections);
        fillers.clear();
    }
    // The database is moved aside, to come back under its name later.
    void takeDatabaseAway() {
        app.reset();
        db.exec(QStringLiteral("create database `%1_aside`").arg(db.name()));
        for (const QString& table : tablesIn(db.name()))
            db.exec(QStringLiteral("rename table `%1`.`%3` to `%2`.`%3`").arg(db.name(), aside(), table));
        db.exec(QStringLiteral("drop database `%1`").arg(db.name()));
    }
    void bringDatabaseBack() {
        restoreTables(tablesIn(aside()));
        finishRestore();
    }
    // A restore from a dump: the database made again, empty, then its tables
    // in the dump's (alphabetical) order, then its stored procedures.
    void restoreTables(const QStringList& tables) {
        db.exec(QStringLiteral("create database if not exists `%1`").arg(db.name()));
        db.exec(QStringLiteral("use `%1`").arg(db.name()));
        for (const QString& table : tables)
            db.exec(QStringLiteral("rename table `%1`.`%3` to `%2`.`%3`").arg(aside(), db.name(), table));
    }
    // The tables of the dump that come before the named one.
    QStringList tablesBefore(const QString& table) {
        const QStringList tables = tablesIn(aside());
        return tables.mid(0, tables.indexOf(table));
    }
    void finishRestore() {
        db.exec(QStringLiteral("drop database `%1`").arg(aside()));
        // The stored procedures went with the database.
        ensureMachineProcedures();
    }
    QString aside() const { return db.name() + QStringLiteral("_aside"); }
    QStringList tablesIn(const QString& database) {
        return db.rows(
            QStringLiteral("select table_name from information_schema.tables where table_schema='%1' "
                           "order by table_name")
                .arg(database));
    }

    const QString kAccountPassword = QStringLiteral("kiosk-pw");
    std::vector<std::unique_ptr<platform::Connection>> fillers;
    QString maxConnections;
    std::unique_ptr<platform::Connection> accountHolder;
    int tries = 0;
    QList<int> exitCodes;
    QDateTime clockAt;
};

// A power cut: the machine boots before its database server. It says so on a
// screen of its own, keeps trying, and serves the waiting booking once the
// server answers, with no box for anybody to close.
TEST_F(StartBeforeServer, AMachineStartedWhileItsServerIsDownWaitsAndServesOnceItAnswers) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        oneBookingWaits();
        server.stop();

        const std::unique_ptr<ProgramStart> start = programStart(d);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting);
        ASSERT_NE(start->waitScreen(), nullptr);
        EXPECT_TRUE(start->waitScreen()->isVisible());
        EXPECT_TRUE(
            start->waitScreen()->text().startsWith(QStringLiteral("Tidak dapat terhubung ke database")))
            << start->waitScreen()->text().toStdString();
        EXPECT_TRUE(start->waitScreen()->text().contains(QStringLiteral("dicoba lagi")));
        // It tries again while the server stays down.
        EXPECT_TRUE(machine_tests::pumpUntil([&] { return tries >= 2; }, 30000));
        EXPECT_NE(start->waitScreen(), nullptr);

        server.start();
        expectServedWithoutABox(*start);
    }
}

// After a power cut every desk connects at once and the server is full, or
// the site changed the machine's password or restored its database: the
// machine shows the server's refusal, keeps trying, and serves the waiting
// booking once the server lets it in, with no box for anybody to close.
TEST_F(StartBeforeServer, AMachineTheServerRefusesWaitsAndServesOnceItIsLetIn) {
    ensureMachineProcedures();
    for (const Refusal& refusal : refusals()) {
        SCOPED_TRACE(refusal.name);
        oneBookingWaits();
        app.reset();
        writeDatabaseSettings();
        refusal.refuse();

        const std::unique_ptr<ProgramStart> start = programStart(refusal.machine, 200);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting) << dialogs.texts().join(u'|').toStdString();
        EXPECT_TRUE(machine_tests::pumpUntil([&] { return tries >= 3; }, 30000));
        ASSERT_NE(start->waitScreen(), nullptr);
        EXPECT_TRUE(start->waitScreen()->isVisible());
        EXPECT_TRUE(start->waitScreen()->text().contains(refusal.serverSays))
            << start->waitScreen()->text().toStdString();
        EXPECT_TRUE(start->waitScreen()->text().contains(QStringLiteral("dicoba lagi")));

        refusal.accept();
        expectServedWithoutABox(*start);
    }
}

// While it waits for its server, down or refusing it, the machine still
// restarts at its daily times.
TEST_F(StartBeforeServer, AMachineWaitingForItsServerRestartsAtItsDailyTime) {
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "server down" : "account refused");
        for (const QTime restartAt : {QTime(7, 15, 1), QTime(0, 1, 1)}) {
            SCOPED_TRACE(restartAt.toString().toStdString());
            startedInstances = quitCount = 0;
            if (down)
                server.stop();
            else
                useAccount();
            clockAt = QDateTime(QDate::currentDate(), restartAt.addSecs(-10));
            const std::unique_ptr<ProgramStart> start = programStart(Deliverable::Kelvasi_u1_2024);
            ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting);
            machine_tests::pumpFor(1500);
            EXPECT_EQ(startedInstances, 0);
            clockAt = QDateTime(QDate::currentDate(), restartAt.addSecs(1));
            EXPECT_TRUE(
                machine_tests::pumpUntil([&] { return startedInstances == 1 && quitCount == 1; }, 10000));
            if (down)
                server.start();
        }
    }
}

// A desk edition keeps ending after its box, whatever kept it out: a clerk
// reads it and starts the program again.
TEST_F(StartBeforeServer, ADeskTheServerKeepsOutEndsAfterItsBox) {
    std::vector<Refusal> cases = refusals();
    cases.insert(cases.begin(),
                 {"server down", Deliverable::TandroReg_u3_2024, QStringLiteral("Can't connect"),
                  [this] { server.stop(); }, [this] { server.start(); }});
    for (const Refusal& keptOut : cases) {
        SCOPED_TRACE(keptOut.name);
        dialogs.messages.clear();
        app.reset();
        writeDatabaseSettings();
        keptOut.refuse();
        const std::unique_ptr<ProgramStart> start = programStart(Deliverable::TandroReg_u3_2024);
        EXPECT_EQ(start->begin(), ProgramStart::Outcome::Ended);
        EXPECT_EQ(start->exitCode(), 1);
        EXPECT_EQ(start->waitScreen(), nullptr);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(
            dialogs.messages.front().text.startsWith(QStringLiteral("Tidak dapat terhubung ke database")));
        EXPECT_TRUE(dialogs.messages.front().text.contains(keptOut.serverSays))
            << dialogs.messages.front().text.toStdString();
        keptOut.accept();
    }
}

// A nightly restore: the machine starts, or restarts at its daily time, while
// its database is dropped and made again from a dump, table after table, each
// filled under a write lock, the stored procedures last. Whatever part of the
// database is there, the machine waits with the server's words on its screen,
// and it serves the waiting booking once the database is whole, with no box
// for anybody to close.
TEST_F(StartBeforeServer, AMachineStartedDuringARestoreWaitsAndServesOnceTheDatabaseIsWhole) {
    ensureMachineProcedures();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        oneBookingWaits();
        takeDatabaseAway();
        const std::unique_ptr<ProgramStart> start = programStart(d, 200);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting) << dialogs.texts().join(u'|').toStdString();
        expectStillWaiting(*start, QStringLiteral("Unknown database"));

        // The first tables are back, the holidays the start-up reads among them.
        restoreTables(tablesBefore(QStringLiteral("finger_unit")));
        expectStillWaiting(*start, QStringLiteral("finger_unit' doesn't exist"));

        // Every table is back; the patients are still being filled.
        restoreTables(tablesIn(aside()));
        const std::unique_ptr<platform::Connection> restore = registration_tests::connectTo(db);
        restore->execute(QStringLiteral("lock tables patients write"));
        expectStillWaiting(*start, QStringLiteral("`patients`"));
        restore->execute(QStringLiteral("unlock tables"));

        if (d == Deliverable::Kelvasi_u2_2024)
            expectStillWaiting(*start, QStringLiteral("SPinsertFingerUnitJKN does not exist"));
        finishRestore();
        expectServedWithoutABox(*start);
    }
}

// What a machine waits for is all its start-up and check-in need: on a
// database of only those tables, and the stored procedures of its edition, it
// starts and serves without a box.
TEST_F(StartBeforeServer, AMachineServesOnADatabaseOfOnlyWhatItWaitsFor) {
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        const editions::WholeDatabase whole = editions::wholeDatabaseFor(core::traitsOf(d));
        app.reset();
        for (const QString& table : tablesIn(db.name()))
            if (!whole.tables.contains(table))
                db.exec(QStringLiteral("drop table `%1`").arg(table));
        for (const QString& procedure : db.rows(QStringLiteral(
                 "select routine_name from information_schema.routines where routine_schema=database()")))
            if (!whole.procedures.contains(procedure))
                db.exec(QStringLiteral("drop procedure `%1`").arg(procedure));
        for (const QString& procedure : whole.procedures)
            registration_tests::ensureProcedure(db, procedure);
        oneBookingWaits();

        const std::unique_ptr<ProgramStart> start = programStart(d, 200);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Started) << dialogs.texts().join(u'|').toStdString();
        expectServedWithoutABox(*start);
    }
}

// What the process holds: widgets, QObjects and bytes taken from the heap.
struct Held {
    qsizetype widgets = 0;
    long objects = 0;
    long long bytes = 0;
};

std::atomic<long> liveObjects{0};

// Counts live QObjects while it exists.
class CountedObjects {
public:
    CountedObjects() {
        liveObjects = 0;
        qtHookData[kAdd] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemove] = reinterpret_cast<quintptr>(&removed);
    }
    ~CountedObjects() {
        qtHookData[kAdd] = 0;
        qtHookData[kRemove] = 0;
    }
    // Counted after the deletions the message loop would have run by now.
    static Held now() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const struct mallinfo2 heap = mallinfo2();
        return {QApplication::allWidgets().size(), liveObjects.load(),
                static_cast<long long>(heap.uordblks + heap.hblkhd)};
    }

private:
    static constexpr int kAdd = 3;
    static constexpr int kRemove = 4;
    static void added(QObject*) { ++liveObjects; }
    static void removed(QObject*) { --liveObjects; }
};

// A machine that waits for its server through a long outage holds after many
// tries what it held after the first ones: each try frees what the one before
// made.
TEST_F(StartBeforeServer, AMachineWaitingForItsServerHoldsNoMoreAfterManyTries) {
    server.stop();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        tries = 0;
        // The table holds the two hooks in this Qt.
        ASSERT_GE(qtHookData[1], 5u);
        const CountedObjects counted;
        const std::unique_ptr<ProgramStart> start = programStart(d, 20);
        ASSERT_EQ(start->begin(), ProgramStart::Outcome::Waiting);
        // Qt's caches fill during the first tries.
        constexpr int kWarmUpTries = 30;
        ASSERT_TRUE(machine_tests::pumpUntil([&] { return tries >= kWarmUpTries; }, 60000));
        const Held early = CountedObjects::now();
        constexpr int kMoreTries = 30;
        ASSERT_TRUE(machine_tests::pumpUntil([&] { return tries >= kWarmUpTries + kMoreTries; }, 60000));
        const Held late = CountedObjects::now();
        EXPECT_EQ(late.widgets, early.widgets);
        // Qt's gesture manager keeps a few gesture objects of its own, more
        // or fewer from one moment to the next; a try left dozens behind.
        EXPECT_LT(late.objects - early.objects, kMoreTries / 2) << early.objects << " -> " << late.objects;
        // Far below the tens of kilobytes a try left behind.
        EXPECT_LT(late.bytes - early.bytes, 4 * 1024 * kMoreTries) << early.bytes << " -> " << late.bytes;
        EXPECT_TRUE(start->waitScreen()->isVisible());
    }
    server.start();
}

} // namespace

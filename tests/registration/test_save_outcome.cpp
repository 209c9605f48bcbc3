// What a registration desk is told about a save: a step after the commit that
// fails, and a save stuck behind another session's row.
#include "core/App.h"
#include "core/AppSettings.h"
#include "forms/U_daftarpasien.h"
#include "registration/QueueNumbering.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "support/AppFixture.h"
#include "support/LinkRelay.h"

#include <QElapsedTimer>
#include <QThread>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using core::Deliverable;
using registration::RegistrationForm;
using testing_support::LinkRelay;

namespace {

const QString kDay = QStringLiteral("2024-09-20");

// Waits (up to a minute) until some session holds the numbering lock of the day.
void waitUntilTheDaysNumberingIsLocked(platform::Connection& connection) {
    const QString used = QStringLiteral("SELECT IS_USED_LOCK(LEFT(CONCAT('queue-numbering', ':', '%1', ':', "
                                        "LEFT(SHA1(IFNULL(DATABASE(),'')),16)),64)) IS NOT NULL AS used")
                             .arg(kDay);
    for (int i = 0; i < 1200; ++i) {
        if (connection.execute(used).firstValue(QStringLiteral("used")) == QStringLiteral("1"))
            break;
        QThread::msleep(50);
    }
}

// One sick-visit clinic POLI UMUM "A", the look-up tables, Budi and his booking.
class SaveOutcome : public testing_support::AppFixture {
protected:
    void SetUp() override {
        db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1)"));
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
                               "('001','UMUM','1')"));
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, "
                               "kdPoli_puskesmas, kdPoliAntrian, kdpoli_bpjs, aktif) VALUES "
                               "('POLI UMUM','A','1',1,1,'001',1)"));
        registration_tests::insertVisitLookups(db);
        registration_tests::insertChoiceLookups(db);
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
            "no_kartu) VALUES ('P001','Budi','Jl. Melati','1990-05-10','Slamet',1,1,'0')"));
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Budi','%1','poli umum','1','7')")
                .arg(kDay));
    }

    RegistrationForm& open(Deliverable deliverable, bool inbox) {
        makeApp(deliverable);
        app->clock().now = [] { return QDateTime(QDate(2024, 9, 20), QTime(9, 30)); };
        registration_tests::rememberDeskChoices(app->settings());
        RegistrationForm& form =
            inbox ? static_cast<RegistrationForm&>(*app->frm_RegInbox) : *app->frm_RegInputAntrian;
        registration_tests::fillPatient(*app, form, QStringLiteral("poli umum"),
                                        QDate::fromString(kDay, Qt::ISODate), false);
        return form;
    }

    QString count(const QString& table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
    int messagesOfKind(platform::MsgKind kind) const {
        int n = 0;
        for (const auto& m : dialogs.messages)
            n += m.kind == kind ? 1 : 0;
        return n;
    }
};

// The booking list's refresh after the save reads a column that is gone: the
// save is whole, the desk is told it was saved and which step did not follow,
// and the inbox still tells the booking list and remembers the choices.
TEST_F(SaveOutcome, AStepAfterTheCommitThatFailsIsNamedAndTheSaveStandsAsSaved) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        bool inbox;
    };
    for (const Case& c : {Case{"inbox", Deliverable::TandroReg_2023, true},
                          Case{"queue form", Deliverable::TandroReg_u1_2024, false}}) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM visits"));
        db.exec(QStringLiteral("ALTER TABLE finger_online DROP COLUMN IF EXISTS pesan"));
        RegistrationForm& form = open(c.deliverable, c.inbox);
        dialogs.clear();
        registration_tests::saveModally(dialogs, form, [this] {
            app->settings().write(QStringLiteral("Regristasi"), QStringLiteral("petugas"), QString());
        });

        EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("4"));
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
        EXPECT_EQ(messagesOfKind(platform::MsgKind::Error), 0) << dialogs.texts().join(u'|').toStdString();
        ASSERT_EQ(messagesOfKind(platform::MsgKind::Warning), 1) << dialogs.texts().join(u'|').toStdString();
        const QString told = dialogs.texts().last();
        EXPECT_TRUE(told.contains(QStringLiteral("Pendaftaran Budi sudah tersimpan"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("memperbarui daftar antrian"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("pesan"))) << told.toStdString();
        EXPECT_EQ(form.modalResult(), platform::mrOk);
        EXPECT_EQ(app->settings().read(QStringLiteral("Regristasi"), QStringLiteral("petugas")),
                  QStringLiteral("Sri Wahyuni"));
        if (c.inbox) {
            EXPECT_EQ(app->Frm_daftar_pasien->lbl_loket, QStringLiteral("1"));
        }
    }
}

// Another program holds an update on one of today's history rows. Desk 0's
// save waits for it behind both named locks, gives up after the row-lock wait
// with a clear message and nothing written, and desk 1, which waits for the
// numbering lock meanwhile, gets it before its own wait ends.
TEST_F(SaveOutcome, SaveStuckBehindALockedHistoryRowGivesUpBeforeTheNextDeskStopsWaiting) {
    db.exec(QStringLiteral("INSERT INTO histories (visit_id, waktu_datang, urut) VALUES (0, NOW(), 1)"));
    RegistrationForm& form = open(Deliverable::TandroReg_2023, true);

    std::mutex m;
    std::condition_variable cv;
    bool holding = false;
    bool deskOneGotTheLock = false;
    QString deskOneError;
    std::thread other([&] {
        auto holder = registration_tests::connectTo(db);
        holder->execute(QStringLiteral("START TRANSACTION"));
        holder->execute(QStringLiteral("UPDATE histories SET bayar='x' WHERE urut=1"));
        {
            std::lock_guard lock(m);
            holding = true;
        }
        cv.notify_all();
        // Desk 1 starts waiting once desk 0 holds the numbering lock.
        auto deskOne = registration_tests::connectTo(db);
        waitUntilTheDaysNumberingIsLocked(*deskOne);
        try {
            const registration::NumberingLock lock(*deskOne, kDay);
            deskOneGotTheLock = true;
        } catch (const platform::AppError& refused) {
            deskOneError = refused.text();
        }
        holder->execute(QStringLiteral("ROLLBACK"));
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return holding; });
    }
    registration_tests::saveModally(dialogs, form);
    other.join();

    EXPECT_TRUE(deskOneGotTheLock) << deskOneError.toStdString();
    ASSERT_FALSE(dialogs.texts().isEmpty());
    const QString told = dialogs.texts().last();
    EXPECT_TRUE(told.contains(QStringLiteral("Lock wait timeout"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Data sedang dikunci proses lain lebih dari 5 detik")))
        << told.toStdString();
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("finger_online_pasien")), QStringLiteral("0"));
    EXPECT_NE(form.modalResult(), platform::mrOk);

    // With the row given back, the same form saves what the desk typed.
    registration_tests::saveModally(dialogs, form);
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("4"));
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
}

// The link goes while the save's COMMIT is on its way. The desk looks the
// registration up on a new session and tells what it finds; while the server
// does not answer, it says the outcome is not known, and the next "Simpan"
// looks first, so that a written registration is never written twice.
TEST_F(SaveOutcome, LinkLostDuringTheCommitIsLookedUpAndNeverRegisteredTwice) {
    LinkRelay link(db.server().port);
    {
        core::AppSettings s(settingsPath());
        s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
    }
    const auto written = [this] {
        return QStringList{count(QStringLiteral("visits")), count(QStringLiteral("finger_unit")),
                           count(QStringLiteral("finger_online_pasien"))};
    };
    const QStringList whole{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("1")};
    const QStringList nothing{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    const auto clear = [this] {
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations", "finger_unit",
                                  "finger_online_pasien", "finger_laporan"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    };

    {
        SCOPED_TRACE("committed, the answer lost, the server answering again at once");
        RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
        link.cut = LinkRelay::Cut::AnswerOfCommit;
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(link.cuts, 1);
        EXPECT_EQ(written(), whole);
        EXPECT_EQ(messagesOfKind(platform::MsgKind::Error), 0) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(form.modalResult(), platform::mrOk);
        EXPECT_EQ(app->Frm_daftar_pasien->lbl_loket, QStringLiteral("1"));
    }
    {
        SCOPED_TRACE("committed, the answer lost, the server silent for a while");
        clear();
        RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
        dialogs.clear();
        link.refuseAfterCut = true;
        link.cut = LinkRelay::Cut::AnswerOfCommit;
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(written(), whole);
        ASSERT_FALSE(dialogs.texts().isEmpty());
        EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("belum diketahui")))
            << dialogs.texts().last().toStdString();
        EXPECT_NE(form.modalResult(), platform::mrOk);

        link.refusing = false;
        link.refuseAfterCut = false;
        dialogs.clear();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(written(), whole) << "written once";
        EXPECT_TRUE(dialogs.texts().contains(QStringLiteral(
            "Pendaftaran Budi sudah tersimpan sebelum koneksi terputus, tidak disimpan ulang.")))
            << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(messagesOfKind(platform::MsgKind::Error), 0);
        EXPECT_EQ(form.modalResult(), platform::mrOk);
        EXPECT_EQ(app->Frm_daftar_pasien->lbl_loket, QStringLiteral("1"));
    }
    {
        SCOPED_TRACE("the COMMIT never reached the server");
        clear();
        RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
        dialogs.clear();
        link.cut = LinkRelay::Cut::BeforeCommit;
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(written(), nothing);
        ASSERT_FALSE(dialogs.texts().isEmpty());
        EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("Pendaftaran tidak tersimpan")))
            << dialogs.texts().last().toStdString();
        EXPECT_NE(form.modalResult(), platform::mrOk);

        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(written(), whole);
        EXPECT_EQ(form.modalResult(), platform::mrOk);
    }
}

} // namespace

namespace {

// The server fails a look-up while the form is being shown: its lists stay
// blank, or show their first entry instead of the booking's clinic. Nothing is
// saved from such a form and the desk is told to open it again; shown again
// once the server answers, it saves once.
TEST_F(SaveOutcome, AFormWhoseShowFailedSavesNothingUntilItIsShownAgain) {
    db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (2,'POLI ANAK',1)"));
    db.exec(QStringLiteral("UPDATE finger_online SET poli='poli umum'"));
    for (const char* table : {"workers", "bpjs_polyclinics"}) {
        SCOPED_TRACE(table);
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM visits"));
        db.exec(QStringLiteral("RENAME TABLE %1 TO away").arg(QString::fromUtf8(table)));
        RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
        dialogs.clear();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
        ASSERT_FALSE(dialogs.texts().isEmpty());
        EXPECT_TRUE(dialogs.texts().last().contains(QStringLiteral("buka kembali")))
            << dialogs.texts().join(u'|').toStdString();

        db.exec(QStringLiteral("RENAME TABLE away TO %1").arg(QString::fromUtf8(table)));
        dialogs.clear();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"))
            << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_unit WHERE UnitID='POLI ANAK'")),
                  QStringLiteral("0"));
    }
}

} // namespace

namespace {

// The link holds the save's COMMIT on the way past the desk's read time-out
// and delivers it late. The desk may tell "not saved" only once the session
// that would commit it is gone: the late COMMIT then finds no session, and the
// clerk's next "Simpan" writes the registration once.
TEST_F(SaveOutcome, ACommitHeldOnTheWayPastTheTimeOutIsNotWrittenAfterTheDeskWasToldNotSaved) {
    LinkRelay link(db.server().port);
    {
        core::AppSettings s(settingsPath());
        s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
    }
    RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
    app->connection().disconnect();
    app->connection().linkTimeoutSeconds = 2;
    // Held until the desk has told the clerk, however long its look-up took.
    link.holdMs = 120000;
    link.cut = LinkRelay::Cut::HoldCommit;
    dialogs.clear();
    registration_tests::saveModally(dialogs, form);
    ASSERT_EQ(link.cuts, 1);
    link.releaseHeld = true;
    for (int i = 0; i < 1200 && !link.heldCommitDelivered; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(link.heldCommitDelivered);

    ASSERT_FALSE(dialogs.texts().isEmpty());
    const QString told = dialogs.texts().last();
    EXPECT_TRUE(told.contains(QStringLiteral("Pendaftaran tidak tersimpan"))) << told.toStdString();
    EXPECT_FALSE(link.heldCommitAnswered) << "the late COMMIT reached a live session";
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
    EXPECT_NE(form.modalResult(), platform::mrOk);

    dialogs.clear();
    registration_tests::saveModally(dialogs, form);
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"))
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("4"));
    EXPECT_EQ(form.modalResult(), platform::mrOk);
}

// Another desk, on its own session, waits until a desk holds the day's
// numbering lock and then presses again and again (each press waits the
// desk's 10 s for the lock) until it can number; the seconds that took, or
// nothing when two minutes were not enough.
std::optional<double> secondsUntilAnotherDeskNumbers(testing_support::TestDatabase& db) {
    auto desk = registration_tests::connectTo(db);
    waitUntilTheDaysNumberingIsLocked(*desk);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        try {
            const registration::NumberingLock lock(*desk, kDay);
            return double(waited.elapsed()) / 1000.0;
        } catch (const platform::AppError&) {
        }
    }
    return std::nullopt;
}

// A desk's link goes silent (no close) just after its save began its
// transaction, with the numbering lock held: the server ends that session
// within its held-session time-out, and the other desk numbers meanwhile.
TEST_F(SaveOutcome, ADeskWhoseLinkGoesSilentMidSaveHoldsTheOtherDesksLessThanTwoMinutes) {
    LinkRelay link(db.server().port);
    {
        core::AppSettings s(settingsPath());
        s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
    }
    RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
    link.cut = LinkRelay::Cut::SilentInTransaction;
    std::optional<double> seconds;
    std::thread other([&] { seconds = secondsUntilAnotherDeskNumbers(db); });
    dialogs.clear();
    registration_tests::saveModally(dialogs, form);
    other.join();

    EXPECT_EQ(link.cuts, 1);
    ASSERT_TRUE(seconds.has_value()) << "the other desk could not number for two minutes";
    EXPECT_LT(*seconds, 120.0);
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
    EXPECT_NE(form.modalResult(), platform::mrOk);
}

// A desk's computer freezes (SIGSTOP) while its save holds the numbering
// lock and an open transaction with a row written: the server ends the
// silent session, the other desk numbers, and the frozen row is undone.
TEST_F(SaveOutcome, AFrozenDeskMidSaveHoldsTheOtherDesksLessThanTwoMinutes) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t frozen = ::fork();
    ASSERT_GE(frozen, 0);
    if (frozen == 0) {
        ::close(ready[0]);
        try {
            auto desk = registration_tests::connectTo(db);
            const registration::NumberingLock lock(*desk, kDay);
            platform::Transaction transaction(*desk);
            desk->execute(QStringLiteral("INSERT INTO finger_unit (kode, unitid, TanggalFingger) VALUES "
                                         "('A001','Pendaftaran','%1 09:30:00')")
                              .arg(kDay));
            const char one = '1';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &one, 1);
            for (;;)
                ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char got = 0;
    const bool holding = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    ::kill(frozen, SIGSTOP);
    std::optional<double> seconds;
    if (holding)
        seconds = secondsUntilAnotherDeskNumbers(db);
    ::kill(frozen, SIGKILL);
    ::waitpid(frozen, nullptr, 0);

    ASSERT_TRUE(holding);
    ASSERT_TRUE(seconds.has_value()) << "the other desk could not number for two minutes";
    EXPECT_LT(*seconds, 120.0);
    EXPECT_EQ(count(QStringLiteral("finger_unit")), QStringLiteral("0"));
}

} // namespace

namespace {

// A desk's link goes silent (no close) in the first or the last round trip of
// its save's numbering lock: as the server grants the lock, or as the desk
// sends it back after the commit. The server ends that session within its
// held-session time-out, and the other desk numbers meanwhile.
TEST_F(SaveOutcome, ADeskWhoseLinkGoesSilentAsItTakesOrGivesBackTheLockHoldsTheOtherDesksLessThanTwoMinutes) {
    struct Case {
        const char* name;
        LinkRelay::At at;
        const char* marker;
        const char* visits;
    };
    for (const Case& c :
         {Case{"right after the lock is asked for", LinkRelay::At::SilentAfter, "GET_LOCK(", "0"},
          Case{"right before it is given back", LinkRelay::At::SilentBefore, "RELEASE_LOCK(\"queue-numbering",
               "1"}}) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"visits", "histories", "expenses", "bpjs_registrations", "finger_unit",
                                  "finger_online_pasien", "finger_laporan"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        LinkRelay link(db.server().port);
        {
            core::AppSettings s(settingsPath());
            s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
        }
        RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
        link.marker = c.marker;
        link.at = c.at;
        std::optional<double> seconds;
        std::thread other([&] { seconds = secondsUntilAnotherDeskNumbers(db); });
        dialogs.clear();
        registration_tests::saveModally(dialogs, form);
        other.join();

        EXPECT_EQ(link.atCount, 1);
        ASSERT_TRUE(seconds.has_value()) << "the other desk could not number for two minutes";
        EXPECT_LT(*seconds, 120.0);
        EXPECT_EQ(count(QStringLiteral("visits")), QString::fromLatin1(c.visits));
    }
}

// Makes the desk reach the server through the relay from its next session on.
void throughRelay(const QString& settingsPath, const LinkRelay& link) {
    core::AppSettings s(settingsPath);
    s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(link.port()));
}

// The link loses the answer to a save's COMMIT on a server without
// information_schema.GLOBAL_STATUS (MySQL 8.0): the look-up on the new session
// still tells the save from a lost one, and the desk is told it is saved.
TEST_F(SaveOutcome, ALookUpAfterALostCommitDecidesOnAServerWithoutGlobalStatusInInformationSchema) {
    LinkRelay link(db.server().port);
    throughRelay(settingsPath(), link);
    RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
    link.marker = "information_schema.GLOBAL_STATUS";
    link.refusal.text = "Unknown table 'GLOBAL_STATUS' in information_schema";
    link.at = LinkRelay::At::Refuse;
    link.cut = LinkRelay::Cut::AnswerOfCommit;
    dialogs.clear();
    registration_tests::saveModally(dialogs, form);

    EXPECT_EQ(link.cuts, 1);
    EXPECT_EQ(count(QStringLiteral("visits")), QStringLiteral("1"));
    EXPECT_EQ(messagesOfKind(platform::MsgKind::Error), 0) << dialogs.texts().join(u'|').toStdString();
    EXPECT_FALSE(dialogs.texts().join(u'|').contains(QStringLiteral("belum diketahui")))
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(form.modalResult(), platform::mrOk);
}

// The look-up after a lost COMMIT cannot decide (the server's uptime cannot
// be read). The clerk cannot save that registration again until it is known,
// but the same form goes on registering the next patient; once the look-up
// decides, the first registration is found written and not written twice.
TEST_F(SaveOutcome, AnUndecidedLookUpKeepsOnlyThatRegistrationFromBeingSavedAgain) {
    db.exec(
        QStringLiteral("INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                       "no_kartu) VALUES ('P003','Sari','Jl. Mawar','1985-01-02','Joko',1,1,'0')"));
    db.exec(QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Sari','%1','poli umum','1','8')")
                .arg(kDay));
    LinkRelay link(db.server().port);
    throughRelay(settingsPath(), link);
    RegistrationForm& form = open(Deliverable::TandroReg_2023, true);
    const auto showPatient = [&](const QString& id, const QString& name, const QString& booking) {
        registration_tests::fillPatient(*app, form, QStringLiteral("poli umum"),
                                        QDate::fromString(kDay, Qt::ISODate), false, name);
        form.edt_noindexinbox->setText(id);
        app->Frm_daftar_pasien->lbl_no_online = booking;
    };
    const auto visitsOf = [this](const char* id) {
        return db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id='%1'").arg(QLatin1String(id)));
    };
    const auto told = [this] { return dialogs.texts().join(u'|'); };
    link.marker = "'uptime'";
    link.at = LinkRelay::At::Refuse;
    link.cut = LinkRelay::Cut::AnswerOfCommit;
    dialogs.clear();
    registration_tests::saveModally(dialogs, form);
    ASSERT_EQ(link.cuts, 1);
    ASSERT_GT(link.atCount, 0);
    EXPECT_EQ(visitsOf("P001"), QStringLiteral("1"));
    EXPECT_TRUE(told().contains(QStringLiteral("belum diketahui"))) << told().toStdString();
    EXPECT_NE(form.modalResult(), platform::mrOk);

    {
        SCOPED_TRACE("the same registration again, still unknown");
        dialogs.clear();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(visitsOf("P001"), QStringLiteral("1"));
        EXPECT_TRUE(told().contains(QStringLiteral("belum diketahui"))) << told().toStdString();
        EXPECT_NE(form.modalResult(), platform::mrOk);
    }
    {
        SCOPED_TRACE("the next patient, the first still unknown");
        showPatient(QStringLiteral("P003"), QStringLiteral("Sari"), QStringLiteral("8"));
        dialogs.clear();
        form.resetModalResult();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(visitsOf("P003"), QStringLiteral("1")) << told().toStdString();
        EXPECT_FALSE(told().contains(QStringLiteral("belum diketahui"))) << told().toStdString();
        EXPECT_EQ(form.modalResult(), platform::mrOk);
    }
    {
        SCOPED_TRACE("the first patient again, once the look-up can decide");
        link.at = LinkRelay::At::None;
        showPatient(QStringLiteral("P001"), QStringLiteral("Budi"), QStringLiteral("7"));
        dialogs.clear();
        form.resetModalResult();
        registration_tests::saveModally(dialogs, form);
        EXPECT_EQ(visitsOf("P001"), QStringLiteral("1")) << "written once";
        EXPECT_TRUE(dialogs.texts().contains(QStringLiteral(
            "Pendaftaran Budi sudah tersimpan sebelum koneksi terputus, tidak disimpan ulang.")))
            << told().toStdString();
        EXPECT_EQ(form.modalResult(), platform::mrOk);
    }
}

} // namespace

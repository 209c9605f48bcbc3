// What a registration desk is told about a save: a step after the commit that
// fails, and a save stuck behind another session's row.
#include "core/App.h"
#include "forms/U_daftarpasien.h"
#include "registration/QueueNumbering.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "support/AppFixture.h"

#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>

using core::Deliverable;
using registration::RegistrationForm;

namespace {

const QString kDay = QStringLiteral("2024-09-20");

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
        const QString used =
            QStringLiteral("SELECT IS_USED_LOCK(LEFT(CONCAT('queue-numbering', ':', '%1', ':', "
                           "LEFT(SHA1(IFNULL(DATABASE(),'')),16)),64)) IS NOT NULL AS used")
                .arg(kDay);
        for (int i = 0; i < 600; ++i) {
            if (deskOne->execute(used).firstValue(QStringLiteral("used")) == QStringLiteral("1"))
                break;
            QThread::msleep(50);
        }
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

} // namespace

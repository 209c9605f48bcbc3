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

#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using core::Deliverable;
using registration::RegistrationForm;

namespace {

const QString kDay = QStringLiteral("2024-09-20");

// The desk's link to the server through a relay on loopback that can lose the
// COMMIT of a save: before it reaches the server, or after the server has
// committed and answered, dropping the answer. Afterwards it can refuse new
// links for a while, as a server that does not answer yet.
class CommitCutter {
public:
    enum class Cut { None, BeforeCommit, AnswerOfCommit };

    explicit CommitCutter(int serverPort) : m_serverPort(serverPort) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { acceptLinks(); });
    }
    ~CommitCutter() {
        m_stop = true;
        m_accepting.join();
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_pumps)
            t.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

    std::atomic<Cut> cut{Cut::None};
    std::atomic<bool> refuseAfterCut{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> cuts{0};

private:
    void acceptLinks() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int desk = ::accept(m_listen, nullptr, nullptr);
            if (desk < 0)
                continue;
            if (refusing) {
                ::close(desk);
                continue;
            }
            const int server = connectToServer();
            std::lock_guard lock(m_mutex);
            m_open.push_back(desk);
            m_open.push_back(server);
            m_pumps.emplace_back([this, desk, server] { pump(desk, server); });
        }
    }
    int connectToServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(m_serverPort));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return fd;
    }
    // A COM_QUERY packet whose statement is COMMIT.
    static bool isCommit(const char* data, ssize_t n) {
        return n >= 11 && data[4] == 0x03 && std::memcmp(data + 5, "COMMIT", 6) == 0;
    }
    void pump(int desk, int server) {
        std::vector<char> buffer(1 << 16);
        pollfd fds[2] = {{desk, POLLIN, 0}, {server, POLLIN, 0}};
        while (::poll(fds, 2, -1) > 0) {
            if (fds[0].revents) {
                const ssize_t n = ::recv(desk, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                const Cut how = cut;
                if (how != Cut::None && isCommit(buffer.data(), n)) {
                    if (how == Cut::AnswerOfCommit) {
                        ::send(server, buffer.data(), size_t(n), MSG_NOSIGNAL);
                        ::recv(server, buffer.data(), buffer.size(), 0); // committed; the answer is lost
                    }
                    cut = Cut::None;
                    refusing = refuseAfterCut.load();
                    ++cuts;
                    break;
                }
                if (::send(server, buffer.data(), size_t(n), MSG_NOSIGNAL) != n)
                    break;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
                if (n <= 0 || ::send(desk, buffer.data(), size_t(n), MSG_NOSIGNAL) != n)
                    break;
            }
        }
        ::shutdown(desk, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_pumps;
};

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

// The link goes while the save's COMMIT is on its way. The desk looks the
// registration up on a new session and tells what it finds; while the server
// does not answer, it says the outcome is not known, and the next "Simpan"
// looks first, so that a written registration is never written twice.
TEST_F(SaveOutcome, LinkLostDuringTheCommitIsLookedUpAndNeverRegisteredTwice) {
    CommitCutter link(db.server().port);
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
        link.cut = CommitCutter::Cut::AnswerOfCommit;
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
        link.cut = CommitCutter::Cut::AnswerOfCommit;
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
        link.cut = CommitCutter::Cut::BeforeCommit;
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

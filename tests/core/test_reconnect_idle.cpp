#include "platform/db/Connection.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "support/AppFixture.h"
#include "support/HealthCentre.h"

#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <optional>

using core::Deliverable;

namespace {

// A server of the test's own that logs every statement it is sent (to the
// table mysql.general_log), with the fixture's database on it.
struct StatementLoggingServer {
    testing_support::RestartableServer server{
        {QStringLiteral("--general-log=1"), QStringLiteral("--log-output=TABLE")}};
    testing_support::ServerAddress address = server.address();
    std::optional<testing_support::DatabasesOn> databasesHere{std::in_place, address};
};

enum class End { Killed, IdleTimeOut };
enum class Form { QueueForm, BookingInbox };

// A clerk fills in a registration form and looks it over while the server
// ends the desk's idle session, then presses "Simpan" once.
class IdleDeskSession : protected StatementLoggingServer, public testing_support::AppFixture {
protected:
    IdleDeskSession() { databasesHere.reset(); }

    void SetUp() override {
        testing_support::loadHealthCentre(db, 0);
        today = QDate::fromString(db.scalar(QStringLiteral("SELECT CURDATE()")), Qt::ISODate);
    }

    registration::RegistrationForm& formOf(Form form) {
        if (form == Form::BookingInbox)
            return *app->frm_RegInbox;
        return *app->frm_RegInputAntrian;
    }

    // The desk of the registration edition, started on the server as it is.
    void startDesk() {
        makeApp(Deliverable::TandroReg_u3_2024);
        registration_tests::rememberDeskChoices(app->settings());
    }

    // The clerk's pause over the open form: the session ends meanwhile, killed
    // by an administrator or past the server's idle time-out, and the pause
    // outlasts the desk's idle check. The log then holds only the press.
    void sessionEndsDuringThePause(End end) {
        QElapsedTimer pause;
        pause.start();
        const QString session = QString::number(app->connection().currentSession().threadId);
        db.exec(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        qint64 pauseMs = platform::kIdleCheckMs + 500;
        if (end == End::Killed) {
            QThread::msleep(300);
            db.exec(QStringLiteral("KILL ") + session);
        } else {
            pauseMs = std::max<qint64>(pauseMs, kServerIdleSeconds * 1000 + 800);
        }
        while (pause.elapsed() < pauseMs || (listed(session) && pause.elapsed() < 10000))
            QThread::msleep(50);
        ASSERT_FALSE(listed(session)) << "the server kept the session";
    }

    bool listed(const QString& session) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=%1")
                             .arg(session)) != QStringLiteral("0");
    }

    // A general or an insured patient, as the form's opener fills it in.
    void pressSimpanAfterAPause(Form which, End end, const QString& patient, bool insured) {
        registration::RegistrationForm& form = formOf(which);
        registration_tests::fillPatient(*app, form, QStringLiteral("Poli Umum"), today, insured);
        form.edt_noindexinbox->setText(patient);
        registration_tests::saveModally(dialogs, form, [&] { sessionEndsDuringThePause(end); });
    }

    // The writes the server was sent by the desk during the press, each with
    // how often it was sent.
    QMap<QString, int> writesSent() {
        QMap<QString, int> sent;
        for (const QString& statement : db.rows(
                 QStringLiteral("SELECT argument FROM mysql.general_log WHERE command_type='Query' AND "
                                "thread_id<>CONNECTION_ID() AND (argument LIKE 'insert%' OR argument LIKE "
                                "'update%' OR argument LIKE 'delete%')")))
            ++sent[statement];
        return sent;
    }

    QStringList boxes() const {
        QStringList out;
        for (const QString& text : dialogs.texts())
            if (!text.startsWith(QStringLiteral("Poli Tujuaan"))) // the inbox's check of the clinic
                out << text;
        return out;
    }

    int count(const QString& table, const QString& condition) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition)).toInt();
    }

    struct Case {
        const char* name;
        Form form;
        int presses;   // each after a pause longer than the server keeps an idle session
        int queueRows; // per registration
        int patients;  // P<patients+2> general, P<patients+1> insured (with a card)
    };

    // A desk on a server that ends sessions as the test says, pressing
    // "Simpan" after a pause once per patient: every press saves its
    // registration whole at once, with each write sent once, on a new session
    // in place of the one the server ended.
    void registerAfterPauses(const Case& c, End end) {
        SCOPED_TRACE(c.name);
        startDesk();
        const int histories = count(QStringLiteral("histories"), QStringLiteral("1"));
        for (int press = 0; press < c.presses; ++press) {
            const bool insured = press == 1;
            const QString patient = QStringLiteral("P%1").arg(c.patients + (insured ? 1 : 2));
            const QString name = insured ? QStringLiteral("Ani") : QStringLiteral("Budi");
            pressSimpanAfterAPause(c.form, end, patient, insured);
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
            EXPECT_EQ(formOf(c.form).modalResult(), platform::mrOk);
            const QMap<QString, int> writes = writesSent();
            EXPECT_FALSE(writes.isEmpty());
            for (auto it = writes.begin(); it != writes.end(); ++it)
                EXPECT_EQ(it.value(), 1) << "sent twice: " << it.key().toStdString();
            EXPECT_EQ(count(QStringLiteral("visits"), QStringLiteral("patient_id='%1'").arg(patient)), 1);
            EXPECT_EQ(count(QStringLiteral("histories"), QStringLiteral("1")), histories + press + 1);
            EXPECT_EQ(
                count(QStringLiteral("finger_unit"), QStringLiteral("NamaPasien LIKE '%") + name + u'\''),
                c.queueRows);
            EXPECT_EQ(app->connection().replacedIdleSessions(), press + 1);
            dialogs.clear();
        }
    }

    static constexpr int kServerIdleSeconds = 1;
    QDate today;
};

TEST_F(IdleDeskSession, SimpanSavesAtTheFirstPressAfterAnAdministratorKilledTheIdleSession) {
    registerAfterPauses({"queue form", Form::QueueForm, 1, 0, 2000}, End::Killed);
    registerAfterPauses({"booking inbox", Form::BookingInbox, 1, 4, 2010}, End::Killed);
}

TEST_F(IdleDeskSession, SimpanSavesAtEveryFirstPressOnAServerWhoseIdleTimeOutIsShorterThanThePause) {
    db.exec(QStringLiteral("SET GLOBAL wait_timeout=%1").arg(kServerIdleSeconds));
    registerAfterPauses({"queue form", Form::QueueForm, 2, 0, 2000}, End::IdleTimeOut);
    registerAfterPauses({"booking inbox", Form::BookingInbox, 1, 4, 2010}, End::IdleTimeOut);
}

} // namespace

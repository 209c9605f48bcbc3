// Statements per press as the server sees them: a registration (booking
// inbox and queue form) and a clinic call on a desk of TandroReg_u3_2024, and
// a clinic's absence marks ("TIDAK HADIR" there; "Tidak Ada Pasien", five
// updates in a transaction, on TandroReg_u1_2024), each pressed again and
// again, on a health centre at mid-morning (bench/today.sql). The
// server's general log (to a table) counts what each press sent, on the
// desk's sessions only: statements and sessions opened; the desk counts the
// pings it sent (the log does not show them). With a pause before each press
// the desk is idle as between a clerk's presses.
// Run against the test server (its general log is switched on meanwhile):
//   scripts/with-test-db.sh auto build/bench/statement_counts [presses] [pause ms]
// STATEMENT_COUNTS_SHOW=1 prints what the server logged for every press.
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "support/HealthCentre.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

using core::Deliverable;

// What the server logged for the desk's sessions since the log was emptied.
struct Logged {
    int statements = 0;
    int pings = 0;
    int connects = 0;
};

class Desk {
public:
    Desk() {
        testing_support::loadHealthCentre(db, 0);
        today = db.scalar(QStringLiteral("SELECT CURDATE()"));
        core::AppSettings s(dir.filePath(QStringLiteral("koneksi.jjk")));
        testing_support::pointAtDatabase(s, db);
        registration_tests::rememberDeskChoices(s);
        QDir::setCurrent(dir.path());
        app = open(Deliverable::TandroReg_u3_2024);
        u1 = open(Deliverable::TandroReg_u1_2024);
        adminSession = db.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
        db.exec(QStringLiteral("SET GLOBAL log_output='TABLE', general_log=1"));
    }
    ~Desk() {
        db.exec(QStringLiteral("SET GLOBAL general_log=0"));
        u1.reset();
        app.reset();
    }

    std::unique_ptr<core::App> open(Deliverable deliverable) {
        auto opened =
            testing_support::openDesk(deliverable, dialogs, dir.filePath(QStringLiteral("koneksi.jjk")));
        opened->FLayarClient->lbl_date = today;
        opened->FLayarClient->lbl_awal = QStringLiteral("1");
        return opened;
    }

    int pings() const { return app->connection().pingCount() + u1->connection().pingCount(); }

    Logged press(const std::function<void()>& work) {
        db.exec(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        const int pingsBefore = pings();
        work();
        if (qEnvironmentVariableIsSet("STATEMENT_COUNTS_SHOW"))
            for (const QString& row :
                 db.rows(QStringLiteral("SELECT thread_id, command_type, LEFT(argument, 110) "
                                        "FROM mysql.general_log WHERE thread_id<>%1")
                             .arg(adminSession)))
                std::printf("  %s\n", qUtf8Printable(row));
        Logged out;
        out.pings = pings() - pingsBefore;
        for (const QString& row : db.rows(
                 QStringLiteral("SELECT command_type, COUNT(*) FROM mysql.general_log WHERE thread_id<>%1 "
                                "GROUP BY command_type")
                     .arg(adminSession))) {
            const QString kind = row.section(u'|', 0, 0);
            const int n = row.section(u'|', 1, 1).toInt();
            if (kind == QStringLiteral("Query"))
                out.statements = n;
            else if (kind == QStringLiteral("Connect"))
                out.connects = n;
        }
        return out;
    }

    // Patient P<n> registered at Poli Umum with a form, as its opener fills it.
    void registerWith(registration::RegistrationForm& form, int n) {
        registration_tests::fillPatient(*app, form, QStringLiteral("Poli Umum"),
                                        QDate::fromString(today, Qt::ISODate), false);
        form.edt_noindexinbox->setText(QStringLiteral("P%1").arg(n));
        registration_tests::saveModally(dialogs, form);
    }

    // The clinic calls its next waiting ticket (the queue is put back to
    // waiting when every ticket has been called).
    void callNext(TFLayarClient& screen) {
        if (screen.EDPilihNo.isEmpty()) {
            db.exec(QStringLiteral("UPDATE finger_unit SET status='Belum', poli='Poli Umum' WHERE "
                                   "poli_rujukan='Poli Umum' AND "
                                   "TanggalFingger=DATE_FORMAT(CURDATE(),'%Y-%m-%d')"));
            screen.Button6Click();
        }
        screen.BitUlangClick();
    }

    testing_support::TestDatabase db;
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<core::App> app;
    std::unique_ptr<core::App> u1;
    QString today;
    QString adminSession;
};

struct Operation {
    const char* name;
    std::function<void(Desk&)> prepare; // before each press, not counted
    std::function<void(Desk&, int)> press;
};

void chooseClinic(TFLayarClient& s) {
    s.EDLoket->setText(QStringLiteral("12"));
    s.Edit1->setText(QStringLiteral("12"));
    s.Edit4 = QStringLiteral("Poli Umum");
    s.ComboBox1->setCurrentText(QStringLiteral("Poli Umum"));
}

// A mark is for the ticket the clinic has just called.
void callAtClinic(Desk& d, core::App& app) {
    chooseClinic(*app.FLayarClient);
    d.callNext(*app.FLayarClient);
}

std::vector<Operation> operations() {
    return {
        {"registration: booking inbox", [](Desk&) {},
         [](Desk& d, int i) { d.registerWith(*d.app->frm_RegInbox, 1001 + i); }},
        {"registration: queue form", [](Desk&) {},
         [](Desk& d, int i) { d.registerWith(*d.app->frm_RegInputAntrian, 2001 + i); }},
        {"call: clinic", [](Desk& d) { chooseClinic(*d.app->FLayarClient); },
         [](Desk& d, int) { d.callNext(*d.app->FLayarClient); }},
        {"absence mark: TIDAK HADIR", [](Desk& d) { callAtClinic(d, *d.app); },
         [](Desk& d, int) { d.app->FLayarClient->RzBitBtn10Click(); }},
        {"absence mark: Tidak Ada Pasien (u1)", [](Desk& d) { callAtClinic(d, *d.u1); },
         [](Desk& d, int) { d.u1->FLayarClient->idakAda1Click(); }},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int presses = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int pauseMs = argc > 2 ? std::max(0, atoi(argv[2])) : 0;
    std::printf("%d presses per operation after one not counted, %d ms idle before each; per press:\n",
                presses, pauseMs);
    std::printf("%-34s %10s %7s %9s %7s\n", "operation", "statements", "pings", "sessions", "errors");
    Desk desk;
    for (const Operation& op : operations()) {
        Logged sum;
        std::size_t boxes = 0;
        for (int i = -1; i < presses; ++i) {
            op.prepare(desk);
            desk.dialogs.clear();
            QThread::msleep(static_cast<unsigned long>(pauseMs));
            const Logged one = desk.press([&] { op.press(desk, i + 1); });
            if (i < 0)
                continue;
            sum.statements += one.statements;
            sum.pings += one.pings;
            sum.connects += one.connects;
            for (const auto& m : desk.dialogs.messages)
                boxes += m.text.startsWith(QStringLiteral("Poli Tujuaan")) ? 0 : 1; // the inbox's notice
        }
        std::printf("%-34s %10.2f %7.2f %9.2f %7.2f\n", op.name, double(sum.statements) / presses,
                    double(sum.pings) / presses, double(sum.connects) / presses, double(boxes) / presses);
    }
    return 0;
}

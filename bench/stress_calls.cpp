// Several desks calling at once from separate processes, each one caller
// screen on its own connection, at every kind of counter that shares a list:
// the counters of one clinic, the registration counters 99, 96 and 88, the
// pharmacy counters 97 and 94, the cashier counters 98 and 95, and the
// registration counters calling and skipping. A desk either calls the next
// ticket its screen loaded, again and again, or, as clerks do, clicks the top
// waiting row of its list and presses call (a question whether to call a
// ticket another counter has called is answered no). Each kind of counter runs
// the edition that sites run it with. Prints per group the calls, the distinct
// tickets, the tickets called (or skipped) twice, which must be 0, and the
// errors the clerks were shown by kind (deadlock, auto-increment, other), which
// must be 0; per round the deadlocks the server counted (Innodb_deadlocks) and
// how it logs (log_bin, binlog_format). Run against the test server: see
// scripts/stress.sh (its server keeps its temporary tables in a folder of its
// own, TMPDIR); DESK_DB_SERVER_OPTIONS="--log-bin --binlog-format=STATEMENT"
// gives a server that logs statements.
//   stress_calls [desks per group] [presses per desk] [pause before a press, ms]
#include "core/App.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using testing_support::TestDatabase;

const QString kCalledElsewhere = QStringLiteral("Sudah Dipanggil Loket Lain");
const QString kCallAgain = QStringLiteral("panggil ulang?");
const QString kDeadlock = QStringLiteral("Deadlock found");
const QString kAutoIncrement = QStringLiteral("Failed to read auto-increment value");

// One desk: the service point it works at and how it works.
struct Desk {
    QString kind;    // EDLoket
    QString counter; // Edit1
    QString unit;    // Edit4 and the service-point name
    QString mode;    // "next": call the loaded next ticket; "pick": click the top waiting row
    QString action;  // "call", "skip" or "mix" (call and skip by turns)
    core::Deliverable edition = core::Deliverable::TandroReg_u3_2024;
};

// Today's queue: every ticket has its desk, clinic, pharmacy and cashier row,
// the desk row with its desk number as NoIndex and the others with the code;
// the clinic has called every pharmacy and cashier row already, so their
// lists are full, and every patient has a visit of the day.
void fillQueue(TestDatabase& db, int tickets) {
    db.exec(QStringLiteral("insert into units_antrian (id, unit, aktif) values (99,'Pendaftaran',1),"
                           "(96,'Pendaftaran 2',1),(88,'Pendaftaran 3',1),(12,'Poli Umum',1),(97,'Obat',1),"
                           "(94,'Obat 2',1),(98,'Kasir',1),(95,'Kasir 2',1)"));
    db.exec(
        QStringLiteral("insert into units (id, unit, aktif) values (99,'Pendaftaran',1),(12,'Poli Umum',1),"
                       "(97,'Obat',1),(98,'Kasir',1)"));
    db.exec(QStringLiteral("insert into arduino (id, loket, id_unit) values (1,'Poli Umum','12'),"
                           "(2,'Pendaftaran','99'),(3,'Pendaftaran','96'),(4,'Pendaftaran','88'),"
                           "(5,'Obat','97'),(6,'Obat','94'),(7,'Kasir','98'),(8,'Kasir','95')"));
    const QString day = QStringLiteral("date_format(curdate(),'%Y-%m-%d')");
    const QString kode = QStringLiteral("concat('A', lpad(seq, 4, '0'))");
    const struct {
        const char* unit;
        const char* rujukan;
        bool codeAsClinicCode;
        const char* status;
    } rows[] = {{"Pendaftaran", "Pendaftaran", true, "Belum"},
                {"Poli Umum", "Poli Umum", false, "Belum"},
                {"Obat", "Obat", false, "Sudah"},
                {"Kasir", "Kasir", false, "Sudah"}};
    for (const auto& r : rows)
        db.exec(
            QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, "
                           "kode, NoUrut, NoIndex, NoPasien, NamaPasien, status, kasir, obat) select %1, "
                           "'%2', '%3', 'Poli Umum', %4, %5, seq, %8, concat('P', seq), "
                           "concat('Pasien ', seq), '%7', 'Belum', 'Belum' from seq_1_to_%6")
                .arg(day, QString::fromLatin1(r.unit), QString::fromLatin1(r.rujukan),
                     r.codeAsClinicCode ? kode : QStringLiteral("''"), kode)
                .arg(tickets)
                .arg(QString::fromLatin1(r.status))
                .arg(r.codeAsClinicCode ? QStringLiteral("seq") : kode));
    db.exec(QStringLiteral("insert into visits (patient_id, tanggal) select concat('P', seq), curdate() from "
                           "seq_1_to_%1")
                .arg(tickets));
    db.exec(QStringLiteral("analyze table finger_unit, finger_laporan, finger_loket, visits"));
}

platform::DataGrid* listOf(TFLayarClient& s) {
    const QString kind = s.EDLoket->text();
    if (kind == QStringLiteral("97"))
        return s.VolgaDBGrid3;
    if (kind == QStringLiteral("98"))
        return s.cashierGrid();
    if (kind == QStringLiteral("99"))
        return s.VolgaDBGrid2;
    return s.VolgaDBGrid1;
}

// Clicks the top waiting row of the list as the clerk does; false when none waits.
bool clickTopWaitingRow(TFLayarClient& s) {
    s.Button5Click();
    platform::DataGrid* grid = listOf(s);
    platform::Query* q = grid->dataset();
    const QString kind = s.EDLoket->text();
    const QString status = kind == QStringLiteral("97")   ? QStringLiteral("obat")
                           : kind == QStringLiteral("98") ? QStringLiteral("kasir")
                                                          : QStringLiteral("statussidik");
    for (int row = 0; row < q->recordCount(); ++row)
        if (q->value(row, status).compare(QStringLiteral("BELUM"), Qt::CaseInsensitive) == 0) {
            q->moveTo(row);
            emit grid->rowClicked(row);
            return true;
        }
    return false;
}

// A desk process: presses call (or skip) until it has made `presses` calls
// or skips or no ticket is left. Prints "<made> <notices> <questions>
// <deadlocks> <auto-increment errors> <errors>" and then the codes it skipped. The server comes from
// the same environment as the parent's.
int runDesk(const QStringList& args) {
    const QString database = args[0];
    const Desk d{args[1], args[2], args[3], args[4], args[5], core::Deliverable(args[9].toInt())};
    const int presses = args[6].toInt();
    const int pauseMs = args[7].toInt();
    const int turn = args[8].toInt();
    const auto server = testing_support::ServerAddress::fromEnvironment();

    QTemporaryDir dir;
    core::AppSettings s(dir.filePath(QStringLiteral("koneksi.jjk")));
    s.write(QStringLiteral("db"), QStringLiteral("host"), server.host);
    s.write(QStringLiteral("db"), QStringLiteral("user"), server.user);
    s.write(QStringLiteral("db"), QStringLiteral("password"), server.password);
    s.write(QStringLiteral("db"), QStringLiteral("namadb"), database);
    s.write(QStringLiteral("db"), QStringLiteral("port"), QString::number(server.port));
    QDir::setCurrent(dir.path());
    testing_support::ScriptedDialogs dialogs;
    core::AppOptions options;
    options.dialogs = &dialogs;
    options.deliverable = d.edition;
    options.settingsPath = s.path();
    options.quit = [] {};
    options.startNewInstance = [] { return true; };
    core::App app(std::move(options));
    app.createForms();
    app.Form2->Button1Click();

    TFLayarClient& screen = *app.FLayarClient;
    platform::Query* day = app.Form2->zQry_tanggalserver;
    day->setSql(QStringLiteral("select date_format(curdate(),'%Y-%m-%d') as tanggal"));
    day->open();
    screen.lbl_date = day->field(QStringLiteral("tanggal"));
    screen.lbl_awal = QStringLiteral("1");
    screen.EDLoket->setText(d.kind);
    screen.Edit1->setText(d.counter);
    screen.Edit4 = d.unit;
    screen.ComboBox1->addItem(d.unit);
    screen.ComboBox1->setCurrentText(d.unit);
    platform::runGuarded(dialogs, [&screen] {
        screen.Button5Click();
        screen.Button6Click();
    });
    dialogs.messages.clear();

    int made = 0, notices = 0, questions = 0, deadlocks = 0, autoIncrement = 0, errors = 0;
    QStringList skipped;
    // A desk that keeps failing otherwise (a server gone away) stops early.
    for (int attempt = 0; made < presses && errors < 3 && attempt < presses * 20; ++attempt) {
        dialogs.messages.clear();
        dialogs.answers.clear();
        dialogs.answers.push_back(platform::mrNo);
        bool ticket = !screen.EDPilihNo.isEmpty();
        if (d.mode == QStringLiteral("pick"))
            platform::runGuarded(dialogs, [&] { ticket = clickTopWaitingRow(screen); });
        if (!ticket || !dialogs.messages.empty())
            break;
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
        const bool skip = d.action == QStringLiteral("skip") ||
                          (d.action == QStringLiteral("mix") && (attempt + turn) % 2 == 1);
        const QString code = screen.DisplayNomor->text();
        // As the program runs its handlers: an error becomes a message.
        platform::runGuarded(dialogs, [&] {
            if (skip)
                screen.lewat1Click();
            else
                screen.BitUlangClick();
        });
        if (dialogs.messages.empty()) {
            ++made;
            if (skip)
                skipped << code;
        }
        for (const auto& m : dialogs.messages) {
            if (m.text.contains(kCalledElsewhere))
                ++notices;
            else if (m.text.contains(kCallAgain))
                ++questions;
            else if (m.text.contains(kDeadlock))
                ++deadlocks;
            else if (m.text.contains(kAutoIncrement))
                ++autoIncrement;
            else {
                ++errors;
                std::fprintf(stderr, "desk %s: %s\n", qPrintable(d.counter), qPrintable(m.text));
            }
        }
    }
    std::printf("%d %d %d %d %d %d\n%s\n", made, notices, questions, deadlocks, autoIncrement, errors,
                qPrintable(skipped.join(u',')));
    return 0;
}

struct Totals {
    int made = 0, notices = 0, questions = 0, deadlocks = 0, autoIncrement = 0, errors = 0;
    QStringList skipped;
};

// Desks that share one list.
struct Group {
    QString what;
    std::vector<Desk> desks;
    QString counterIds; // their ids as the call records carry them
    Totals totals;
};

// Starts one process per desk of every group, all at once, and adds up what
// they report per group.
void runDesks(const TestDatabase& db, std::vector<Group>& groups, int presses, int pauseMs) {
    std::vector<std::pair<Totals*, std::unique_ptr<QProcess>>> processes;
    for (Group& g : groups)
        for (std::size_t i = 0; i < g.desks.size(); ++i) {
            const Desk& d = g.desks[i];
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--desk"), db.name(), d.kind, d.counter, d.unit, d.mode, d.action,
                      QString::number(presses), QString::number(pauseMs), QString::number(i),
                      QString::number(int(d.edition))});
            processes.emplace_back(&g.totals, std::move(p));
        }
    for (auto& [t, p] : processes) {
        p->waitForFinished(-1);
        const QStringList lines = QString::fromLatin1(p->readAllStandardOutput()).split(u'\n');
        const QStringList parts = lines.value(0).split(u' ', Qt::SkipEmptyParts);
        if (p->exitCode() != 0 || parts.size() != 6) {
            ++t->errors;
            continue;
        }
        t->made += parts[0].toInt();
        t->notices += parts[1].toInt();
        t->questions += parts[2].toInt();
        t->deadlocks += parts[3].toInt();
        t->autoIncrement += parts[4].toInt();
        t->errors += parts[5].toInt();
        t->skipped += lines.value(1).split(u',', Qt::SkipEmptyParts);
    }
}

// Reports a group: a ticket counts twice when its call records and skips
// together number more than one. True when none did and no clerk was shown an error.
bool report(TestDatabase& db, const Group& g) {
    std::map<QString, int> actions;
    for (const QString& row :
         db.rows(QStringLiteral("select kode from finger_loket where UnitID in (%1)").arg(g.counterIds)))
        ++actions[row.toUpper()];
    const int records = int(
        db.scalar(QStringLiteral("select count(*) from finger_loket where UnitID in (%1)").arg(g.counterIds))
            .toInt());
    for (const QString& code : g.totals.skipped)
        ++actions[code.toUpper()];
    int twice = 0;
    for (const auto& [code, n] : actions)
        twice += n > 1 ? 1 : 0;
    const Totals& t = g.totals;
    std::printf("%-34s desks %zu, calls %d, skips %lld, distinct tickets %zu, tickets called twice %d, "
                "shown: deadlock %d, auto-increment %d, other errors %d; 'called elsewhere' notices %d, "
                "questions %d\n",
                qPrintable(g.what), g.desks.size(), records, static_cast<long long>(t.skipped.size()),
                actions.size(), twice, t.deadlocks, t.autoIncrement, t.errors, t.notices, t.questions);
    return twice == 0 && t.deadlocks == 0 && t.autoIncrement == 0 && t.errors == 0 &&
           records + t.skipped.size() == t.made;
}

// `n` desks of one kind, their counter ids taken in turn from `counters`.
Group group(const QString& what, int n, const QString& kind, const QStringList& counters, const QString& unit,
            const QString& mode, const QString& action,
            core::Deliverable edition = core::Deliverable::TandroReg_u3_2024) {
    Group g;
    g.what = what;
    QStringList ids;
    for (int i = 0; i < n; ++i) {
        const QString counter = counters[i % counters.size()];
        g.desks.push_back({kind, counter, unit, mode, action, edition});
        if (!ids.contains(counter))
            ids << counter;
    }
    g.counterIds = u'\'' + ids.join(QStringLiteral("','")) + u'\'';
    return g;
}

// The deadlocks the server has resolved since it started.
int serverDeadlocks(TestDatabase& db) {
    return db.rows(QStringLiteral("show global status like 'Innodb_deadlocks'"))
        .value(0)
        .section(u'|', 1)
        .toInt();
}

// One round: a fresh day, every group's desks at once.
bool runRound(const char* title, std::vector<Group> groups, int presses, int pauseMs) {
    TestDatabase db;
    fillQueue(db, int(groups.front().desks.size()) * presses + 50);
    const int deadlocksBefore = serverDeadlocks(db);
    QElapsedTimer clock;
    clock.start();
    runDesks(db, groups, presses, pauseMs);
    std::printf(
        "%s: %d presses per desk, %d ms pause, all desks at once, %lld ms; deadlocks on the server "
        "%d (%s)\n",
        title, presses, pauseMs, static_cast<long long>(clock.elapsed()),
        serverDeadlocks(db) - deadlocksBefore,
        qPrintable(db.scalar(QStringLiteral("select concat('log_bin=', @@log_bin, ', binlog_format=', "
                                            "@@binlog_format, ', ', @@tx_isolation)"))));
    bool ok = true;
    for (const Group& g : groups)
        ok = report(db, g) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && args.front() == QStringLiteral("--desk"))
        return runDesk(args.mid(1));

    const int n = args.size() > 0 ? args[0].toInt() : 4;
    const int presses = args.size() > 1 ? args[1].toInt() : 100;
    const int pauseMs = args.size() > 2 ? args[2].toInt() : 0;
    const QString desk = QStringLiteral("99"), pharmacy = QStringLiteral("97"),
                  cashier = QStringLiteral("98");
    const QStringList deskIds{QStringLiteral("99"), QStringLiteral("96"), QStringLiteral("88")};
    const QStringList pharmacyIds{QStringLiteral("97"), QStringLiteral("94")};
    const QStringList cashierIds{QStringLiteral("98"), QStringLiteral("95")};
    const QString call = QStringLiteral("call"), next = QStringLiteral("next"), pick = QStringLiteral("pick");

    // Every kind of counter at once on one day (the registration desks call
    // their next ticket, the clinic, pharmacy and cashier desks click their
    // top waiting row); then the clinic calling its next ticket; then the
    // registration desks calling and skipping by turns, their next ticket and
    // their top row.
    bool ok = runRound("all counters",
                       {group(QStringLiteral("clinic Poli Umum (top row)"), n, QStringLiteral("12"),
                              {QStringLiteral("12")}, QStringLiteral("Poli Umum"), pick, call),
                        group(QStringLiteral("registration 99/96/88 (next)"), n, desk, deskIds,
                              QStringLiteral("Pendaftaran"), next, call),
                        group(QStringLiteral("pharmacy 97/94 (top row, 2023)"), n, pharmacy, pharmacyIds,
                              QStringLiteral("Obat"), pick, call, core::Deliverable::TandroReg_2023),
                        group(QStringLiteral("cashier 98/95 (top row, Tandro)"), n, cashier, cashierIds,
                              QStringLiteral("Kasir"), pick, call, core::Deliverable::Tandro)},
                       presses, pauseMs);
    ok = runRound("clinic next ticket",
                  {group(QStringLiteral("clinic Poli Umum (next)"), n, QStringLiteral("12"),
                         {QStringLiteral("12")}, QStringLiteral("Poli Umum"), next, call)},
                  presses, pauseMs) &&
         ok;
    for (const QString& mode : {next, pick})
        ok = runRound("call and skip",
                      {group(QStringLiteral("registration call/skip (%1)")
                                 .arg(mode == next ? QStringLiteral("next") : QStringLiteral("top row")),
                             n, desk, deskIds, QStringLiteral("Pendaftaran"), mode, QStringLiteral("mix"))},
                      presses, pauseMs) &&
             ok;
    return ok ? 0 : 1;
}

// Several desks calling at once from separate processes: counters of one
// clinic, and the registration counters 99, 96 and 88, which all list the
// registration queue. Each process is one caller screen on its own
// connection that calls its next ticket again and again. Prints the calls
// written, the distinct tickets called and the tickets called more than once,
// which must be 0. Run against the test server: see scripts/stress.sh (its
// server keeps its temporary tables in a folder of its own, TMPDIR).
//   stress_calls [clinic counters] [calls per counter]
#include "core/App.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using testing_support::TestDatabase;

const QString kCalledElsewhere = QStringLiteral("Sudah Dipanggil Loket Lain");

// One service point a counter process calls at.
struct Counter {
    QString kind;    // EDLoket
    QString counter; // Edit1
    QString unit;    // Edit4 and the service-point name
};

// Today's queue: every ticket has its desk, clinic, pharmacy and cashier row.
void fillQueue(TestDatabase& db, int tickets) {
    db.exec(QStringLiteral("insert into units_antrian (id, unit, aktif) values (99,'Pendaftaran',1),"
                           "(96,'Pendaftaran 2',1),(88,'Pendaftaran 3',1),(12,'Poli Umum',1)"));
    db.exec(
        QStringLiteral("insert into units (id, unit, aktif) values (99,'Pendaftaran',1),(12,'Poli Umum',1)"));
    db.exec(QStringLiteral("insert into arduino (id, loket, id_unit) values (1,'Poli Umum','12'),"
                           "(2,'Pendaftaran','99'),(3,'Pendaftaran','96'),(4,'Pendaftaran','88')"));
    const QString day = QStringLiteral("date_format(curdate(),'%Y-%m-%d')");
    const QString kode = QStringLiteral("concat('A', lpad(seq, 4, '0'))");
    const struct {
        const char* unit;
        const char* rujukan;
        bool codeAsClinicCode;
    } rows[] = {{"Pendaftaran", "Pendaftaran", true},
                {"Poli Umum", "Poli Umum", false},
                {"Obat", "Obat", false},
                {"Kasir", "Kasir", false}};
    for (const auto& r : rows)
        db.exec(
            QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, "
                           "kode, NoUrut, NoIndex, NoPasien, NamaPasien, status, kasir, obat) select %1, "
                           "'%2', '%3', 'Poli Umum', %4, %5, seq, seq, concat('P', seq), "
                           "concat('Pasien ', seq), 'Belum', 'Belum', 'Belum' from seq_1_to_%6")
                .arg(day, QString::fromLatin1(r.unit), QString::fromLatin1(r.rujukan),
                     r.codeAsClinicCode ? kode : QStringLiteral("''"), kode)
                .arg(tickets));
    db.exec(QStringLiteral("analyze table finger_unit, finger_laporan, finger_loket"));
}

// A counter process: calls its next ticket until it has made `calls` calls or
// no ticket is left; prints "<calls> <notices> <errors>". The server comes
// from the same environment as the parent's.
int runCounter(const QStringList& args) {
    const QString database = args[0];
    const Counter c{args[1], args[2], args[3]};
    const int calls = args[4].toInt();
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
    screen.EDLoket->setText(c.kind);
    screen.Edit1->setText(c.counter);
    screen.Edit4 = c.unit;
    screen.ComboBox1->setCurrentText(c.unit);
    platform::runGuarded(dialogs, [&screen] { screen.Button5Click(); });
    dialogs.messages.clear();

    int made = 0, notices = 0, errors = 0;
    // A counter that keeps failing (a server gone away) stops early.
    for (int attempt = 0; made < calls && !screen.EDPilihNo.isEmpty() && errors < 3 && attempt < calls * 20;
         ++attempt) {
        dialogs.messages.clear();
        // As the program runs its handlers: an error becomes a message.
        platform::runGuarded(dialogs, [&screen] { screen.BitUlangClick(); });
        if (dialogs.messages.empty())
            ++made;
        for (const auto& m : dialogs.messages) {
            if (m.text.contains(kCalledElsewhere))
                ++notices;
            else {
                ++errors;
                std::fprintf(stderr, "counter %s: %s\n", qPrintable(c.counter), qPrintable(m.text));
            }
        }
    }
    std::printf("%d %d %d\n", made, notices, errors);
    return 0;
}

struct Totals {
    int calls = 0, notices = 0, errors = 0;
};

// A group of counters that share one list.
struct Group {
    const char* what;
    std::vector<Counter> counters;
    QString counterIds; // their ids as the call records carry them
    Totals totals;
};

// Starts one process per counter of every group, all at once, and adds up
// what they report per group.
void runCounters(const TestDatabase& db, std::vector<Group>& groups, int calls) {
    std::vector<std::pair<Totals*, std::unique_ptr<QProcess>>> processes;
    for (Group& g : groups)
        for (const Counter& c : g.counters) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--counter"), db.name(), c.kind,
                                                               c.counter, c.unit, QString::number(calls)});
            processes.emplace_back(&g.totals, std::move(p));
        }
    for (auto& [t, p] : processes) {
        p->waitForFinished(-1);
        const QStringList parts =
            QString::fromLatin1(p->readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        if (p->exitCode() != 0 || parts.size() != 3) {
            ++t->errors;
            continue;
        }
        t->calls += parts[0].toInt();
        t->notices += parts[1].toInt();
        t->errors += parts[2].toInt();
    }
}

// Reports a group's call records; true when no ticket was called twice.
bool report(TestDatabase& db, const Group& g) {
    const QString where = QStringLiteral(" from finger_loket where UnitID in (%1)").arg(g.counterIds);
    const int records = db.scalar(QStringLiteral("select count(*)") + where).toInt();
    const int distinct = db.scalar(QStringLiteral("select count(distinct kode)") + where).toInt();
    const int twice = db.scalar(QStringLiteral("select count(*) from (select kode") + where +
                                QStringLiteral(" group by kode having count(*) > 1) twice"))
                          .toInt();
    const Totals& t = g.totals;
    std::printf(
        "%-22s counters %zu, calls %d, call records %d, distinct tickets %d, tickets called twice %d, "
        "'called elsewhere' notices %d, errors %d\n",
        g.what, g.counters.size(), t.calls, records, distinct, twice, t.notices, t.errors);
    return twice == 0 && t.errors == 0 && records == t.calls;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && args.front() == QStringLiteral("--counter"))
        return runCounter(args.mid(1));

    const int clinicCounters = args.size() > 0 ? args[0].toInt() : 4;
    const int calls = args.size() > 1 ? args[1].toInt() : 100;
    TestDatabase db;
    fillQueue(db, std::max(clinicCounters, 3) * calls + 50);

    std::vector<Group> groups(2);
    groups[0].what = "clinic Poli Umum";
    groups[0].counterIds = QStringLiteral("'12'");
    for (int i = 0; i < clinicCounters; ++i)
        groups[0].counters.push_back(
            {QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("Poli Umum")});
    groups[1].what = "registration 99/96/88";
    groups[1].counterIds = QStringLiteral("'99','96','88'");
    for (const char* id : {"99", "96", "88"})
        groups[1].counters.push_back(
            {QStringLiteral("99"), QString::fromLatin1(id), QStringLiteral("Pendaftaran")});

    QElapsedTimer clock;
    clock.start();
    runCounters(db, groups, calls);
    std::printf("%d calls per counter, all counters at once, %lld ms\n", calls,
                static_cast<long long>(clock.elapsed()));
    bool ok = true;
    for (const Group& g : groups)
        ok = report(db, g) && ok;
    return ok ? 0 : 1;
}

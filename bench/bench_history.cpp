// Cost of a desk's routine work as history grows: one registration per form,
// the hand-over of a waiting ticket, the machine's check-in cycle, one call,
// each list rebuild and the service-time report, on a database with today's
// queue of 300 tickets and 0, 500,000 or 2,000,000 queue rows of history (and
// call records, log rows, visits, histories, fees, bookings and booking copies
// in proportion) over 700 earlier days, with codes and cards that recur daily.
//
// Per operation it reports the median time and the median number of rows the
// server examined for it (the Handler_read_* counters of the desk's own session,
// plus the index entries that index-condition pushdown looked at and dropped),
// and the ratio of the largest history to the empty one. It does so on both
// layouts of a site's database: with the indexes of db/upgrade.sql ("upgraded")
// and with the tables of db/schema.sql alone ("plain"). Run with a server:
//   scripts/bench.sh [--sizes 0,500000,2000000] [--repeat 7] [--only <part of a name>]
//                    [--except <part of a name>] [--layouts upgraded,plain]
//
// With --desks N [--seconds S] it runs instead, on each size and layout, N desk
// programs at once for S seconds (default 8 and 45), of every four two
// registering patients with the booking inbox, one handing today's waiting
// tickets over to the queue registration form of TandroReg_u1_2024 (with the
// re-coding) and one calling the registration queue, and prints per kind of
// desk its presses, the presses that failed with the first message shown, and
// the median and longest seconds per press.
#include "core/App.h"
#include "core/Edition.h"
#include "core/SiteUpgradeNotice.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "forms/U_daftarRincinapasien.h"
#include "platform/db/Connection.h"
#include "registration/MjknChain.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "registration/u_RegInputSimpus.h"
#include "support/HealthCentre.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using core::Deliverable;
using testing_support::rowsExamined;
using testing_support::TestDatabase;

struct Figure {
    double ms = 0;
    qint64 rows = 0;
    qint64 diskPages = 0; // pages the server had to read into its buffer pool meanwhile
};

// Pages the server has read into its buffer pool since it started (all sessions).
qint64 pagesFromDisk(platform::Connection& connection) {
    return connection.execute(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_reads'"))
        .firstValue(QStringLiteral("Value"))
        .toLongLong();
}

template <typename T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One health centre with a given amount of history, and the desks that work on it.
class World {
public:
    World(qint64 history, const testing_support::ServerAddress& server) : db(server) {
        // One fill statement of the largest history runs for minutes, longer
        // than a desk's link time-out; a timed-out retry would meet its own lock.
        db.admin().linkTimeoutSeconds = 3600;
        db.admin().disconnect();
        db.admin().connect();
        testing_support::loadHealthCentre(db, history);
        today = db.scalar(QStringLiteral("SELECT CURDATE()"));
        core::AppSettings s(dir.filePath(QStringLiteral("koneksi.jjk")));
        testing_support::pointAtDatabase(s, db);
        registration_tests::rememberDeskChoices(s);
        QDir::setCurrent(dir.path());
        desk = makeApp(Deliverable::TandroReg_u3_2024);
        machine = makeApp(Deliverable::Kelvasi_u1_2024);
        plain = makeApp(Deliverable::Tandro);
        TFLayarClient& screen = *desk->FLayarClient;
        screen.lbl_date = today;
        screen.lbl_awal = QStringLiteral("1");
        plain->FLayarClient->lbl_date = today;
        machine->FLayarClient->lbl_date = today;
        machine->FLayarClient->checkIn().lbl_datebesok =
            db.scalar(QStringLiteral("SELECT CURDATE() + INTERVAL 1 DAY"));
    }

    ~World() {
        plain.reset();
        machine.reset();
        desk.reset();
    }

    // Time and rows examined of one run of an operation on an App's session.
    static Figure sample(core::App& app, const std::function<void()>& operation) {
        platform::Connection& c = app.connection();
        const qint64 a = rowsExamined(c);
        const qint64 overhead = rowsExamined(c) - a; // what one status read costs
        const qint64 pages = pagesFromDisk(c);
        const qint64 before = rowsExamined(c);
        QElapsedTimer timer;
        timer.start();
        operation();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 rows = rowsExamined(c) - before - overhead;
        return {ms, rows, pagesFromDisk(c) - pages};
    }

    // Row counts of the tables the operations write.
    QString written() {
        return db.scalar(QStringLiteral("SELECT CONCAT_WS(' ', (SELECT COUNT(*) FROM finger_unit), (SELECT "
                                        "COUNT(*) FROM visits), (SELECT COUNT(*) FROM histories), (SELECT "
                                        "COUNT(*) FROM finger_loket))"));
    }

    // The registration forms, filled as their openers fill them, saved with "Simpan".
    void registerWith(registration::RegistrationForm& form, int i, bool insured) {
        const QString patient = QStringLiteral("P%1").arg(1000 + (i + 1) * 7 + (insured ? 1 : 0));
        registration_tests::fillPatient(*desk, form, QStringLiteral("Poli Umum"),
                                        QDate::fromString(today, Qt::ISODate), insured);
        form.edt_noindexinbox->setText(patient);
        registration_tests::saveModally(dialogs, form);
    }

    void mjknChain(int i) {
        db.exec(
            QStringLiteral("INSERT INTO finger_online (no_bpjs, nama, tgl_sms, tgl_kunjungan, unit_id, poli, "
                           "status, flag, kodedoktermjkn) VALUES ('%1','SITI',CURDATE(),CURDATE(),'001',"
                           "'Poli Umum','2','Belum','D1')")
                .arg(i + 100));
        registration::MjknInboxFields f;
        f.edt_noindexinbox = QStringLiteral("P%1").arg(2000 + i + 1);
        f.edt_namapasieninbox = QStringLiteral("SITI");
        f.edt_namakkinbox = QStringLiteral("AHMAD");
        f.edt_nobpjsinbox = QString::number(i + 100);
        f.edt_namajenispasien = QStringLiteral("BPJS");
        f.edt_jeniskelamininbox = QStringLiteral("2");
        f.lbl_sex_id = QStringLiteral("2");
        f.tgl_lahirinbox = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        f.tgl_smsinbox = QDate::fromString(today, Qt::ISODate);
        f.tgl_kunjunganinbox = f.tgl_smsinbox;
        f.edt_nohpinbox = QStringLiteral("0");
        f.lbl_poli = QStringLiteral("POLI UMUM");
        f.lbl_bpjs_kode_poli = QStringLiteral("001");
        registration::MjknChain(desk->connection(), core::traitsOf(Deliverable::TandroReg_u3_2024),
                                desk->clock())
            .run(f);
    }

    // The machine's check-in of an insured patient's visit for today.
    void unattendedVisit(int i) {
        Tfrm_RegInputSimpus& form = *machine->frm_RegInputSimpus;
        const QDate day = QDate::fromString(today, Qt::ISODate);
        form.tgl_smsinbox->setDate(day);
        form.tgl_kunjunganinbox->setDate(day);
        form.edt_noindexinbox->setText(QStringLiteral("P%1").arg(2500 + (i + 1) * 2 + 1));
        form.edt_nobpjsinbox->setText(QStringLiteral("0000000001235"));
        form.edt_namakkinbox->setText(QStringLiteral("Joko"));
        form.edt_namapasieninbox->setText(QStringLiteral("Ani"));
        form.edt_nohpinbox->setText(QStringLiteral("0"));
        form.tgl_lahirinbox->setDate(QDate(1992, 1, 2));
        form.edt_namajenispasien->setText(QStringLiteral("1"));
        form.lbl_poli->setText(QStringLiteral("POLI UMUM"));
        machine->FLayarClient->Label16->setText(QStringLiteral("0"));
        machine->FLayarClient->checkIn().Label17 = today;
        dialogs.showModal(form);
        form.Timer1Timer();
    }

    // The registration desk hands waiting ticket t of Poli Umum (t a multiple
    // of 3 in 151..300, patient Pt) over to its registration form, which saves it.
    void handOver(core::App& app, int ticket) {
        TFLayarClient& screen = *app.FLayarClient;
        chooseOn(screen, QStringLiteral("99"), QStringLiteral("Pendaftaran"));
        const char letters[] = {'A', 'B', 'P'};
        screen.DisplayNomor->setText(QString(QLatin1Char(letters[ticket % 3])) +
                                     QStringLiteral("%1").arg(ticket / 3 + 1, 3, 10, QLatin1Char('0')));
        screen.lbl_NoIndexPasien = QStringLiteral("P%1").arg(ticket);
        dialogs.modalSteps.push_back([](platform::FormBase& base) {
            auto& form = dynamic_cast<registration::RegistrationForm&>(base);
            form.SpeedButton2Click();
            return form.modalResult();
        });
        screen.S1Click();
        dialogs.modalSteps.clear();
        dialogs.clear();
    }

    // One check-in cycle of the machine for a new mobile booking of today:
    // patient P<patient> with a card (odd numbers), booked at Poli Umum, or
    // at the clinic of the ticket the patient already holds today.
    void checkIn(int patient) {
        const QString clinic = patient <= 300 ? QStringList{"Poli Umum", "Poli Gigi", "Poli KIA"}[patient % 3]
                                              : QStringLiteral("Poli Umum");
        const int mapping = patient <= 300 ? patient % 3 + 1 : 1;
        const QString doctor = QStringLiteral("D%1").arg(mapping);
        const QString insurerClinic = QStringLiteral("00%1").arg(mapping);
        // Only this booking is pending, so that the cycle takes it.
        db.exec(QStringLiteral("UPDATE finger_online SET flag='sudah' WHERE status='2' AND flag='Belum'"));
        db.exec(QStringLiteral("INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, "
                               "tgl_kunjungan, unit_id, poli, status, antrian, flag, kodedoktermjkn) VALUES "
                               "('P%1', LPAD(%1, 13, '0'), 'Pasien %1', '0812', CURDATE(), CURDATE(), '%4', "
                               "'%2', '2', '%1', 'Belum', '%3')")
                    .arg(patient)
                    .arg(clinic, doctor, insurerClinic));
        machine->FLayarClient->checkIn().timer_bpjsTimer();
        if (machine->frm_RegInputSimpus->Timer1->isActive())
            machine->frm_RegInputSimpus->Timer1Timer();
    }

    void choose(const QString& kind, const QString& unit) { chooseOn(*desk->FLayarClient, kind, unit); }

    static void chooseOn(TFLayarClient& screen, const QString& kind, const QString& unit) {
        screen.EDLoket->setText(kind);
        screen.Edit1->setText(kind);
        screen.Edit4 = unit;
        screen.ComboBox1->setCurrentText(unit);
    }

    // Row count and checksum of what a statement selects.
    QString digest(const QString& sql) {
        const platform::ResultSet r = desk->connection().execute(sql);
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (const auto& row : r.rows)
            for (const QString& value : row)
                hash.addData((value + u'|').toUtf8());
        return QStringLiteral("%1 rows, md5 %2")
            .arg(r.rows.size())
            .arg(QString::fromLatin1(hash.result().toHex()));
    }

    void callClinic() {
        TFLayarClient& screen = *desk->FLayarClient;
        if (screen.EDPilihNo.isEmpty()) {
            db.exec(QStringLiteral("UPDATE finger_unit SET status='Belum' WHERE UnitID='Poli Umum' AND "
                                   "TanggalFingger=DATE_FORMAT(CURDATE(),'%Y-%m-%d')"));
            screen.Button6Click();
        }
        screen.BitUlangClick();
    }

    TestDatabase db;
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<core::App> desk;
    std::unique_ptr<core::App> machine;
    std::unique_ptr<core::App> plain;
    QString today;

private:
    std::unique_ptr<core::App> makeApp(Deliverable deliverable) {
        return testing_support::openDesk(deliverable, dialogs, dir.filePath(QStringLiteral("koneksi.jjk")));
    }
};

// An operation of a desk: the App whose session runs it, what it needs first
// (the service point chosen), and one run (i counts the runs, from -1 for the warm-up).
struct Operation {
    const char* name;
    std::function<core::App&(World&)> app;
    std::function<void(World&)> prepare;
    std::function<void(World&, int)> run;
};

std::vector<Operation> operations() {
    const auto desk = [](World& w) -> core::App& { return *w.desk; };
    const auto none = [](World&) {};
    const auto machine = [](World& w) -> core::App& { return *w.machine; };
    std::vector<Operation> ops = {
        {"registration: booking inbox", desk, none,
         [](World& w, int i) { w.registerWith(*w.desk->frm_RegInbox, i + 1, false); }},
        {"registration: information-system form", desk, none,
         [](World& w, int i) { w.registerWith(*w.desk->frm_RegInputSimpus, i + 101, true); }},
        {"registration: queue form", desk, none,
         [](World& w, int i) { w.registerWith(*w.desk->frm_RegInputAntrian, i + 201, false); }},
        {"registration: M-JKN chain", desk, none, [](World& w, int i) { w.mjknChain(i + 1); }},
        {"registration: unattended visit", machine, none, [](World& w, int i) { w.unattendedVisit(i + 1); }},
        {"hand-over: TandroReg_u3_2024", desk, none,
         [](World& w, int i) { w.handOver(*w.desk, 156 + 3 * i); }},
        {"hand-over: Tandro", [](World& w) -> core::App& { return *w.plain; }, none,
         [](World& w, int i) { w.handOver(*w.plain, 204 + 3 * i); }},
        {"check-in: new booking", machine, none, [](World& w, int i) { w.checkIn(1003 + 2 * i); }},
        {"check-in: card already queued", machine, none, [](World& w, int i) { w.checkIn(203 + 2 * i); }},
        {"service-time report: TandroReg_u3_2024", desk, none,
         [](World& w, int) {
             platform::Connection& c = w.desk->connection();
             c.execute(forms::serviceReportStatement(c, w.today));
         }},
        {"service-time report: TandroReg_2023", desk, none,
         [](World& w, int) {
             platform::Connection& c = w.desk->connection();
             c.execute(forms::serviceReportBySubqueries(c, w.today));
         }},
        {"start: upgrade check", desk, none,
         [](World& w, int) { core::readSiteUpgrade(w.desk->connection()); }},
        {"call: clinic", desk, [](World& w) { w.choose(QStringLiteral("12"), QStringLiteral("Poli Umum")); },
         [](World& w, int) { w.callClinic(); }},
    };
    const std::pair<const char*, const char*> lists[] = {{"list: clinic", "12"},
                                                         {"list: registration desk", "99"},
                                                         {"list: pharmacy", "97"},
                                                         {"list: cashier", "98"}};
    const char* const units[] = {"Poli Umum", "Pendaftaran", "Obat", "Kasir"};
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        const QString kind = QString::fromLatin1(lists[i].second);
        const QString unit = QString::fromLatin1(units[i]);
        ops.push_back({lists[i].first, desk, [kind, unit](World& w) { w.choose(kind, unit); },
                       [](World& w, int) { w.desk->FLayarClient->Button5Click(); }});
    }
    return ops;
}

// Per operation and world the median of `repeat` runs. The worlds take turns
// run by run, so that a load elsewhere on the machine falls on all of them alike.
std::vector<std::vector<Figure>> measureAll(const std::vector<Operation>& ops,
                                            std::vector<std::unique_ptr<World>>& worlds, int repeat) {
    std::vector<std::vector<Figure>> out; // [operation][world]
    for (const Operation& op : ops) {
        std::vector<std::vector<double>> times(worlds.size());
        std::vector<std::vector<qint64>> rows(worlds.size());
        std::vector<std::vector<qint64>> pages(worlds.size());
        for (auto& w : worlds) {
            op.prepare(*w);
            op.run(*w, -1); // warms the caches and the forms
        }
        for (int i = 0; i < repeat; ++i)
            for (std::size_t k = 0; k < worlds.size(); ++k) {
                World& w = *worlds[k];
                const Figure f = World::sample(op.app(w), [&] { op.run(w, i); });
                times[k].push_back(f.ms);
                rows[k].push_back(f.rows);
                pages[k].push_back(f.diskPages);
            }
        std::vector<Figure> figures;
        for (std::size_t k = 0; k < worlds.size(); ++k)
            figures.push_back({median(times[k]), median(rows[k]), median(pages[k])});
        out.push_back(figures);
        // Each step shows how the tables grew, so that a step that wrote nothing is seen.
        std::fprintf(stderr, "  %s: queue rows, visits, histories, calls now %s\n", op.name,
                     qPrintable(worlds.back()->written()));
    }
    return out;
}

// Fills one world per history size on a layout, measures every operation and
// prints the layout's Markdown table: per size the median time (ms), rows
// examined and pages the server read from disk, then the ratios largest/first size.
void measureLayout(const QString& layout, const testing_support::ServerAddress& server,
                   const std::vector<qint64>& sizes, const std::vector<Operation>& ops, int repeat) {
    std::vector<std::unique_ptr<World>> worlds;
    for (const qint64 size : sizes) {
        QElapsedTimer fill;
        fill.start();
        std::fprintf(stderr, "%s: filling history of %lld queue rows ...", qPrintable(layout),
                     static_cast<long long>(size));
        worlds.push_back(std::make_unique<World>(size, server));
        std::fprintf(stderr, " %.0f s\n", double(fill.elapsed()) / 1000);
    }
    // The reports select the same rows with and without the day's index
    // conditions next to the day's cast (the statement as it read before).
    static const QRegularExpression range(
        QStringLiteral(" and fl\\.tanggal >= \"[0-9-]+\" and fl\\.tanggal < \"[0-9-]+\"(?: and fl\\.hari = "
                       "\"[0-9-]+\")?"));
    const auto measured = [&ops](const char* name) {
        return std::any_of(ops.begin(), ops.end(),
                           [name](const Operation& op) { return std::strcmp(op.name, name) == 0; });
    };
    for (const auto& w : worlds) {
        platform::Connection& c = w->desk->connection();
        if (measured("service-time report: TandroReg_u3_2024")) {
            const QString u3 = forms::serviceReportStatement(c, w->today);
            std::fprintf(stderr, "service-time report, u3: %s; without the range: %s\n",
                         qPrintable(w->digest(u3)), qPrintable(w->digest(QString(u3).remove(range))));
        }
        if (measured("service-time report: TandroReg_2023"))
            std::fprintf(stderr, "service-time report, 2023: %s\n",
                         qPrintable(w->digest(forms::serviceReportBySubqueries(c, w->today))));
    }
    const std::vector<std::vector<Figure>> figures = measureAll(ops, worlds, repeat);

    std::printf("\n%s\n\n| operation |", qPrintable(layout));
    for (const qint64 size : sizes)
        std::printf(" %lld: ms | rows read | disk pages |", static_cast<long long>(size));
    std::printf(" time ratio | reads ratio |\n|---|");
    for (std::size_t i = 0; i < sizes.size(); ++i)
        std::printf("---|---|---|");
    std::printf("---|---|\n");
    for (std::size_t op = 0; op < ops.size(); ++op) {
        std::printf("| %s |", ops[op].name);
        for (const Figure& f : figures[op])
            std::printf(" %.1f | %lld | %lld |", f.ms, static_cast<long long>(f.rows),
                        static_cast<long long>(f.diskPages));
        const Figure& first = figures[op].front();
        const Figure& last = figures[op].back();
        std::printf(" %.2f | %.2f |\n", last.ms / std::max(first.ms, 0.001),
                    double(last.rows) / double(std::max<qint64>(first.rows, 1)));
    }
    std::fflush(stdout);
    worlds.clear(); // the forms go before the application object
}

// ---------------------------------------------------------------------------
// Desks at work together (--desks)

enum class DeskKind { Inbox, HandOver, Calling };

DeskKind kindOf(int desk) {
    return desk % 4 == 2 ? DeskKind::HandOver : desk % 4 == 3 ? DeskKind::Calling : DeskKind::Inbox;
}

const char* kindName(DeskKind kind) {
    switch (kind) {
    case DeskKind::HandOver:
        return "hand-over";
    case DeskKind::Calling:
        return "calling";
    case DeskKind::Inbox:
        break;
    }
    return "inbox";
}

// One desk program on the database named in its arguments. Every press prints
// "P <1 worked|0 failed> <ms> <first message>"; another counter having called
// the ticket first counts as worked.
int runMixDesk(const QStringList& args) {
    const int desk = args.value(args.indexOf(QStringLiteral("--mix-desk")) + 1).toInt();
    const QString database = args.value(args.indexOf(QStringLiteral("--database")) + 1);
    const qint64 until = args.value(args.indexOf(QStringLiteral("--until")) + 1).toLongLong();
    const DeskKind kind = kindOf(desk);
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    {
        const testing_support::ServerAddress server = testing_support::ServerAddress::fromEnvironment();
        core::AppSettings s(dir.filePath(QStringLiteral("koneksi.jjk")));
        const std::pair<const char*, QString> keys[] = {{"host", server.host},
                                                        {"user", server.user},
                                                        {"password", server.password},
                                                        {"namadb", database},
                                                        {"port", QString::number(server.port)}};
        for (const auto& [key, value] : keys)
            s.write(QStringLiteral("db"), QString::fromLatin1(key), value);
        registration_tests::rememberDeskChoices(s);
    }
    QDir::setCurrent(dir.path());
    core::AppOptions options;
    options.deliverable =
        kind == DeskKind::HandOver ? Deliverable::TandroReg_u1_2024 : Deliverable::TandroReg_u3_2024;
    options.dialogs = &dialogs;
    options.settingsPath = dir.filePath(QStringLiteral("koneksi.jjk"));
    options.quit = [] {};
    options.startNewInstance = [] { return false; };
    core::App app(std::move(options));
    app.createForms();
    platform::runGuarded(dialogs, [&app] { app.Form2->Button1Click(); });
    TFLayarClient& screen = *app.FLayarClient;
    const QString today = app.connection()
                              .execute(QStringLiteral("SELECT DATE_FORMAT(CURDATE(),'%Y-%m-%d') AS d"))
                              .firstValue(QStringLiteral("d"));
    screen.lbl_date = today;
    screen.lbl_awal = QStringLiteral("1");
    World::chooseOn(screen, QStringLiteral("99"), QStringLiteral("Pendaftaran"));
    screen.Edit1->setText(desk % 8 == 3 ? QStringLiteral("99") : QStringLiteral("96"));
    // A hand-over desk hands each of its 50 tickets over once.
    for (int n = 0; QDateTime::currentMSecsSinceEpoch() < until && (kind != DeskKind::HandOver || n < 50);
         ++n) {
        dialogs.clear();
        bool worked = false;
        QElapsedTimer press;
        press.start();
        if (kind == DeskKind::Calling) {
            platform::runGuarded(dialogs, [&screen] {
                if (screen.EDPilihNo.isEmpty())
                    screen.Button5Click();
                screen.BitUlangClick();
            });
            worked = std::all_of(dialogs.messages.begin(), dialogs.messages.end(), [](const auto& m) {
                return m.text.contains(QStringLiteral("Sudah Dipanggil Loket Lain"));
            });
        } else {
            registration::RegistrationForm& form =
                kind == DeskKind::HandOver
                    ? static_cast<registration::RegistrationForm&>(*app.frm_RegInputAntrian)
                    : *app.frm_RegInbox;
            form.resetModalResult();
            if (kind == DeskKind::HandOver) {
                // Today's waiting tickets 151..300 of the sick-visit clinics
                // (Poli Umum, Poli Gigi), each hand-over desk its own.
                const int k = 2 * n + (desk / 4) % 2;
                const int ticket = 151 + k / 2 * 3 + k % 2 * 2;
                const char letters[] = {'A', 'B', 'P'};
                screen.DisplayNomor->setText(
                    QString(QLatin1Char(letters[ticket % 3])) +
                    QStringLiteral("%1").arg(ticket / 3 + 1, 3, 10, QLatin1Char('0')));
                screen.lbl_NoIndexPasien = QStringLiteral("P%1").arg(ticket);
                dialogs.modalSteps.push_back([&form](platform::FormBase&) {
                    form.SpeedButton2Click();
                    return form.modalResult();
                });
                platform::runGuarded(dialogs, [&screen] { screen.S1Click(); });
                dialogs.modalSteps.clear();
            } else {
                registration_tests::fillPatient(app, form, QStringLiteral("Poli Umum"),
                                                QDate::fromString(today, Qt::ISODate), false,
                                                QStringLiteral("Pasien %1-%2").arg(desk).arg(n));
                form.edt_noindexinbox->setText(QStringLiteral("P%1").arg(1000 + (desk * 997 + n) % 2000));
                platform::runGuarded(dialogs, [&] { registration_tests::saveModally(dialogs, form); });
            }
            worked = form.modalResult() == platform::mrOk;
        }
        QString message = worked ? QStringLiteral("-") : QStringLiteral("(no message)");
        for (const auto& m : dialogs.messages)
            if (!m.text.startsWith(QStringLiteral("Poli Tujuaan"))) {
                message = QString(m.text).replace(u'\n', u' ').replace(u'\r', u' ').left(100);
                break;
            }
        std::printf("P %d %lld %s\n", worked ? 1 : 0, static_cast<long long>(press.elapsed()),
                    qPrintable(message));
        std::fflush(stdout);
        QThread::msleep(kind == DeskKind::Calling ? 300 : 100);
    }
    return 0;
}

// Runs the desks on one world for `seconds` and prints a row per kind of desk.
void runMix(const QString& layout, qint64 size, World& world, int desks, int seconds) {
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--mix-desk"), QString::number(i), QStringLiteral("--database"),
                  world.db.name(), QStringLiteral("--until"), QString::number(until)});
        programs.push_back(std::move(p));
    }
    struct Tally {
        int presses = 0, failed = 0;
        std::vector<double> seconds;
        QString firstFailure;
    };
    std::map<int, Tally> byKind;
    for (int i = 0; i < desks; ++i) {
        programs[std::size_t(i)]->waitForFinished(int(seconds + 600) * 1000);
        Tally& t = byKind[int(kindOf(i))];
        for (const QByteArray& line : programs[std::size_t(i)]->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 4 || f[0] != "P")
                continue;
            ++t.presses;
            t.seconds.push_back(f[2].toDouble() / 1000);
            if (f[1] == "0") {
                ++t.failed;
                if (t.firstFailure.isEmpty())
                    t.firstFailure = QString::fromUtf8(line.mid(line.indexOf(f[3])));
            }
        }
    }
    for (auto& [kind, t] : byKind)
        std::printf("| %s | %lld | %s | %d | %d | %.2f | %.2f | %s |\n", qPrintable(layout),
                    static_cast<long long>(size), kindName(DeskKind(kind)), t.presses, t.failed,
                    t.seconds.empty() ? 0.0 : median(t.seconds),
                    t.seconds.empty() ? 0.0 : *std::max_element(t.seconds.begin(), t.seconds.end()),
                    t.firstFailure.isEmpty() ? "-" : qPrintable(t.firstFailure));
    std::fflush(stdout);
}

void measureMix(const QString& layout, const testing_support::ServerAddress& server,
                const std::vector<qint64>& sizes, int desks, int seconds) {
    for (const qint64 size : sizes) {
        std::fprintf(stderr, "%s: filling history of %lld queue rows ...\n", qPrintable(layout),
                     static_cast<long long>(size));
        World world(size, server);
        runMix(layout, size, world, desks, seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (application.arguments().contains(QStringLiteral("--mix-desk")))
        return runMixDesk(application.arguments());
    std::vector<qint64> sizes = {0, 500000, 2000000};
    int desks = 0;
    int seconds = 45;
    int repeat = 7;
    QString only;   // runs only the operations whose name contains it
    QString except; // and leaves out those whose name contains this
    QStringList layouts = {QStringLiteral("upgraded"), QStringLiteral("plain")};
    const QStringList args = application.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--sizes")) {
            sizes.clear();
            for (const QString& s : args[i + 1].split(u','))
                sizes.push_back(s.toLongLong());
        } else if (args[i] == QStringLiteral("--repeat")) {
            repeat = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QStringLiteral("--only")) {
            only = args[i + 1];
        } else if (args[i] == QStringLiteral("--except")) {
            except = args[i + 1];
        } else if (args[i] == QStringLiteral("--layouts")) {
            layouts = args[i + 1].split(u',');
        } else if (args[i] == QStringLiteral("--desks")) {
            desks = args[i + 1].toInt();
        } else if (args[i] == QStringLiteral("--seconds")) {
            seconds = args[i + 1].toInt();
        }
    }
    std::vector<Operation> ops = operations();
    std::erase_if(ops, [&](const Operation& op) {
        const QString name = QString::fromLatin1(op.name);
        return !name.contains(only) || (!except.isEmpty() && name.contains(except));
    });
    if (desks > 0) {
        std::printf(
            "| layout | history rows | desk | presses | failed | median s per press | longest s | first "
            "failure |\n|---|---|---|---|---|---|---|---|\n");
        for (const QString& layout : layouts)
            measureMix(layout,
                       layout == QStringLiteral("plain") ? testing_support::withoutSiteUpgrade()
                                                         : testing_support::ServerAddress::fromEnvironment(),
                       sizes, desks, seconds);
        return 0;
    }
    for (const QString& layout : layouts) {
        if (layout == QStringLiteral("upgraded"))
            measureLayout(QStringLiteral("with db/upgrade.sql"),
                          testing_support::ServerAddress::fromEnvironment(), sizes, ops, repeat);
        else if (layout == QStringLiteral("plain"))
            measureLayout(QStringLiteral("without db/upgrade.sql"), testing_support::withoutSiteUpgrade(),
                          sizes, ops, repeat);
        else
            std::fprintf(stderr, "unknown layout %s (upgraded, plain)\n", qPrintable(layout));
    }
    return 0;
}

// Fault benchmark: desks at work while their database server is killed
// (SIGKILL) and started again, or frozen (SIGSTOP) and let go on (SIGCONT);
// or while one desk is frozen mid-save (desk-freeze: SIGSTOP of desk 0 once its
// save has begun its transaction, SIGCONT after D seconds) or cut off
// silently mid-save (desk-silent: desk 0's link, through a relay, forwards
// nothing and closes nothing from then on). The same two faults can fall on
// the first or the last round trip of desk 0's numbering lock: as the server
// grants it (desk-silent-at-lock: the answer is lost; desk-freeze-at-lock:
// frozen once it has the answer) or as desk 0 gives it back
// (desk-silent-at-release: the RELEASE_LOCK is lost; desk-freeze-at-release:
// frozen as it sends it, which reaches the server at the thaw).
//
//   fault_outage [--desks N] [--seconds S] [--kill-after K] [--down D]
//                [--fault kill|freeze|desk-freeze|desk-silent|desk-silent-at-lock|
//                         desk-silent-at-release|desk-freeze-at-lock|desk-freeze-at-release]
//                [--old-link 1]
//
// The program starts a server of its own (scripts/mariadb.sh; on a port of
// DESK_TEST_SPARE_PORTS when set), arranges one database, and runs N desk
// processes, each a whole program (offscreen): of every four desks two
// register booked patients through the registration inbox, one hands
// patients of today's tickets over to the queue registration form (with the
// re-coding of the ticket) and one calls the registration queue. After K
// seconds the fault begins and lasts D seconds; the desks go on until S
// seconds have passed. A desk whose save was not reported saved tries the
// same patient again, as a clerk does. Then the database tells what became of
// every patient: written whole, not written, half-written, written twice, and
// whether the desk was told the truth. --old-link runs the desks without the
// link's read and write time-outs (the client before they were set).
#include "core/App.h"
#include "core/AppSettings.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "forms/U_daftarpasien.h"
#include "registration/RegistrationForm.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputAntrian.h"
#include "support/LinkRelay.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using testing_support::ServerAddress;

namespace {

struct Options {
    int desks = 8;
    int seconds = 24;
    int killAfter = 8;
    int down = 3;
    enum class Fault {
        Kill,
        Freeze,
        DeskFreeze,
        DeskSilent,
        DeskSilentAtLock,
        DeskSilentAtRelease,
        DeskFreezeAtLock,
        DeskFreezeAtRelease
    } fault = Fault::Kill;
    bool oldLink = false;
    // Desk process only.
    int desk = -1;
    QString database;
    int port = 0;
    QString day;
    qint64 until = 0;
};

// Clinics the desks register to, one after another (a clinic's numbers stay within three digits).
const QStringList kClinics = {QStringLiteral("POLI UMUM"), QStringLiteral("POLI GIGI"),
                              QStringLiteral("POLI MTBS"), QStringLiteral("POLI LANSIA")};
constexpr int kBookingsPerDesk = 400;
// The clerk's time between two registrations.
constexpr int kPauseMs = 100;
// How often a clerk presses "Simpan" again for a save not reported saved.
constexpr int kTries = 5;

enum class Role { Inbox, HandOver, Calling };

Role roleOf(int desk) {
    switch (desk % 4) {
    case 2:
        return Role::HandOver;
    case 3:
        return Role::Calling;
    default:
        return Role::Inbox;
    }
}

const char* roleName(Role role) {
    switch (role) {
    case Role::HandOver:
        return "hand-over";
    case Role::Calling:
        return "calling";
    default:
        return "inbox";
    }
}

QString patientId(int desk, int n) {
    return QStringLiteral("D%1N%2").arg(desk).arg(n);
}

// The ticket a hand-over desk's patient holds: POLI UMUM codes A001 to A400.
int ticketNumber(int desk, int n) {
    return (desk / 4) * 200 + n + 1;
}

QString ticketCode(int desk, int n) {
    return QStringLiteral("A%1").arg(ticketNumber(desk, n), 3, 10, QLatin1Char('0'));
}

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// ---------------------------------------------------------------------------
// One desk: a whole program, working until the deadline. Every action prints
// "A <patient> <try> <started> <ended> <told> <message>" (told: saved,
// failed, unknown; call: called or failed).

struct Desk {
    QTemporaryDir work;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<core::App> app;
};

void openDesk(Desk& d, const Options& o, core::Deliverable deliverable) {
    const QString settingsPath = d.work.filePath(QStringLiteral("koneksi.jjk"));
    const ServerAddress server = ServerAddress::fromEnvironment();
    {
        core::AppSettings s(settingsPath);
        s.write(QStringLiteral("db"), QStringLiteral("host"), server.host);
        s.write(QStringLiteral("db"), QStringLiteral("User"), server.user);
        s.write(QStringLiteral("db"), QStringLiteral("Password"), server.password);
        s.write(QStringLiteral("db"), QStringLiteral("Namadb"), o.database);
        s.write(QStringLiteral("db"), QStringLiteral("Port"), QString::number(o.port));
        registration_tests::rememberDeskChoices(s);
    }
    QDir::setCurrent(d.work.path());
    core::AppOptions options;
    options.deliverable = deliverable;
    options.dialogs = &d.dialogs;
    options.settingsPath = settingsPath;
    options.quit = [] {};
    options.startNewInstance = [] { return false; };
    d.app = std::make_unique<core::App>(std::move(options));
    d.app->createForms();
    if (o.oldLink) {
        // No read or write time-out, from the next session on.
        d.app->connection().linkTimeoutSeconds = 0;
        d.app->connection().disconnect();
    }
}

// What the desk was told by the last action.
QString told(const Desk& d, const registration::RegistrationForm& form) {
    if (form.modalResult() == platform::mrOk)
        return QStringLiteral("saved");
    for (const auto& m : d.dialogs.messages)
        if (m.text.contains(QStringLiteral("belum diketahui")))
            return QStringLiteral("unknown");
    return QStringLiteral("failed");
}

// The first message the clerk read; with FAULT_OUTAGE_RAW set, every one of
// them, whole, to trace a case that went wrong.
QString firstMessage(const Desk& d) {
    const bool all = qEnvironmentVariableIsSet("FAULT_OUTAGE_RAW");
    QStringList shown;
    for (const auto& m : d.dialogs.messages)
        if (m.kind != platform::MsgKind::Plain || !m.text.startsWith(QStringLiteral("Poli Tujuaan")))
            shown << QString(m.text).replace(u'\n', u' ').replace(u'\r', u' ').left(all ? 400 : 90);
    if (shown.isEmpty())
        return QStringLiteral("-");
    return all ? shown.join(QStringLiteral(" || ")) : shown.first();
}

void print(QTextStream& out, const QString& what, int tryNo, qint64 started, const QString& result,
           const Desk& d) {
    out << "A " << what << ' ' << tryNo << ' ' << started << ' ' << now() << ' ' << result << ' '
        << firstMessage(d) << Qt::endl;
}

// One patient, as a clerk saves: the first try opens the form and saves; a
// save not reported saved is tried again with "Simpan" while the form stays
// open, else by opening it again, until kTries. openAndSave sets its flag
// once the form is shown.
void registerPatient(Desk& d, QTextStream& out, const Options& o, const QString& id,
                     registration::RegistrationForm& form, const std::function<void(bool&)>& openAndSave) {
    bool open = false;
    for (int t = 0; t < kTries && now() < o.until; ++t) {
        d.dialogs.clear();
        form.resetModalResult();
        const qint64 started = now();
        if (!open)
            openAndSave(open);
        else
            platform::runGuarded(d.dialogs, [&form] { form.SpeedButton2Click(); });
        // A form that never opened saved nothing.
        const QString result = open ? told(d, form) : QStringLiteral("failed");
        print(out, id, t, started, result, d);
        QThread::msleep(kPauseMs);
        if (result == QStringLiteral("saved"))
            return;
    }
}

int runInboxDesk(const Options& o) {
    Desk d;
    openDesk(d, o, core::Deliverable::TandroReg_u3_2024);
    QTextStream out(stdout);
    const QDate day = QDate::fromString(o.day, Qt::ISODate);
    registration::RegistrationForm& form = *d.app->frm_RegInbox;
    for (int n = 0; n < kBookingsPerDesk && now() < o.until; ++n) {
        const QString id = patientId(o.desk, n);
        registration_tests::fillPatient(*d.app, form, kClinics[n % kClinics.size()].toLower(), day, false,
                                        id);
        form.edt_noindexinbox->setText(id);
        d.app->Frm_daftar_pasien->lbl_no_online = QString::number(o.desk * 1000 + n);
        registerPatient(d, out, o, id, form, [&](bool& open) {
            registration_tests::saveModally(d.dialogs, form, [&open] { open = true; });
        });
    }
    return 0;
}

int runHandOverDesk(const Options& o) {
    Desk d;
    openDesk(d, o, core::Deliverable::TandroReg_u1_2024);
    QTextStream out(stdout);
    TFLayarClient& screen = *d.app->FLayarClient;
    registration::RegistrationForm& form = *d.app->frm_RegInputAntrian;
    screen.lbl_date = o.day;
    screen.EDLoket->setText(QStringLiteral("99"));
    screen.Edit1->setText(QStringLiteral("99"));
    screen.Edit4 = QStringLiteral("Pendaftaran");
    screen.ComboBox1->setCurrentText(QStringLiteral("Pendaftaran"));
    for (int n = 0; n < kBookingsPerDesk / 2 && now() < o.until; ++n) {
        const QString id = patientId(o.desk, n);
        screen.DisplayNomor->setText(ticketCode(o.desk, n));
        screen.lbl_NoIndexPasien = id;
        registerPatient(d, out, o, id, form, [&](bool& open) {
            d.dialogs.modalSteps.clear();
            d.dialogs.modalSteps.push_back([&form, &open](platform::FormBase&) {
                open = true;
                form.SpeedButton2Click();
                return form.modalResult();
            });
            platform::runGuarded(d.dialogs, [&screen] { screen.S1->trigger(); });
            d.dialogs.modalSteps.clear();
        });
    }
    return 0;
}

int runCallingDesk(const Options& o) {
    Desk d;
    openDesk(d, o, core::Deliverable::TandroReg_u3_2024);
    QTextStream out(stdout);
    platform::runGuarded(d.dialogs, [&d] { d.app->Form2->Button1Click(); });
    TFLayarClient& screen = *d.app->FLayarClient;
    screen.lbl_date = o.day;
    screen.lbl_awal = QStringLiteral("1");
    // Registration counters 99 and 96 share the registration queue.
    screen.EDLoket->setText(QStringLiteral("99"));
    screen.Edit1->setText(o.desk % 8 == 3 ? QStringLiteral("99") : QStringLiteral("96"));
    screen.Edit4 = QStringLiteral("Pendaftaran");
    screen.ComboBox1->setCurrentText(QStringLiteral("Pendaftaran"));
    platform::runGuarded(d.dialogs, [&screen] { screen.Button5Click(); });
    for (int n = 0; now() < o.until; ++n) {
        d.dialogs.clear();
        const qint64 started = now();
        platform::runGuarded(d.dialogs, [&screen] {
            // The clerk reloads an empty list before calling.
            if (screen.EDPilihNo.isEmpty())
                screen.Button5Click();
            screen.BitUlangClick();
        });
        // A call is made when nothing is said; another counter taking the
        // ticket first is no failure.
        QString result = QStringLiteral("called");
        for (const auto& m : d.dialogs.messages)
            result = m.text.contains(QStringLiteral("Sudah Dipanggil Loket Lain")) ? QStringLiteral("taken")
                                                                                   : QStringLiteral("failed");
        print(out, QStringLiteral("call%1").arg(n), 0, started, result, d);
        QThread::msleep(kPauseMs * 3);
    }
    return 0;
}

int runDesk(const Options& o) {
    switch (roleOf(o.desk)) {
    case Role::HandOver:
        return runHandOverDesk(o);
    case Role::Calling:
        return runCallingDesk(o);
    default:
        return runInboxDesk(o);
    }
}

// ---------------------------------------------------------------------------
// The run: server, database, desks, the fault, the count.

void arrange(testing_support::TestDatabase& db, const Options& o) {
    db.exec(
        QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(2,'POLI GIGI',1),"
                       "(3,'POLI MTBS',1),(4,'POLI LANSIA',1),(99,'Pendaftaran',1),(96,'Pendaftaran 2',1)"));
    db.exec(QStringLiteral("INSERT INTO units_antrian (id, unit, aktif) VALUES (99,'Pendaftaran',1),"
                           "(96,'Pendaftaran 2',1),(1,'POLI UMUM',1)"));
    db.exec(QStringLiteral("INSERT INTO arduino (id, loket, id_unit) VALUES (2,'Pendaftaran','99'),"
                           "(3,'Pendaftaran','96')"));
    db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
                           "('001','UMUM','1'),('002','GIGI','1'),('005','MTBS','1'),('006','LANSIA','1')"));
    db.exec(QStringLiteral(
        "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
        "kdPoliAntrian, "
        "kdpoli_bpjs, aktif) VALUES ('POLI UMUM','A','1',1,1,'001',1),('POLI GIGI','B','1',2,2,'002',1),"
        "('POLI MTBS','C','1',3,3,'005',1),('POLI LANSIA','D','1',4,4,'006',1)"));
    registration_tests::insertVisitLookups(db);
    registration_tests::insertChoiceLookups(db);
    for (int desk = 0; desk < o.desks; ++desk) {
        QStringList patients, bookings, tickets;
        for (int n = 0; n < kBookingsPerDesk; ++n) {
            const QString id = patientId(desk, n);
            patients << QStringLiteral("('%1','%1','Jl. Melati','1990-05-10','Slamet',1,1,'0')").arg(id);
            bookings << QStringLiteral("('%1','%2','%3','1','%4')")
                            .arg(id, o.day, kClinics[n % kClinics.size()].toLower())
                            .arg(desk * 1000 + n);
            if (roleOf(desk) == Role::HandOver && n < kBookingsPerDesk / 2) {
                // Today's ticket: clinic row first, then desk, pharmacy and cashier rows.
                const QString code = ticketCode(desk, n);
                const QString no = QString::number(ticketNumber(desk, n));
                const QString later = o.day + QStringLiteral(" 08:00:00");
                const auto row = [&](const QString& when, const char* unit, const char* rujukan,
                                     const QString& index, const QString& kodePoli) {
                    tickets << QStringLiteral("('%1','%2','%3','POLI UMUM','%4','%5',%6,'%7','%8','%8','0',"
                                              "'Belum','Belum','Belum')")
                                   .arg(when, QString::fromLatin1(unit), QString::fromLatin1(rujukan),
                                        kodePoli, code, no, index, id);
                };
                row(o.day, "POLI UMUM", "POLI UMUM", code, QString());
                row(later, "Pendaftaran", "Pendaftaran", no, code);
                row(later, "Obat", "", code, QString());
                row(later, "Kasir", "", code, QString());
            }
        }
        db.exec(QStringLiteral(
                    "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                    "no_kartu) VALUES ") +
                patients.join(u','));
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES ") +
            bookings.join(u','));
        if (!tickets.isEmpty())
            db.exec(QStringLiteral("INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, "
                                   "kode_poli, kode, NoUrut, NoIndex, NoPasien, NamaPasien, NoKartu, status, "
                                   "kasir, obat) VALUES ") +
                    tickets.join(u','));
    }
}

struct Attempt {
    QString what;
    int tryNo = 0;
    qint64 started = 0;
    qint64 ended = 0;
    QString told;
    QString message;
};

enum class Fate { Whole, Nothing, Half, Twice };

// What the database holds of one patient's registration. otherClinic: its
// rows are whole but for another clinic than the booked one (inbox desks).
Fate fateOf(testing_support::TestDatabase& db, Role role, const QString& id, const QString& code,
            const QString& clinic, bool& otherClinic, QString& detail) {
    const QStringList f =
        db.rows(QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM visits WHERE patient_id='%1'), "
                    "(SELECT COUNT(*) FROM finger_unit WHERE NamaPasien LIKE '(%%) %1'), "
                    "(SELECT COUNT(*) FROM finger_unit WHERE NamaPasien LIKE '(%%) %1' AND kode='%2'), "
                    "(SELECT COUNT(*) FROM finger_unit WHERE NamaPasien='%1'), "
                    "(SELECT COUNT(*) FROM finger_online_pasien WHERE nama='%1'), "
                    "(SELECT COUNT(*) FROM finger_online WHERE nama='%1' AND flag='sudah'), "
                    "(SELECT COUNT(*) FROM finger_unit WHERE NamaPasien LIKE '(%%) %1' AND unitid='%3'), "
                    "(SELECT GROUP_CONCAT(unitid ORDER BY unitid) FROM finger_unit WHERE NamaPasien LIKE "
                    "'(%%) %1')")
                    .arg(id, code, clinic))
            .value(0)
            .split(u'|');
    const int visits = f.value(0).toInt(), rows = f.value(1).toInt(), rowsOfTicket = f.value(2).toInt(),
              oldRows = f.value(3).toInt(), copies = f.value(4).toInt(), marks = f.value(5).toInt();
    otherClinic = !clinic.isEmpty() && rows > 0 && f.value(6).toInt() == 0;
    detail =
        QStringLiteral("%1 visits, %2 new queue rows (%3 with the ticket's code; units %7), %4 old ticket "
                       "rows, %5 booking copies, %6 booking marks")
            .arg(visits)
            .arg(rows)
            .arg(rowsOfTicket)
            .arg(oldRows)
            .arg(copies)
            .arg(marks)
            .arg(f.value(7));
    if (role == Role::HandOver) {
        if (visits > 1 || rows > 4)
            return Fate::Twice;
        if (visits == 1 && rows == 4 && rowsOfTicket == 4 && oldRows == 0)
            return Fate::Whole;
        if (visits == 0 && rows == 0 && oldRows == 4)
            return Fate::Nothing;
        return Fate::Half;
    }
    if (visits > 1 || rows > 4 || copies > 1)
        return Fate::Twice;
    if (visits == 1 && rows == 4 && copies == 1 && marks == 1)
        return Fate::Whole;
    if (visits == 0 && rows == 0 && copies == 0 && marks == 0)
        return Fate::Nothing;
    return Fate::Half;
}

// The faults of one desk: option, what the run prints, what desk 0's relay
// does at a round trip of its numbering lock (None: at the save's START
// TRANSACTION), and whether desk 0 is frozen (else cut off silently).
struct DeskFault {
    const char* option;
    Options::Fault fault;
    const char* told;
    testing_support::LinkRelay::At at;
    bool frozen;
};
using At = testing_support::LinkRelay::At;
const DeskFault kDeskFaults[] = {
    {"desk-freeze", Options::Fault::DeskFreeze, "frozen mid-save", At::None, true},
    {"desk-silent", Options::Fault::DeskSilent, "cut off silently mid-save", At::None, false},
    {"desk-silent-at-lock", Options::Fault::DeskSilentAtLock, "cut off silently as it got the numbering lock",
     At::SilentAfter, false},
    {"desk-silent-at-release", Options::Fault::DeskSilentAtRelease,
     "cut off silently as it gave the numbering lock back", At::SilentBefore, false},
    {"desk-freeze-at-lock", Options::Fault::DeskFreezeAtLock, "frozen as it got the numbering lock",
     At::CallAfter, true},
    {"desk-freeze-at-release", Options::Fault::DeskFreezeAtRelease,
     "frozen as it gave the numbering lock back", At::CallBefore, true},
};

const DeskFault* deskFaultOf(Options::Fault fault) {
    for (const DeskFault& f : kDeskFaults)
        if (f.fault == fault)
            return &f;
    return nullptr;
}

// Arms desk 0's relay: the fault falls on its next save, once its transaction
// has begun (the numbering and arrival locks are held then), or at the named
// round trip of its numbering lock. A frozen desk's cutAt is set; a statement
// held while it is frozen goes on once thawed is set.
void armDeskFault(testing_support::LinkRelay& relay, const DeskFault& fault, qint64 pid,
                  std::atomic<qint64>& cutAt, std::atomic<bool>& thawed) {
    using testing_support::LinkRelay;
    const auto freeze = [&cutAt, pid] {
        ::kill(pid_t(pid), SIGSTOP);
        cutAt = now();
    };
    relay.inTransaction = freeze;
    const bool atRelease = fault.at == At::SilentBefore || fault.at == At::CallBefore;
    relay.atStatement = [freeze, &thawed, atRelease] {
        freeze();
        while (atRelease && !thawed)
            QThread::msleep(5);
    };
    if (fault.at == At::None) {
        relay.cut = fault.frozen ? LinkRelay::Cut::CallInTransaction : LinkRelay::Cut::SilentInTransaction;
        return;
    }
    relay.marker = atRelease ? "RELEASE_LOCK(\"queue-numbering" : "\"queue-numbering\"";
    relay.at = fault.at;
}

int runOutage(const Options& o) {
    testing_support::RestartableServer server;
    const ServerAddress address = server.address();
    testing_support::TestDatabase db(address);
    Options desk = o;
    desk.day = db.scalar(QStringLiteral("SELECT DATE_FORMAT(CURDATE(),'%Y-%m-%d')"));
    arrange(db, desk);

    const qint64 start = now();
    desk.until = start + o.seconds * 1000;
    std::vector<std::unique_ptr<QProcess>> desks;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DESK_TEST_DB_HOST"), address.host);
    environment.insert(QStringLiteral("DESK_TEST_DB_USER"), address.user);
    environment.insert(QStringLiteral("DESK_TEST_DB_PASSWORD"), address.password);
    const DeskFault* deskFault = deskFaultOf(o.fault);
    // Desk 0 reaches the server through a relay that can cut it off or freeze it mid-save.
    std::unique_ptr<testing_support::LinkRelay> relay;
    if (deskFault)
        relay = std::make_unique<testing_support::LinkRelay>(address.port);
    for (int i = 0; i < o.desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{
            QStringLiteral("--desk"),     QString::number(i),
            QStringLiteral("--database"), db.name(),
            QStringLiteral("--port"),     QString::number(relay && i == 0 ? relay->port() : address.port),
            QStringLiteral("--day"),      desk.day,
            QStringLiteral("--until"),    QString::number(desk.until)};
        if (o.oldLink)
            arguments << QStringLiteral("--old-link") << QStringLiteral("1");
        p->start(QCoreApplication::applicationFilePath(), arguments);
        desks.push_back(std::move(p));
    }

    QThread::msleep(ulong(o.killAfter) * 1000);
    qint64 faultAt = now();
    qint64 upAt = faultAt;
    const bool freeze = o.fault == Options::Fault::Freeze;
    if (deskFault) {
        std::atomic<qint64> cutAt{0};
        std::atomic<bool> thawed{false};
        const qint64 frozenPid = desks.front()->processId();
        armDeskFault(*relay, *deskFault, frozenPid, cutAt, thawed);
        while (relay->cuts == 0 && relay->atCount == 0 && now() < desk.until)
            QThread::msleep(5);
        const bool deskFrozen = deskFault->frozen;
        faultAt = deskFrozen && cutAt ? cutAt.load() : now();
        if (deskFrozen) {
            QThread::msleep(ulong(o.down) * 1000);
            ::kill(pid_t(frozenPid), SIGCONT);
            thawed = true;
        }
        upAt = now();
        std::printf(
            "desk 0 %s at %.1f s%s\n", deskFault->told, (faultAt - start) / 1000.0,
            deskFrozen
                ? qPrintable(QStringLiteral(", going on at %1 s").arg((upAt - start) / 1000.0, 0, 'f', 1))
                : "");
    } else {
        freeze ? server.freeze() : server.kill();
        QThread::msleep(ulong(o.down) * 1000);
        freeze ? server.thaw() : server.start();
        upAt = now();
        std::printf("server %s at %.1f s, answering again at %.1f s\n", freeze ? "frozen" : "killed",
                    (faultAt - start) / 1000.0, (upAt - start) / 1000.0);
    }

    std::map<int, std::vector<Attempt>> attempts;
    for (int i = 0; i < o.desks; ++i) {
        QProcess& p = *desks[size_t(i)];
        p.waitForFinished(int(o.seconds + 300) * 1000);
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 7 && f[0] == "A")
                attempts[i].push_back({QString::fromUtf8(f[1]), f[2].toInt(), f[3].toLongLong(),
                                       f[4].toLongLong(), QString::fromUtf8(f[5]),
                                       QString::fromUtf8(line.mid(line.indexOf(f[6])))});
        }
    }

    // The count reads on a fresh session of its own.
    db.admin().disconnect();
    int patients = 0, tries = 0, whole = 0, failed = 0, half = 0, savedToldFailed = 0, twice = 0,
        notSavedToldSaved = 0, leftUnknown = 0, wrongClinic = 0, calls = 0, callsAfter = 0, savesAfter = 0,
        workingAgain = 0;
    QStringList examples;
    // told: when the desk's first action that was not a success ended after
    // the fault began (s after it); again: when its first success ended after
    // the server answered again (s after that).
    std::printf("%-5s %-9s %10s %8s %8s %8s %8s  %s\n", "desk", "role", "blocked", "told", "again", "actions",
                "after", "message shown");
    for (int i = 0; i < o.desks; ++i) {
        const Role role = roleOf(i);
        qint64 blocked = 0, toldAt = -1, againAt = -1;
        int after = 0;
        QString message = QStringLiteral("-");
        // The last word the desk had about each patient.
        std::map<QString, QString> lastTold;
        std::vector<QString> order;
        for (const Attempt& a : attempts[i]) {
            if (a.ended >= faultAt && a.started <= upAt + 60000) {
                blocked = std::max(blocked, a.ended - a.started);
                if (message == QStringLiteral("-") && a.message != QStringLiteral("-"))
                    message = a.message;
            }
            // Working: saved, called, or told that another counter took the ticket first.
            const bool ok = a.told == QStringLiteral("saved") || a.told == QStringLiteral("called") ||
                            a.told == QStringLiteral("taken");
            if (ok && a.started >= upAt)
                ++after;
            if (!ok && toldAt < 0 && a.ended >= faultAt)
                toldAt = a.ended - faultAt;
            if (ok && againAt < 0 && a.ended >= upAt)
                againAt = a.ended - upAt;
            if (role == Role::Calling) {
                calls += a.told == QStringLiteral("called") ? 1 : 0;
                continue;
            }
            ++tries;
            if (!lastTold.count(a.what))
                order.push_back(a.what);
            lastTold[a.what] = a.told;
        }
        if (role == Role::Calling)
            callsAfter += after;
        else
            savesAfter += after;
        workingAgain += after > 0 ? 1 : 0;
        // "-": never told of a failure, or never working again.
        const auto seconds = [](qint64 ms, int decimals) {
            return ms < 0 ? QStringLiteral("-")
                          : QString::number(ms / 1000.0, 'f', decimals) + QStringLiteral(" s");
        };
        std::printf("%-5d %-9s %8.1f s %8s %8s %8zu %8d  %s\n", i, roleName(role), blocked / 1000.0,
                    qPrintable(seconds(toldAt, 1)), qPrintable(seconds(againAt, 2)), attempts[i].size(),
                    after, qPrintable(message));
        if (qEnvironmentVariableIsSet("FAULT_OUTAGE_RAW"))
            for (const Attempt& a : attempts[i])
                std::fprintf(stderr, "raw %d %s %d %+lld %+lld %s %s\n", i, qPrintable(a.what), a.tryNo,
                             a.started - faultAt, a.ended - faultAt, qPrintable(a.told),
                             qPrintable(a.message));
        for (const QString& id : order) {
            ++patients;
            const int n = id.mid(id.indexOf(u'N') + 1).toInt();
            QString detail;
            bool otherClinic = false;
            const Fate fate =
                fateOf(db, role, id, role == Role::HandOver ? ticketCode(i, n) : QString(),
                       role == Role::Inbox ? kClinics[n % kClinics.size()] : QString(), otherClinic, detail);
            if (otherClinic) {
                ++wrongClinic;
                examples << QStringLiteral("another clinic than booked (%1): %2 (%3)")
                                .arg(kClinics[n % kClinics.size()], id, detail);
            }
            const QString& word = lastTold[id];
            const bool toldSaved = word == QStringLiteral("saved");
            leftUnknown += word == QStringLiteral("unknown") ? 1 : 0;
            switch (fate) {
            case Fate::Whole:
                ++whole;
                if (!toldSaved) {
                    ++savedToldFailed;
                    examples << QStringLiteral("saved, told %1: %2 (%3)").arg(word, id, detail);
                }
                break;
            case Fate::Nothing:
                ++failed;
                if (toldSaved) {
                    ++notSavedToldSaved;
                    examples << QStringLiteral("not saved, told saved: %1 (%2)").arg(id, detail);
                }
                break;
            case Fate::Half:
                ++half;
                examples << QStringLiteral("half-written: %1 (%2)").arg(id, detail);
                break;
            case Fate::Twice:
                ++twice;
                examples << QStringLiteral("registered twice: %1 (%2)").arg(id, detail);
                break;
            }
        }
    }
    if (deskFault) {
        // The other desks: presses that failed after the fault, and when each
        // registering desk saved again after its last failure.
        int othersFailed = 0;
        qint64 lastFailure = -1, allAgain = 0;
        for (int i = 1; i < o.desks; ++i) {
            qint64 last = -1, again = 0;
            for (const Attempt& a : attempts[i]) {
                if (a.ended < faultAt)
                    continue;
                const bool ok = a.told == QStringLiteral("saved") || a.told == QStringLiteral("called") ||
                                a.told == QStringLiteral("taken");
                if (!ok) {
                    ++othersFailed;
                    last = a.ended - faultAt;
                    again = -1;
                } else if (again < 0) {
                    again = a.ended - faultAt;
                }
            }
            lastFailure = std::max(lastFailure, last);
            allAgain = again < 0 || allAgain < 0 ? -1 : std::max(allAgain, again);
        }
        std::printf("presses failed on the other desks     %d\n", othersFailed);
        std::printf("their last failure, after the fault   %s\n",
                    lastFailure < 0 ? "-" : qPrintable(QString::number(lastFailure / 1000.0, 'f', 1) + " s"));
        std::printf("all of them working again after       %s\n",
                    allAgain < 0 ? "never" : qPrintable(QString::number(allAgain / 1000.0, 'f', 1) + " s"));
    }
    std::printf("desks                                 %d (%d inbox, %d hand-over, %d calling)\n", o.desks,
                int(std::count_if(attempts.begin(), attempts.end(),
                                  [](const auto& a) { return roleOf(a.first) == Role::Inbox; })),
                int(std::count_if(attempts.begin(), attempts.end(),
                                  [](const auto& a) { return roleOf(a.first) == Role::HandOver; })),
                int(std::count_if(attempts.begin(), attempts.end(),
                                  [](const auto& a) { return roleOf(a.first) == Role::Calling; })));
    std::printf("patients registered or tried          %d (%d presses of Simpan)\n", patients, tries);
    std::printf("whole                                 %d\n", whole);
    std::printf("failed (nothing written)              %d\n", failed);
    std::printf("half-written                          %d\n", half);
    std::printf("saved but reported failed             %d\n", savedToldFailed);
    std::printf("registered twice                      %d\n", twice);
    std::printf("not saved but reported saved          %d\n", notSavedToldSaved);
    std::printf("left unknown at the end               %d\n", leftUnknown);
    std::printf("written for another clinic than booked %d\n", wrongClinic);
    std::printf("calls made                            %d\n", calls);
    std::printf("after the server answered again       %d saves, %d calls\n", savesAfter, callsAfter);
    std::printf("desks working after it                %d of %d\n", workingAgain, o.desks);
    for (qsizetype k = 0; k < examples.size() && k < 16; ++k)
        std::printf("    %s\n", qPrintable(examples[k]));
    return 0;
}

// The faults by their --fault names.
std::map<QString, Options::Fault> faultsByName() {
    std::map<QString, Options::Fault> faults = {{QStringLiteral("kill"), Options::Fault::Kill},
                                                {QStringLiteral("freeze"), Options::Fault::Freeze}};
    for (const DeskFault& f : kDeskFaults)
        faults.emplace(QLatin1String(f.option), f.fault);
    return faults;
}

QString faultNames() {
    QStringList names;
    for (const auto& [name, fault] : faultsByName())
        names << name;
    return names.join(u'|');
}

// Reads the options; an option or fault it does not know, or an option
// without its value, is named in `error` rather than left out of the run.
Options parse(const QStringList& args, QString& error) {
    Options o;
    const auto number = [](int& field) {
        return [target = &field](const QString& v) { *target = v.toInt(); };
    };
    const std::map<QString, std::function<void(const QString&)>> setters = {
        {QStringLiteral("--desks"), number(o.desks)},
        {QStringLiteral("--seconds"), number(o.seconds)},
        {QStringLiteral("--kill-after"), number(o.killAfter)},
        {QStringLiteral("--down"), number(o.down)},
        {QStringLiteral("--desk"), number(o.desk)},
        {QStringLiteral("--port"), number(o.port)},
        {QStringLiteral("--database"), [&o](const QString& v) { o.database = v; }},
        {QStringLiteral("--day"), [&o](const QString& v) { o.day = v; }},
        {QStringLiteral("--until"), [&o](const QString& v) { o.until = v.toLongLong(); }},
        {QStringLiteral("--old-link"), [&o](const QString& v) { o.oldLink = v != QStringLiteral("0"); }},
        {QStringLiteral("--fault"), [&o, &error](const QString& v) {
             const auto faults = faultsByName();
             const auto fault = faults.find(v);
             if (fault == faults.end())
                 error = QStringLiteral("unknown fault '%1' (known: %2)").arg(v, faultNames());
             else
                 o.fault = fault->second;
         }}};
    for (int i = 1; i < args.size() && error.isEmpty(); i += 2) {
        const auto setter = setters.find(args[i]);
        if (setter == setters.end())
            error = QStringLiteral("unknown option '%1'").arg(args[i]);
        else if (i + 1 == args.size())
            error = QStringLiteral("%1 needs a value").arg(args[i]);
        else
            setter->second(args[i + 1]);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const Options o = parse(arguments, error);
    if (!error.isEmpty() || o.desks < 1 || o.killAfter < 0 || o.down < 0 ||
        o.seconds <= o.killAfter + o.down) {
        if (!error.isEmpty())
            std::fprintf(stderr, "fault_outage: %s\n", qPrintable(error));
        std::fprintf(stderr,
                     "usage: fault_outage [--desks N] [--seconds S] [--kill-after K] [--down D] "
                     "[--fault %s] [--old-link 1] (S > K + D)\n",
                     qPrintable(faultNames()));
        return 2;
    }
    try {
        if (o.desk >= 0) {
            QApplication application(argc, argv);
            return runDesk(o);
        }
        QCoreApplication application(argc, argv);
        return runOutage(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fault_outage: %s\n", e.what());
        return 1;
    }
}

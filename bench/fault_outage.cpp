// Fault benchmark: desks register booked patients through the registration
// inbox while their database server is killed (SIGKILL) and started again.
//
//   fault_outage [--desks N] [--seconds S] [--kill-after K] [--down D]
//
// The program starts a server of its own (scripts/mariadb.sh; on a port of
// DESK_TEST_SPARE_PORTS when set), arranges one database, and runs N desk
// processes, each a whole program (the base edition, offscreen) that saves one
// registration after another. After K seconds the server is killed, D seconds
// later it is started again; the desks go on until S seconds have passed.
// Then the database tells what became of every registration: written whole,
// not written at all, or half-written (queue rows, a booking copy or a booking
// mark but no visit), and whether each desk registered again after the restart.
#include "core/App.h"
#include "core/AppSettings.h"
#include "forms/U_daftarpasien.h"
#include "registration/RegistrationForm.h"
#include "registration/registration_fixture.h"
#include "registration/u_RegInbox.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>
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

QString patientId(int desk, int n) {
    return QStringLiteral("D%1N%2").arg(desk).arg(n);
}

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// ---------------------------------------------------------------------------
// One desk: the registration inbox of a whole program, saving until the deadline.

int runDesk(const Options& o) {
    QTemporaryDir work;
    const QString settingsPath = work.filePath(QStringLiteral("koneksi.jjk"));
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
    QDir::setCurrent(work.path());
    testing_support::ScriptedDialogs dialogs;
    core::AppOptions options;
    options.deliverable = core::Deliverable::TandroReg_u3_2024;
    options.dialogs = &dialogs;
    options.settingsPath = settingsPath;
    options.quit = [] {};
    options.startNewInstance = [] { return false; };
    core::App app(std::move(options));
    app.createForms();

    QTextStream out(stdout);
    const QDate day = QDate::fromString(o.day, Qt::ISODate);
    for (int n = 0; n < kBookingsPerDesk && now() < o.until; ++n) {
        registration::RegistrationForm& form = *app.frm_RegInbox;
        const QString id = patientId(o.desk, n);
        registration_tests::fillPatient(app, form, kClinics[n % kClinics.size()].toLower(), day, false, id);
        form.edt_noindexinbox->setText(id);
        app.Frm_daftar_pasien->lbl_no_online = QString::number(o.desk * 1000 + n);
        dialogs.clear();
        const qint64 started = now();
        registration_tests::saveModally(dialogs, form);
        int errors = 0;
        for (const auto& m : dialogs.messages)
            errors += m.kind == platform::MsgKind::Error ? 1 : 0;
        out << "A " << n << ' ' << started << ' ' << now() << ' ' << errors << Qt::endl;
        QThread::msleep(kPauseMs);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The run: server, database, desks, the outage, the count.

void arrange(testing_support::TestDatabase& db, const Options& o) {
    db.exec(QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(2,'POLI GIGI',1),"
                           "(3,'POLI MTBS',1),(4,'POLI LANSIA',1)"));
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
        QStringList patients, bookings;
        for (int n = 0; n < kBookingsPerDesk; ++n) {
            const QString id = patientId(desk, n);
            patients << QStringLiteral("('%1','%1','Jl. Melati','1990-05-10','Slamet',1,1,'0')").arg(id);
            bookings << QStringLiteral("('%1','%2','%3','1','%4')")
                            .arg(id, o.day, kClinics[n % kClinics.size()].toLower())
                            .arg(desk * 1000 + n);
        }
        db.exec(QStringLiteral(
                    "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
                    "no_kartu) VALUES ") +
                patients.join(u','));
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES ") +
            bookings.join(u','));
    }
}

struct Attempt {
    qint64 started = 0;
    qint64 ended = 0;
    int errors = 0;
};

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
    for (int i = 0; i < o.desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), QString::number(i), QStringLiteral("--database"), db.name(),
                  QStringLiteral("--port"), QString::number(address.port), QStringLiteral("--day"), desk.day,
                  QStringLiteral("--until"), QString::number(desk.until)});
        desks.push_back(std::move(p));
    }

    QThread::msleep(ulong(o.killAfter) * 1000);
    const qint64 killedAt = now();
    server.kill();
    QThread::msleep(ulong(o.down) * 1000);
    server.start();
    const qint64 upAt = now();
    std::printf("server killed at %.1f s, answering again at %.1f s\n", (killedAt - start) / 1000.0,
                (upAt - start) / 1000.0);

    std::map<int, std::vector<Attempt>> attempts;
    for (int i = 0; i < o.desks; ++i) {
        QProcess& p = *desks[size_t(i)];
        p.waitForFinished(int(o.seconds + 120) * 1000);
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == "A")
                attempts[i].push_back({f[2].toLongLong(), f[3].toLongLong(), f[4].toInt()});
        }
    }

    // The count reads on a fresh session of its own.
    db.admin().disconnect();
    int attempted = 0, succeeded = 0, failed = 0, halfWritten = 0, errorsShown = 0, workingAgain = 0;
    QStringList halfExamples;
    for (int i = 0; i < o.desks; ++i) {
        bool again = false;
        for (size_t n = 0; n < attempts[i].size(); ++n) {
            const Attempt& a = attempts[i][n];
            const QString id = patientId(i, int(n));
            ++attempted;
            errorsShown += a.errors > 0 ? 1 : 0;
            const bool visit =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id='%1'").arg(id))
                    .toInt() > 0;
            const QStringList left =
                db.rows(
                      QStringLiteral("SELECT (SELECT COUNT(*) FROM finger_unit WHERE NamaPasien LIKE '%%1'), "
                                     "(SELECT COUNT(*) FROM finger_online_pasien WHERE nama LIKE '%%1'), "
                                     "(SELECT COUNT(*) FROM finger_online WHERE nama='%1' AND flag<>'Belum')")
                          .arg(id))
                    .value(0)
                    .split(u'|');
            const bool traces =
                left != QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
            if (visit) {
                ++succeeded;
                again = again || a.started >= upAt;
            } else {
                ++failed;
                if (traces && ++halfWritten <= 5)
                    halfExamples << QStringLiteral("%1 (%2 queue rows, %3 booking copies, %4 booking marks)")
                                        .arg(id, left.value(0), left.value(1), left.value(2));
            }
        }
        workingAgain += again ? 1 : 0;
    }
    std::printf("desks                          %d\n", o.desks);
    std::printf("registrations attempted        %d\n", attempted);
    std::printf("registrations succeeded        %d\n", succeeded);
    std::printf("registrations failed           %d (an error shown for %d attempts)\n", failed, errorsShown);
    std::printf("registrations half-written     %d\n", halfWritten);
    for (const QString& example : halfExamples)
        std::printf("    no visit: %s\n", qPrintable(example));
    std::printf("desks working after restart    %d of %d\n", workingAgain, o.desks);
    return 0;
}

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == QStringLiteral("--desks"))
            o.desks = value.toInt();
        else if (key == QStringLiteral("--seconds"))
            o.seconds = value.toInt();
        else if (key == QStringLiteral("--kill-after"))
            o.killAfter = value.toInt();
        else if (key == QStringLiteral("--down"))
            o.down = value.toInt();
        else if (key == QStringLiteral("--desk"))
            o.desk = value.toInt();
        else if (key == QStringLiteral("--database"))
            o.database = value;
        else if (key == QStringLiteral("--port"))
            o.port = value.toInt();
        else if (key == QStringLiteral("--day"))
            o.day = value;
        else if (key == QStringLiteral("--until"))
            o.until = value.toLongLong();
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options o = parse(arguments);
    if (o.desks < 1 || o.killAfter < 0 || o.down < 0 || o.seconds <= o.killAfter + o.down) {
        std::fprintf(stderr, "usage: fault_outage [--desks N] [--seconds S] [--kill-after K] [--down D] "
                             "(S > K + D)\n");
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

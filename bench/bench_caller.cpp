// Cost of a desk's routine work (rebuilding its list, calling a ticket) with
// today's queue of 300 tickets, with and without 500,000 rows of history.
// Run against the test server: see scripts/bench.sh.
#include "core/App.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "support/HealthCentre.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using testing_support::TestDatabase;

// Tickets are split across the three clinics by seq mod 3, so each clinic gets 100.
constexpr int kTickets = 300;
// kClinics and kLetters are parallel: index c pairs a clinic with its ticket letter and takes the
// tickets whose seq mod 3 equals c.
const char* const kClinics[] = {"Poli Umum", "Poli Gigi", "Poli KIA"};
const char* const kLetters[] = {"A", "B", "C"};

// One database per history size, filled once and shared by the benchmarks.
struct World {
    TestDatabase db;
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    // Members are destroyed in reverse order, so app goes before the dialogs it points to and
    // before the database it uses.
    std::unique_ptr<core::App> app;

    // The database is filled before the App opens, and the settings file in the temporary
    // directory points the App at that database.
    explicit World(int historyRows) {
        fill(historyRows);
        core::AppSettings s(dir.filePath(QStringLiteral("koneksi.jjk")));
        testing_support::pointAtDatabase(s, db);
        s.write(QStringLiteral("umur"), QStringLiteral("min"), QStringLiteral("0"));
        s.write(QStringLiteral("umur"), QStringLiteral("max"), QStringLiteral("5"));
        s.write(QStringLiteral("umur"), QStringLiteral("lansia"), QStringLiteral("59"));
        QDir::setCurrent(dir.path());
        core::AppOptions options;
        options.dialogs = &dialogs;
        options.settingsPath = s.path();
        options.quit = [] {};
        options.startNewInstance = [] { return true; };
        app = std::make_unique<core::App>(std::move(options));
        app->createForms();
        app->Form2->Button1Click();
        // lbl_date takes the server's date in the same format that fill writes into
        // TanggalFingger, so the screen's today matches the rows.
        screen().lbl_date = db.scalar(QStringLiteral("select date_format(curdate(),'%Y-%m-%d')"));
        screen().lbl_awal = QStringLiteral("1");
    }

    TFLayarClient& screen() { return *app->FLayarClient; }

    // seq_1_to_N yields one row per seq from 1 to N, so every insert here is a single set-based
    // statement.
    void fill(int historyRows) {
        db.exec(QStringLiteral(
            "insert into units_antrian (id, unit, aktif) values (99,'Pendaftaran',1),"
            "(98,'Kasir',1),(97,'Obat',1),(12,'Poli Umum',1),(13,'Poli Gigi',1),(14,'Poli KIA',1)"));
        db.exec(
            QStringLiteral("insert into units (id, unit, aktif) values (99,'Pendaftaran',1),(98,'Kasir',1),"
                           "(97,'Obat',1),(12,'Poli Umum',1),(13,'Poli Gigi',1),(14,'Poli KIA',1)"));
        db.exec(QStringLiteral("insert into arduino (id, loket, id_unit) values (1,'Poli Umum','12'),"
                               "(2,'Pendaftaran','99'),(3,'Obat','97'),(4,'Kasir','98')"));
        db.exec(
            QStringLiteral("insert into patients (id, nama, alamat, tgl_lahir) select concat('P', seq), "
                           "concat('Pasien ', seq), 'Jalan Mawar', curdate() - interval (seq mod 80) year "
                           "from seq_1_to_%1")
                .arg(kTickets));
        db.exec(
            QStringLiteral("insert into visits (patient_id, tanggal) select concat('P', seq), curdate() from "
                           "seq_1_to_%1")
                .arg(kTickets));
        // Today's queue: four rows per ticket.
        for (int c = 0; c < 3; ++c) {
            const QString clinic = QString::fromLatin1(kClinics[c]);
            const QString letter = QString::fromLatin1(kLetters[c]);
            const QString ticket =
                QStringLiteral("from seq_1_to_%1 where seq mod 3 = %2").arg(kTickets).arg(c);
            // For letter A and seq 3 this gives 3 div 3 + 1 = 2, padded to 'A002'; seq 300 gives
            // 'A101'.
            const QString kode = QStringLiteral("concat('%1', lpad(seq div 3 + 1, 3, '0'))").arg(letter);
            const QString day = QStringLiteral("date_format(curdate(),'%Y-%m-%d')");
            const QString common =
                QStringLiteral("NoPasien, NamaPasien, JenisPasien, umur, kasir, obat, printer, flag");
            const QString commonValues = QStringLiteral(
                "concat('P', seq), concat('Pasien ', seq), 'UMUM', seq mod 80, 'Belum', 'Belum', "
                "'Belum', 'Tidak'");
            // Registration row of the ticket: UnitID is Pendaftaran, poli names the clinic, and
            // kode_poli and kode both hold the ticket code.
            db.exec(QStringLiteral(
                        "insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, "
                        "kode, NoUrut, NoIndex, status, %1) select %2, 'Pendaftaran', 'Pendaftaran', "
                        "'%3', %4, %4, seq, seq, 'Belum', %5 %6")
                        .arg(common, day, clinic, kode, commonValues, ticket));
            // Clinic row: NoUrut is the ticket's number within its clinic (seq div 3 + 1) and
            // NoIndex holds the code.
            db.exec(
                QStringLiteral("insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, "
                               "NoUrut, NoIndex, status, %1) select %2, '%3', '%3', '%3', %4, seq div 3 + 1, "
                               "%4, 'Belum', %5 %6")
                    .arg(common, day, clinic, kode, commonValues, ticket));
            // Pharmacy and cashier rows: even seq are already 'Sudah', so about half of each
            // clinic's tickets still wait at each point.
            for (const char* point : {"Obat", "Kasir"})
                db.exec(
                    QStringLiteral(
                        "insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, "
                        "NoUrut, NoIndex, status, %1) select %2, '%3', '%3', '%4', %5, seq, %5, "
                        "if(seq mod 2 = 0, 'Sudah', 'Belum'), %6 %7")
                        .arg(common, day, QString::fromLatin1(point), clinic, kode, commonValues, ticket));
        }
        // Skipped for size 0, leaving only today's queue. Each history row falls 1 to 700 days
        // back; seq 7, for example, lands 8 days back with UnitID elt(2) = 'Poli Umum'.
        if (historyRows > 0)
            db.exec(
                QStringLiteral(
                    "insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, NoUrut, "
                    "NoIndex, "
                    "NoPasien, NamaPasien, status, kasir, obat) select date_format(curdate() - interval (seq "
                    "mod 700 + 1) day,'%Y-%m-%d'), elt(seq mod 6 + 1, 'Pendaftaran','Poli Umum','Poli "
                    "Gigi','Poli KIA','Obat','Kasir'), elt(seq mod 6 + 1, 'Pendaftaran','Poli Umum','Poli "
                    "Gigi','Poli KIA','Obat','Kasir'), 'Poli Umum', concat('A', lpad(seq mod 200, 3, '0')), "
                    "seq "
                    "mod 200, seq mod 200, concat('P', seq mod 300 + 1), 'Pasien Lama', 'Sudah', 'Sudah', "
                    "'Sudah' from seq_1_to_%1")
                    .arg(historyRows));
        // Refreshes the table statistics so the server plans its queries on the filled sizes.
        db.exec(QStringLiteral("analyze table finger_unit, finger_laporan, finger_loket"));
    }

    // A World is shared by all benchmarks of one history size, so each benchmark must choose its
    // unit first; the last choice otherwise stays.
    void choose(const QString& kind, const QString& unit) {
        screen().EDLoket->setText(kind);
        screen().Edit1->setText(kind);
        screen().Edit4 = unit;
        screen().ComboBox1->setCurrentText(unit);
    }

    // Puts the clinic's queue back to waiting so that every call has a ticket.
    void resetClinic() {
        db.exec(QStringLiteral("update finger_unit set status='Belum' where UnitID='Poli Umum' and "
                               "TanggalFingger=date_format(curdate(),'%Y-%m-%d')"));
        screen().Button6Click();
    }
};

// One World per history size, built on first use; main clears it before the QApplication is
// destroyed.
std::map<int, std::unique_ptr<World>> worlds;

World& world(int history) {
    // operator[] inserts a null pointer for a new size, which the next lines replace with a filled
    // World; a later call with the same size reuses it.
    auto& w = worlds[history];
    if (!w)
        w = std::make_unique<World>(history);
    return *w;
}

// list is a pointer to the screen's query member that holds the chosen unit's list; its record
// count after the last rebuild is reported as the rows counter.
void rebuildList(benchmark::State& state, const QString& kind, const QString& unit,
                 platform::Query* TFLayarClient::*list) {
    World& w = world(int(state.range(0)));
    w.choose(kind, unit);
    for (auto _ : state)
        w.screen().Button5Click();
    state.counters["rows"] = (w.screen().*list)->recordCount();
}

void BM_ListClinic(benchmark::State& s) {
    rebuildList(s, QStringLiteral("12"), QStringLiteral("Poli Umum"), &TFLayarClient::ZQuery1);
}
void BM_ListRegistration(benchmark::State& s) {
    rebuildList(s, QStringLiteral("99"), QStringLiteral("Pendaftaran"), &TFLayarClient::ZQuery5);
}
void BM_ListPharmacy(benchmark::State& s) {
    rebuildList(s, QStringLiteral("97"), QStringLiteral("Obat"), &TFLayarClient::ZQuery6);
}
void BM_ListCashier(benchmark::State& s) {
    rebuildList(s, QStringLiteral("98"), QStringLiteral("Kasir"), &TFLayarClient::ZQuery7);
}

// Calling drains the clinic's waiting tickets; when EDPilihNo is empty the queue is reset with
// timing paused, so only the calls themselves are measured.
void BM_CallClinic(benchmark::State& state) {
    World& w = world(int(state.range(0)));
    w.choose(QStringLiteral("12"), QStringLiteral("Poli Umum"));
    // Resets once before timing so the first call already has a waiting ticket.
    w.resetClinic();
    int calls = 0;
    for (auto _ : state) {
        if (w.screen().EDPilihNo.isEmpty()) {
            state.PauseTiming();
            w.resetClinic();
            state.ResumeTiming();
        }
        w.screen().BitUlangClick();
        ++calls;
    }
    state.counters["calls"] = calls;
}

// Each benchmark runs once without history and once with 500,000 history rows, reported in
// milliseconds.
constexpr int kHistory = 500000;
BENCHMARK(BM_ListClinic)->Arg(0)->Arg(kHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRegistration)->Arg(0)->Arg(kHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPharmacy)->Arg(0)->Arg(kHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCashier)->Arg(0)->Arg(kHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallClinic)->Arg(0)->Arg(kHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the forms can be made without a display; a platform
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any World builds its forms.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear(); // the forms go before the application object
    return 0;
}
